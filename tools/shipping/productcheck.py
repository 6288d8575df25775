"""The product folder checked against the installer's file list before
anything ships: every row present under a name the installer's file system
finds, readable, and nothing that shadows another row.

A finding is an error (the kit is not made), a warning or a note.
"""

import os
import stat
from collections import namedtuple

from shipping.filelist import same_name

Finding = namedtuple("Finding", "level text")
# More extra files than this are counted, not named.
NAMED_EXTRAS = 20


def shown(name):
    """A file name fit for one line of a message, whatever bytes it holds."""
    text = os.fsencode(name).decode("utf-8", "backslashreplace")
    if text.isprintable():
        return text
    return "".join(c if c.isprintable() else f"\\x{ord(c):02x}" for c in text)


def consequence(table, row):
    """What the installer does when the file of `row` cannot be opened."""
    if row < table["firstWarningRow"]:
        return "the installer reports it as an ERROR"
    if row == table["silentRow"]:
        return "the installer says nothing, and the product is installed without it"
    return "the installer reports it with a WARNING that files are missing"


def unusable(path):
    """Why the installer could not open `path` for reading, or None."""
    try:
        mode = os.stat(path).st_mode
    except OSError as error:
        return f"cannot be found ({error.strerror})"
    if not stat.S_ISREG(mode):
        return "is not a file"
    try:
        with open(path, "rb"):
            pass
    except OSError as error:
        return f"cannot be read ({error.strerror})"
    return None


def check_product(folder, table):
    """The findings for the product folder `folder` and, for each row whose
    file can go into the kit, its path: ([Finding], {row: path})."""
    rows = table["rows"]
    matches = {row: [] for row in range(len(rows))}
    extras = []
    for entry in sorted(os.listdir(folder)):
        row = next((r for r, name in enumerate(rows) if same_name(name, entry)), None)
        if row is None:
            extras.append(entry)
        else:
            matches[row].append(entry)

    findings = []
    sources = {}
    for row, name in enumerate(rows):
        found = matches[row]
        where = f"(row {row + 1} of the installer's file list)"
        if row == table["installerRow"]:
            for entry in found:
                findings.append(Finding("note", f"{shown(entry)} of the product folder is left "
                                        f"out: the kit's {name} is the installer that was built"))
            continue
        level = "error" if row < table["firstWarningRow"] else "warning"
        if len(found) > 1:
            names = " and ".join(shown(e) for e in found)
            findings.append(Finding("error", f"{names} differ only in letter case: the "
                                    f"installer's file system sees them as one file, {name} "
                                    f"{where}"))
            continue
        if not found:
            findings.append(Finding(level, f"{name} is missing: {consequence(table, row)} "
                                    f"{where}"))
            continue
        entry = found[0]
        problem = unusable(os.path.join(folder, entry))
        if problem:
            findings.append(Finding(level, f"{shown(entry)} {problem}: "
                                    f"{consequence(table, row)} {where}"))
            continue
        if entry != name:
            findings.append(Finding("warning", f"{shown(entry)} differs from {name} only in "
                                    f"letter case: the installer finds it, and the kit names "
                                    f"it {name} as the installer's file list does {where}"))
        sources[row] = os.path.join(folder, entry)

    for entry in extras[:NAMED_EXTRAS]:
        findings.append(Finding("note", f"{shown(entry)} is not in the installer's file list: "
                                "left out of the kit"))
    if len(extras) > NAMED_EXTRAS:
        findings.append(Finding("note", f"{len(extras) - NAMED_EXTRAS} more names not in the "
                                "installer's file list: left out of the kit"))
    return findings, sources
