"""The tables of the cases in docs/, made from the cases' descriptions.

    tests/suite/run docs           rewrites each table between its marks
    tests/suite/run docs --check   fails, naming each table, when a doc differs
                                   from what the cases give (CTest: docs.tables)

A table stands in its doc between the two lines

    <!-- cases: SUITE (made by tests/suite/run docs from the cases' descriptions) -->
    <!-- end of cases: SUITE -->

and its rows come from the suite's cases in their order (cases.py), each from
its description: the case's docstring or the `doc` given beside it. A
description is an optional summary paragraph, then fields, each a line
"Label: text" that runs on over the lines up to the next field or blank line.
A case without a description, or without a field its table needs, is named
with what is missing.
"""

import inspect
import os
import re

from suite import cases

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class DescriptionError(Exception):
    pass


def fields(suite, name, text, labels):
    """The summary of a description and its rows: a list of {label: text},
    a new row at each "Case:" (or at a label met again)."""
    if not text or not text.strip():
        raise DescriptionError(f"{suite} case {name} has no description: give its function a "
                               f"docstring ({cases.MODULES[suite]})")
    field = re.compile(r"^(%s):\s*(.*)$" % "|".join(re.escape(label) for label in labels))
    summary, rows, current = [], [], None
    for line in inspect.cleandoc(text).splitlines():
        line = line.strip()
        found = field.match(line)
        if found:
            label, value = found.groups()
            if not rows or label == "Case" or label in rows[-1]:
                rows.append({})
            current = [value]
            rows[-1][label] = current
        elif not line:
            current = None
        elif current is not None:
            current.append(line)
        elif not rows:
            summary.append(line)
        else:
            raise DescriptionError(f"{suite} case {name}: a line outside any field: {line!r}")
    if not rows:
        raise DescriptionError(f"{suite} case {name}: its description has none of the fields "
                               f"{', '.join(labels)}")
    joined = [{label: " ".join(v for v in value if v) for label, value in row.items()}
              for row in rows]
    return " ".join(summary), joined


def cell(text):
    return text.replace("|", "\\|")


def need(suite, name, row, label):
    if not row.get(label):
        raise DescriptionError(f"{suite} case {name}: no \"{label}:\" in its description")
    return row[label]


E2E_LABELS = ("User", "Seen", "On disk")


def e2e_table():
    lines = ["| Scenario | User | Must be seen | Must be on disk |", "|---|---|---|---|"]
    for name, c in cases.registry("e2e").items():
        _, rows = fields("e2e", name, c.doc, E2E_LABELS)
        if len(rows) != 1:
            raise DescriptionError(f"e2e case {name}: one row of fields, not {len(rows)}")
        lines.append("| " + " | ".join([f"`{name}`"] + [cell(need("e2e", name, rows[0], label))
                                                        for label in E2E_LABELS]) + " |")
    return lines


FAULT_LABELS = ("Case", "Input", "Host sees", "Host disk", "Wine sees", "Wine disk",
                "Not under Wine")


def fault_table():
    lines = ["| Case | Input | Host: what the user sees | Host: the disk afterwards | "
             "Wine: what the user sees | Wine: the disk afterwards | CASE |",
             "|---|---|---|---|---|---|---|"]
    for name, c in cases.registry("faults").items():
        summary, rows = fields("faults", name, c.doc, FAULT_LABELS)
        on = [side for side in cases.SIDES if side in c.sides]
        command = f"`{name}`" + ("" if on == list(cases.SIDES) else f" ({' and '.join(on)})")
        for row in rows:
            title = row.get("Case") or summary.rstrip(".")
            if not title:
                raise DescriptionError(f"faults case {name}: no summary line and no \"Case:\"")
            host = [need("faults", name, row, label) for label in ("Input", "Host sees",
                                                                  "Host disk")]
            if "wine" in c.sides:
                if "Not under Wine" in row:
                    raise DescriptionError(f"faults case {name} runs under Wine but says "
                                           f"\"Not under Wine:\"")
                wine = [row.get("Wine sees", "Same"), row.get("Wine disk", "Same")]
            else:
                wine = ["Not run: " + need("faults", name, row, "Not under Wine"), ""]
            lines.append("| " + " | ".join(cell(text) for text in [title] + host + wine) +
                         f" | {command} |")
    return lines


# Each table: its doc and how it is made.
TABLES = {"e2e": ("docs/windows.md", e2e_table), "faults": ("docs/robustness.md", fault_table)}


def marks(suite):
    return (f"<!-- cases: {suite} (made by tests/suite/run docs from the cases' "
            f"descriptions) -->", f"<!-- end of cases: {suite} -->")


def update(text, suite, table):
    """`text` with the table of `suite` between its marks."""
    begin, end = marks(suite)
    lines = text.split("\n")
    if lines.count(begin) != 1 or lines.count(end) != 1 or lines.index(begin) > lines.index(end):
        raise DescriptionError(f"the table of {suite} needs, once each and in this order, the "
                               f"lines\n  {begin}\n  {end}")
    first, last = lines.index(begin), lines.index(end)
    return "\n".join(lines[:first + 1] + table + lines[last:])


def run(check, root=ROOT):
    """Checks or rewrites every table; returns the messages of what differs."""
    differing = []
    for suite, (doc, make) in TABLES.items():
        path = os.path.join(root, doc)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        made = update(text, suite, make())
        if made == text:
            continue
        if check:
            differing.append(f"{doc}: the table of the {suite} cases is not what the cases' "
                             f"descriptions give; tests/suite/run docs rewrites it")
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(made)
            differing.append(f"{doc}: the table of the {suite} cases rewritten")
    return differing
