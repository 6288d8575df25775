"""Makes a Zarquel product folder: the 35 files that the installer copies.

    tools/make-kit --installer build/win32/Install.exe OUT
    tools/make-kit --installer Install.exe --size 65536 --size Zarquel.DOC=4000000 OUT
    tools/make-kit --installer Install.exe --omit Zarquel32.HLP --omit 34 OUT
    tools/make-kit --installer Install.exe --unreadable ZarquelC32.DLL OUT

Every file but the installer is made of deterministic bytes derived from its
name and size, so two kits made with the same options are byte-identical.
Files are named as the installer's file list spells them ("Zarquel32.EXE");
Windows finds them under any letter case. A file is chosen by its name (any
case) or its row number 0 to 34.
"""

import argparse
import hashlib
import os
import shutil
import sys

from suite.product import INSTALLER_ROW, MANIFEST

DEFAULT_SIZE = 4096


def row_of(text):
    """The row named by a number or by a file name in any letter case."""
    if text.isdigit():
        row = int(text)
        if row < len(MANIFEST):
            return row
    else:
        for row, name in enumerate(MANIFEST):
            if name.lower() == text.lower():
                return row
    raise argparse.ArgumentTypeError(f"not a row of the file list: {text!r}")


def content(name, size):
    """Deterministic bytes: a readable first line, then a hash chain of the name."""
    head = f"Zarquel kit file {name}, {size} bytes\r\n".encode("ascii")
    out = bytearray(head[:size])
    block = hashlib.sha256(name.encode("ascii")).digest()
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


def parse_size(text):
    """--size BYTES for every file, or --size NAME=BYTES for one."""
    name, sep, number = text.rpartition("=")
    if not number.isdigit():
        raise argparse.ArgumentTypeError(f"not a size: {text!r}")
    return (row_of(name) if sep else None, int(number))


def make_kit(out, installer, sizes=(), omit=(), unreadable=()):
    """Fills the folder `out` (created if missing) and returns the paths written."""
    size_of = [DEFAULT_SIZE] * len(MANIFEST)
    for row, size in sizes:
        if row is None:
            size_of = [size] * len(MANIFEST)
    for row, size in sizes:
        if row is not None:
            size_of[row] = size
    os.makedirs(out, exist_ok=True)
    written = []
    for row, name in enumerate(MANIFEST):
        path = os.path.join(out, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.remove(path)
        if row in omit:
            continue
        if row in unreadable and os.geteuid() == 0:
            # Permissions do not stop the superuser; a folder of that name
            # cannot be opened as a file by anyone.
            os.mkdir(path)
            written.append(path)
            continue
        if row == INSTALLER_ROW:
            if installer is None:
                raise SystemExit("make-kit: --installer is needed unless row 33 is left out")
            shutil.copyfile(installer, path)
        else:
            with open(path, "wb") as f:
                f.write(content(name, size_of[row]))
        if row in unreadable:
            os.chmod(path, 0)
        written.append(path)
    return written


# A file that nobody may write shows as read-only, as Wine and the host
# platform map Windows' read-only attribute.
WRITE_PERMISSIONS = 0o222


def make_read_only(paths):
    """Takes every write permission from the files `paths`, as a read-only
    medium (a CD, a write-protected share) holds them."""
    for path in paths:
        if os.path.isfile(path):
            os.chmod(path, os.stat(path).st_mode & ~WRITE_PERMISSIONS)


def main(argv):
    parser = argparse.ArgumentParser(
        prog="tools/make-kit",
        description="Makes a Zarquel product folder with the installer's 35 files.")
    parser.add_argument("out", nargs="?", help="the folder to fill (created if missing)")
    parser.add_argument("--installer", help="the Install.exe that was built (row 33)")
    parser.add_argument("--size", type=parse_size, action="append", default=[],
                        metavar="[NAME=]BYTES",
                        help=f"file size, for all files or one (default {DEFAULT_SIZE})")
    parser.add_argument("--omit", type=row_of, action="append", default=[], metavar="NAME",
                        help="leave this file out (name or row number); repeatable")
    parser.add_argument("--unreadable", type=row_of, action="append", default=[],
                        metavar="NAME",
                        help="make this file impossible to open for reading (mode 000; "
                             "for the superuser a folder of that name); repeatable")
    parser.add_argument("--list", action="store_true",
                        help="print the file list with row numbers and exit")
    args = parser.parse_args(argv)
    if args.list:
        for row, name in enumerate(MANIFEST):
            print(row, name)
        return 0
    if args.out is None:
        parser.error("the folder to fill is missing")
    make_kit(args.out, args.installer, args.size, set(args.omit), set(args.unreadable))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
