"""Makes the sample kit: the 35 files that the installer copies, made up.

    tools/make-kit --installer build/win32/Install.exe OUT
    tools/make-kit --installer Install.exe --size 65536 --size Zarquel.DOC=4000000 OUT
    tools/make-kit --installer Install.exe --omit Zarquel32.HLP --omit 35 OUT
    tools/make-kit --installer Install.exe --unreadable ZarquelC32.DLL OUT

Every file but the installer is a placeholder of deterministic bytes derived
from its name and size, so two kits made with the same options are
byte-identical; the installer is copied with its modes (the host build's
keeps its run bit). Files are named as the installer's file list spells them
("Zarquel32.EXE"); Windows finds them under any letter case. On the command
line a file is chosen by its name (any case) or its row number, 1 to 35 as
--list counts them; inside the test package rows count from 0.
"""

import argparse
import hashlib
import os
import shutil
import sys

from suite.product import INSTALLER_ROW, MANIFEST

DEFAULT_SIZE = 4096


class KitError(Exception):
    pass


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


def listed_row(text):
    """A row as a person names it: a file name, or its number counted from 1."""
    if text.isdigit():
        if 1 <= int(text) <= len(MANIFEST):
            return int(text) - 1
        raise argparse.ArgumentTypeError(f"no row {text} in the file list: its rows are 1 to "
                                         f"{len(MANIFEST)} (tools/make-kit --list)")
    return row_of(text)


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
    return (listed_row(name) if sep else None, int(number))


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
                raise KitError(f"--installer is needed unless {name} is left out")
            # With its modes: the host build's installer runs from the kit.
            shutil.copy(installer, path)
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


def parser():
    made = argparse.ArgumentParser(
        prog="tools/make-kit", allow_abbrev=False,
        usage="tools/make-kit --installer EXE OUT [OPTION]...",
        description="The sample kit: a folder of the installer's 35 files, each a placeholder "
                    "made up from its name and size, and the installer that was built. The "
                    "end-to-end tests and tools/run-sample install from it.")
    made.add_argument("out", nargs="?", metavar="OUT",
                      help="the folder to fill (created if missing; the 35 names in it are "
                           "replaced, other files are left alone)")
    made.add_argument("--installer", metavar="EXE",
                      help="the Install.exe that was built, copied with its modes as the "
                           "kit's Install.EXE")
    made.add_argument("--size", type=parse_size, action="append", default=[],
                      metavar="[NAME=]BYTES",
                      help=f"file size, for all files or for one named by its name or row "
                           f"number (default {DEFAULT_SIZE}); repeatable")
    made.add_argument("--omit", type=listed_row, action="append", default=[], metavar="NAME",
                      help="leave this file out (name or row number); repeatable")
    made.add_argument("--unreadable", type=listed_row, action="append", default=[],
                      metavar="NAME",
                      help="make this file impossible to open for reading (mode 000; for the "
                           "superuser a folder of that name); repeatable")
    made.add_argument("--list", action="store_true",
                      help="print the file list with its row numbers, from 1, and exit")
    return made


def main(argv):
    arguments = parser()
    args = arguments.parse_args(argv)
    if args.list:
        for row, name in enumerate(MANIFEST):
            print(row + 1, name)
        return 0
    if args.out is None:
        arguments.error("the folder to fill, OUT, is missing")
    if args.installer is not None:
        if not os.path.lexists(args.installer):
            return fail(f"--installer {args.installer}: no such file")
        if os.path.isdir(args.installer):
            return fail(f"--installer {args.installer} is a folder, not a program")
    try:
        make_kit(args.out, args.installer, args.size, set(args.omit), set(args.unreadable))
    except KitError as error:
        return fail(str(error))
    except OSError as error:
        return fail(f"{error.filename or args.out}: {error.strerror}")
    return 0


def fail(text):
    print(f"make-kit: {text}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
