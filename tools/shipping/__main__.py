"""The distributor's kit: a folder of product files checked against the
installer's own file list, with the built installer, signed on request, and
the images that ship (docs/shipping.md).

Exit status 0 when the kit was made (with or without warnings and notes), 1
when a check found an error (nothing is written) or a step failed (the kit
folder is emptied again), 2 for a wrong command line.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

from shipping import filelist, images, productcheck, signing

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_INSTALLER = os.path.join(ROOT, "build", "win32", "Install.exe")
FILE_LIST = "FileManifest.json"
# ZIP keeps dates from 1980 to 2107.
EARLIEST, LATEST = 315532800, 4354819199


class KitError(Exception):
    pass


def say(text):
    print(f"make-kit: {text}", file=sys.stderr, flush=True)


def shown_time(epoch):
    """A time as a person reads it: ISO 8601, UTC."""
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch))


def kit_time():
    """The kit's time: SOURCE_DATE_EPOCH, or else the time of the commit checked out."""
    text = os.environ.get("SOURCE_DATE_EPOCH")
    origin = "SOURCE_DATE_EPOCH"
    if text is None:
        origin = f"the time of the commit checked out in {ROOT}"
        try:
            text = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, timeout=60).stdout.strip()
        except (OSError, subprocess.TimeoutExpired):
            text = ""
        if not text:
            raise KitError(f"{origin} is unknown: set SOURCE_DATE_EPOCH")
    if not text.isdigit() or not EARLIEST <= int(text) <= LATEST:
        raise KitError(f"{origin} is {text[:40]!r}: a number of seconds since 1970 is needed, "
                       f"from {EARLIEST} ({shown_time(EARLIEST)}) to {LATEST} "
                       f"({shown_time(LATEST)}), the dates a ZIP keeps")
    return int(text)


def fresh_output(out, product, table, force):
    """`out` must be new or empty, or with `force` a kit folder to replace:
    nothing in it but files under the file list's names. Never the product
    folder or inside it."""
    if os.path.realpath(out) == os.path.realpath(product):
        raise KitError("the kit folder cannot be the product folder")
    if os.path.lexists(out):
        if not os.path.isdir(out) or os.path.islink(out):
            raise KitError(f"{out} is not a folder")
        entries = sorted(os.listdir(out))
        if entries and not force:
            raise KitError(f"{out} is not empty: name a new folder for the kit, or replace "
                           "the kit in it with --force")
        for entry in entries:
            path = os.path.join(out, entry)
            if (not any(filelist.same_name(entry, name) for name in table["rows"]) or
                    os.path.islink(path) or not os.path.isfile(path)):
                raise KitError(f"{out} holds {productcheck.shown(entry)}, which is no file of "
                               "a kit: --force replaces only a kit folder")


def clear_kit(out):
    """Removes the files of a kit folder, which fresh_output checked."""
    if os.path.isdir(out):
        for name in os.listdir(out):
            os.remove(os.path.join(out, name))


def check_image_paths(out, paths):
    seen = set()
    kit = os.path.realpath(out)
    for path in paths:
        real = os.path.realpath(path)
        if real in seen:
            raise KitError(f"{path} is named for two images")
        seen.add(real)
        if real == kit or real.startswith(kit + os.sep):
            raise KitError(f"{path} is inside the kit folder: an image goes beside it")
        if os.path.basename(real) == images.SUMS:
            raise KitError(f"{path}: {images.SUMS} is the name of the checksums beside the images")


def fill_kit(out, table, sources, installer, sign_with, epoch):
    """Copies the product's files under the file list's names, the built
    installer signed or as built, read-only, all dated the kit's time."""
    os.makedirs(out, exist_ok=True)
    for row, name in enumerate(table["rows"]):
        target = os.path.join(out, name)
        if row == table["installerRow"]:
            if sign_with:
                signing.sign(installer, target, *sign_with, epoch)
            else:
                shutil.copyfile(installer, target)
            mode = images.PROGRAM_MODE
        elif row in sources:
            shutil.copyfile(sources[row], target)
            mode = images.FILE_MODE
        else:
            continue
        os.chmod(target, mode)
        os.utime(target, (epoch, epoch))
    os.utime(out, (epoch, epoch))


def report(findings):
    counts = {}
    for finding in findings:
        counts[finding.level] = counts.get(finding.level, 0) + 1
        say(f"{finding.level}: {finding.text}")
    return counts


def parser():
    made = argparse.ArgumentParser(
        prog="tools/make-kit", allow_abbrev=False,
        usage="tools/make-kit --from PRODUCT_DIR OUT [OPTION]...",
        description="The distributor's kit: the product's files checked against the "
                    "installer's own file list and copied with the built installer into OUT, "
                    "every file read-only and dated the kit's time (SOURCE_DATE_EPOCH, else "
                    "the time of the commit checked out); the installer signed and the "
                    "images made on request (docs/shipping.md).",
        epilog=__doc__.split("\n\n", 1)[1].strip())
    made.add_argument("--from", dest="product", required=True, metavar="PRODUCT_DIR",
                      help="the folder of the product's files")
    made.add_argument("out", metavar="OUT", help="the kit folder to make (new or empty)")
    made.add_argument("--installer", default=DEFAULT_INSTALLER, metavar="EXE",
                      help="the built installer; its build's file list, FileManifest.json, "
                           "lies beside it (default build/win32/Install.exe)")
    made.add_argument("--sign-cert", metavar="CERT",
                      help="sign the kit's Install.EXE (Authenticode, SHA-256) with this "
                           "certificate (PEM)")
    made.add_argument("--sign-key", metavar="KEY",
                      help="and this private key of the certificate (PEM, without a password)")
    made.add_argument("--iso", metavar="FILE",
                      help="make an ISO 9660 image of the kit (Joliet, Rock Ridge), beside it")
    made.add_argument("--zip", metavar="FILE", help="make a ZIP of the kit, beside it")
    made.add_argument("--force", action="store_true",
                      help="replace the kit in OUT when OUT holds one already")
    return made


def main(argv):
    arguments = parser()
    args = arguments.parse_args(argv)
    if bool(args.sign_cert) != bool(args.sign_key):
        arguments.error("--sign-cert and --sign-key go together")

    try:
        if not os.path.isdir(args.product):
            raise KitError(f"{args.product} is not a folder")
        if os.path.isdir(args.installer):
            raise KitError(f"--installer {args.installer} is a folder, not a program")
        if not os.path.isfile(args.installer):
            raise KitError(f"no installer at {args.installer}: build it first "
                           "(cmake --preset win32 && cmake --build --preset win32)")
        for option, path in (("--sign-cert", args.sign_cert), ("--sign-key", args.sign_key)):
            if path and not os.path.isfile(path):
                raise KitError(f"{option} {path}: no such file")
        if args.sign_cert:
            signing.check_signer(args.sign_cert, args.sign_key)
        wanted = [p for p in (args.iso, args.zip) if p]
        table = filelist.load(os.path.join(os.path.dirname(args.installer), FILE_LIST))
        fresh_output(args.out, args.product, table, args.force)
        check_image_paths(args.out, wanted)
        epoch = kit_time()
        findings, sources = productcheck.check_product(args.product, table)
    except (KitError, filelist.FileListError, signing.SigningError, OSError) as error:
        say(f"error: {error}")
        return 1

    counts = report(findings)
    summary = ", ".join(f"{counts.get(level, 0)} {level}{'s' if counts.get(level, 0) != 1 else ''}"
                        for level in ("error", "warning", "note"))
    if counts.get("error"):
        say(f"{summary}: no kit made")
        return 1

    existed = os.path.lexists(args.out)
    try:
        clear_kit(args.out)
        sign_with = (args.sign_cert, args.sign_key) if args.sign_cert else None
        fill_kit(args.out, table, sources, args.installer, sign_with, epoch)
        names = [n for r, n in enumerate(table["rows"])
                 if r == table["installerRow"] or r in sources]
        installer_name = table["rows"][table["installerRow"]]
        for path in wanted:
            os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        if args.iso:
            images.make_iso(args.out, args.iso, epoch)
        if args.zip:
            images.make_zip(args.out, names, installer_name, args.zip, epoch)
        sums = images.write_sums(wanted)
    except (signing.SigningError, images.ImageError, OSError) as error:
        say(f"error: {error}")
        if not existed:
            shutil.rmtree(args.out, ignore_errors=True)
        else:
            clear_kit(args.out)
        return 1

    say(f"{summary}")
    print(f"kit: {args.out} ({len(names)} files, {installer_name} "
          f"{'signed' if sign_with else 'as built'}, dated {shown_time(epoch)})")
    for path in wanted + sums:
        print(f"made: {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
