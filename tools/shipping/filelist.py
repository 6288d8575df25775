#!/usr/bin/python3
"""The installer's file list, taken from its one table.

    filelist.py SOURCE-ROOT INSTALLER-NAME OUT.json

The build runs this beside each Install.exe it makes (build/win32/FileManifest.json),
so that the kit tool checks a product folder against the list that was compiled
into that very program. It reads the table `FileManifest` and the two row rules
(`FirstWarningRow`, `SilentRow`) from installer/FileManifest.cpp and the row
count from installer/FileManifest.h, and refuses anything it cannot read
exactly: a table of the wrong length, a name that is not a plain string, an
installer that is not one of the rows.
"""

import json
import os
import re
import sys

TABLE = "installer/FileManifest.cpp"
HEADER = "installer/FileManifest.h"


class FileListError(Exception):
    pass


def read(root, relative):
    with open(os.path.join(root, relative), encoding="ascii") as f:
        return f.read()


def one(pattern, text, what):
    found = re.findall(pattern, text, re.S)
    if len(found) != 1:
        raise FileListError(f"{what}: found {len(found)} times, expected once")
    return found[0]


def same_name(first, second):
    """Names compared as the installer's file system compares them: the
    table's names are ASCII, and only the letters a to z fold onto them."""
    def upper(text):
        return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in text)
    return upper(first) == upper(second)


def from_source(root):
    """{"rows": [...], "firstWarningRow": n, "silentRow": n} from the sources under `root`."""
    count = int(one(r"\bManifestRowCount\s*=\s*(\d+)", read(root, HEADER),
                    f"ManifestRowCount in {HEADER}"))
    source = read(root, TABLE)
    body = one(r"\bFileManifest\s*\[\s*ManifestRowCount\s*\]\s*=\s*\{(.*?)\};", source,
               f"the table FileManifest in {TABLE}")
    body = re.sub(r"//[^\n]*", "", body)
    rows = re.findall(r'"([^"\\]*)"', body)
    leftover = re.sub(r'"[^"\\]*"', "", body).replace(",", "").split()
    if leftover:
        raise FileListError(f"the table FileManifest in {TABLE} holds more than plain names: "
                            f"{' '.join(leftover)[:60]}")
    if len(rows) != count:
        raise FileListError(f"the table FileManifest in {TABLE} has {len(rows)} rows, "
                            f"ManifestRowCount is {count}")
    rules = {}
    for rule in ("FirstWarningRow", "SilentRow"):
        rules[rule] = int(one(r"\bconst\s+int\s+" + rule + r"\s*=\s*(\d+)\s*;", source,
                              f"{rule} in {TABLE}"))
    return {"rows": rows, "firstWarningRow": rules["FirstWarningRow"],
            "silentRow": rules["SilentRow"]}


def with_installer(table, installer_name):
    """The table with the row of the installer program itself."""
    rows = [r for r, name in enumerate(table["rows"]) if same_name(name, installer_name)]
    if len(rows) != 1:
        raise FileListError(f"the installer {installer_name} is not one row of the file list")
    return dict(table, installerRow=rows[0])


def load(path):
    """A file list that the build wrote, checked for its form."""
    try:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
    except FileNotFoundError:
        raise FileListError(f"no file list at {path}: each build writes it beside its "
                            "installer (cmake --build --preset win32)") from None
    except (OSError, ValueError) as error:
        raise FileListError(f"{path} cannot be read as a file list: {error}") from None
    rows = table.get("rows") if isinstance(table, dict) else None
    if (not isinstance(rows, list) or not rows or
            not all(isinstance(n, str) and n and "/" not in n and "\\" not in n for n in rows) or
            not all(isinstance(table.get(k), int) and 0 <= table[k] < len(rows)
                    for k in ("firstWarningRow", "silentRow", "installerRow"))):
        raise FileListError(f"{path} is not a file list written by the build")
    return table


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    root, installer_name, out = argv
    try:
        table = with_installer(from_source(root), installer_name)
    except (OSError, FileListError) as error:
        sys.exit(f"filelist.py: {error}")
    text = json.dumps(table, indent=1) + "\n"
    temporary = out + ".new"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
