"""The images that ship: an ISO 9660 image with Joliet and Rock Ridge, made by
xorriso, read-only as a pressed CD; a ZIP with the kit's names in the file
list's order, one time and fixed modes; and a SHA256SUMS beside them.

Every byte follows from the kit and its time (SOURCE_DATE_EPOCH), so two runs
on the same inputs give the same images.
"""

import hashlib
import os
import subprocess
import time
import zipfile

from shipping import last_words

XORRISO = "xorriso"
VOLUME_LABEL = "ZARQUEL"
SUMS = "SHA256SUMS"
# Rock Ridge and ZIP modes: nothing writable, as on a pressed CD; the
# installer program executable.
FILE_MODE, PROGRAM_MODE = 0o444, 0o555


class ImageError(Exception):
    pass


def make_iso(kit, path, epoch):
    """The kit folder as an ISO 9660 image at `path`: ISO level 2 names (up to
    31 characters, upper case), Joliet names in the kit's own case for
    Windows, Rock Ridge names and modes for the others, every write bit
    cleared (-r), every date the kit's time."""
    temporary = path + ".new"
    command = [XORRISO, "-no_rc", "-as", "mkisofs", "-o", temporary, "-V", VOLUME_LABEL,
               "-iso-level", "2", "-J", "-r", kit]
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", "TZ": "UTC",
                   "SOURCE_DATE_EPOCH": str(epoch)}
    try:
        result = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    except FileNotFoundError:
        raise ImageError("xorriso is not installed (Debian package xorriso)") from None
    except subprocess.TimeoutExpired:
        raise ImageError("xorriso did not finish in 600 s") from None
    if result.returncode != 0:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise ImageError(f"xorriso could not make {path}: {last_words(result.stdout)}")
    os.replace(temporary, path)


def make_zip(kit, names, installer_name, path, epoch):
    """The kit's files `names`, in that order, as a ZIP at `path`: deflated,
    each dated the kit's time (UTC, to the two seconds a ZIP keeps), with the
    kit's modes."""
    date = time.gmtime(epoch)[:6]
    temporary = path + ".new"
    try:
        with zipfile.ZipFile(temporary, "w") as archive:
            for name in names:
                info = zipfile.ZipInfo(name, date_time=date)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.create_system = 3  # Unix: the modes below are read
                mode = PROGRAM_MODE if name == installer_name else FILE_MODE
                info.external_attr = (0o100000 | mode) << 16
                with open(os.path.join(kit, name), "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise
    os.replace(temporary, path)


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def write_sums(paths):
    """A SHA256SUMS in each folder of `paths`, for the images there, as
    `sha256sum --check` reads it; returns the files written, named as `paths`
    name their folders."""
    folders = {}
    for path in paths:
        folders.setdefault(os.path.dirname(os.path.abspath(path)), []).append(path)
    written = []
    for folder, images in sorted(folders.items()):
        lines = [f"{sha256(p)}  {os.path.basename(p)}\n"
                 for p in sorted(images, key=os.path.basename)]
        # Named as its images were named: relative when they were.
        sums = os.path.join(os.path.dirname(images[0]), SUMS)
        with open(sums, "w", encoding="utf-8") as f:
            f.write("".join(lines))
        written.append(sums)
    return written
