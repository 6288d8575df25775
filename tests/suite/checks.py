"""The checks both suites make: counted checks that go on after a failure,
the installer's windows and shortcuts, and snapshots of a disk."""

import hashlib
import os
import stat
import subprocess

from suite import machines
from suite.product import (LINKS, PROGRAMS_FOLDER_FIELD, PROGRESS_CAPTION, PROGRESS_CONTROLS,
                           PROGRESS_SIZE, SETUP_CAPTION, SETUP_CONTROLS, SETUP_SIZE)

WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU = 0x80000000, 0x10000000, 0x00C00000, 0x00080000


class Checks:
    """Counts checks and keeps the failed ones; a failure does not stop the
    case, so one run reports everything that is wrong."""

    def __init__(self, label):
        self.label = label
        self.checks = 0
        self.failures = []
        self.notes = []

    def check(self, condition, what):
        self.checks += 1
        if not condition:
            self.failures.append(what)
            machines.log(f"  FAIL {self.label}: {what}")
        return condition

    def equal(self, actual, expected, what):
        return self.check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")

    def note(self, text):
        self.notes.append(text)
        machines.log(f"  note: {text}")

    def verdict(self):
        return (f"{self.label} {'ok' if not self.failures else 'FAILED'}: "
                f"{self.checks - len(self.failures)} of {self.checks} checks passed")


# ---- Shortcuts ------------------------------------------------------------------------


def lnkinfo(path, code_page=1252):
    """The fields of a shell link file as Debian's lnkinfo reads them, its ANSI
    strings in the ANSI code page of the machine that wrote it."""
    out = subprocess.run(["lnkinfo", "-c", f"windows-{code_page}", path],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         timeout=30).stdout.decode(errors="replace")
    fields = {}
    for line in out.splitlines():
        key, sep, value = line.strip().partition(":")
        if sep and key.strip() not in fields:
            fields[key.strip()] = value.strip()
    return fields


def link_fields(path, code_page=1252):
    """(target, working folder, description) of a shell link file."""
    info = lnkinfo(path, code_page)
    return tuple(info.get(key) for key in ("Local path", "Working directory", "Description"))


def expect_links(checks, programs, folder, names, code_page=1252, working=None):
    """The shortcuts `names` in the Programs folder `programs`, read back by
    lnkinfo (in the ANSI code page `code_page`), point into `folder`, their
    working folder `working` (by default `folder`)."""
    for link, program, description in LINKS:
        if link not in names:
            continue
        path = os.path.join(programs, link)
        if not checks.check(os.path.isfile(path), f"shortcut {link} written"):
            continue
        target, working_read, shown = link_fields(path, code_page)
        checks.equal(target, folder + program, f"{link}: target")
        checks.equal(working_read, working or folder, f"{link}: working folder")
        checks.equal(shown, description, f"{link}: description")


# ---- Windows --------------------------------------------------------------------------


def check_transcript(checks, events, name, programs_text):
    """What holds for every run: it ended by itself with 0 and everything the
    user was to do was done; every window is a known one, centred on the
    desktop, with its controls at their places and texts (`programs_text`:
    the Programs folder as the installer names it)."""
    kinds = [e["event"] for e in events]
    checks.check("timeout" not in kinds, f"{name}: the installer ended by itself")
    exits = [e["code"] for e in events if e["event"] == "exit"]
    checks.equal(exits, [0], f"{name}: exit code")
    checks.equal([e for e in events if e["event"] in ("unused", "error")], [],
                 f"{name}: every scenario step used, no driver error")
    desktop = next((e["rect"] for e in events if e["event"] == "desktop"), None)
    setup_controls = tuple(c[:2] + (programs_text,) + c[3:] if c[0] == PROGRAMS_FOLDER_FIELD
                           else c for c in SETUP_CONTROLS)
    for window in (e for e in events if e["event"] == "window"):
        if window["caption"] == SETUP_CAPTION:
            check_window(checks, window, desktop, SETUP_SIZE, setup_controls, True, name)
        elif window["caption"] == PROGRESS_CAPTION:
            check_window(checks, window, desktop, PROGRESS_SIZE, PROGRESS_CONTROLS, False, name)
            checks.check(window["controls"][0]["text"].startswith("  "),
                         f"{name}: the progress window's status begins with two blanks")
        else:
            checks.check(False, f"{name}: unexpected window {window['caption']!r}")
    for press in (e for e in events if e["event"] == "press"):
        checks.check(press["found"], f"{name}: button {press['button']!r} found")


def check_window(checks, window, desktop, size, controls, modal, name):
    what = f"{name}: {window['caption']!r}"
    if "style" in window:
        style = window["style"]
        checks.check(style & WS_POPUP and style & WS_VISIBLE and style & WS_CAPTION,
                     f"{what}: a visible pop-up window with a caption (style {style:#x})")
        checks.equal(bool(style & WS_SYSMENU), modal, f"{what}: has a window menu")
    else:
        checks.equal(window["modal"], modal, f"{what}: modal")

    # Centred on the desktop, halves rounded toward zero.
    left, top, right, bottom = window["rect"]
    width, height = right - left, bottom - top
    d_left, d_top, d_right, d_bottom = desktop
    expected = (d_left + int((d_right - d_left - width) / 2),
                d_top + int((d_bottom - d_top - height) / 2))
    checks.equal((left, top), expected, f"{what}: position centred on the desktop {desktop}")

    # Sizes and places in dialog units, within the rounding of one pixel.
    client = window["client"]
    units = dialog_units(client[2] - client[0], client[3] - client[1], size)
    checks.check(units is not None,
                 f"{what}: client area {client} is {size[0]} by {size[1]} dialog units")
    if units is None:
        return
    shown = list(window["controls"])
    checks.equal([(c["id"], c["class"]) for c in shown],
                 [(c[0], c[1]) for c in controls], f"{what}: controls in order")
    for control, expected in zip(shown, controls):
        cid, _, text, x, y, w, h = expected
        if text is not None:
            checks.equal(control["text"], text, f"{what}: text of control {cid}")
        if "rect" not in control:
            continue  # the host's trace places no controls in pixels
        expected = pixels((x, y, w, h), units)
        rect = control["rect"]
        actual = (rect[0] - client[0], rect[1] - client[1], rect[2] - rect[0],
                  rect[3] - rect[1])
        checks.check(all(abs(a - e) <= 1 for a, e in zip(actual, expected)),
                     f"{what}: control {cid} at {actual} pixels, "
                     f"expected {expected} for dialog units {(x, y, w, h)}")


def dialog_units(width, height, size):
    """The horizontal and vertical base units that make a client area of
    width x height pixels out of `size` dialog units, or None."""
    for bx in range(1, 64):
        for by in range(1, 64):
            if (abs(mul_div(size[0], bx, 4) - width) <= 1 and
                    abs(mul_div(size[1], by, 8) - height) <= 1):
                return bx, by
    return None


def mul_div(value, numerator, denominator):
    return (value * numerator * 2 + denominator) // (denominator * 2)


def pixels(units_rect, units):
    bx, by = units
    x, y, w, h = units_rect
    return (mul_div(x, bx, 4), mul_div(y, by, 8), mul_div(w, bx, 4), mul_div(h, by, 8))


# ---- Disks ----------------------------------------------------------------------------


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def describe(path):
    """An entry as a snapshot keeps it: kind, mode, size, time and content."""
    status = os.lstat(path)
    if stat.S_ISLNK(status.st_mode):
        return ("link", os.readlink(path))
    if stat.S_ISDIR(status.st_mode):
        return ("folder", stat.S_IMODE(status.st_mode))
    if not stat.S_ISREG(status.st_mode):
        # A named pipe or a device: opening it could wait for ever.
        return ("special", stat.S_IFMT(status.st_mode), stat.S_IMODE(status.st_mode))
    try:
        content = digest(path)
    except PermissionError:
        content = "unreadable"
    return ("file", stat.S_IMODE(status.st_mode), status.st_size, status.st_mtime_ns, content)


def summary(entry):
    if entry is None:
        return "absent"
    if entry[0] == "file":
        return f"file mode {entry[1]:o} size {entry[2]}"
    if entry[0] == "folder":
        return f"folder mode {entry[1]:o}"
    if entry[0] == "special":
        return f"special file type {entry[1]:o} mode {entry[2]:o}"
    return f"link to {entry[1]}"


def snapshot(roots, skipped=lambda key: False):
    """Every entry under the drives `roots` ({"C:": folder}) by its key
    "C:/relative/path", but those that `skipped` leaves out."""
    entries = {}
    for label, root in roots.items():
        for folder, folders, files in os.walk(root):
            for name in folders + files:
                key = label + "/" + os.path.relpath(os.path.join(folder, name), root)
                if not skipped(key):
                    entries[key] = describe(os.path.join(folder, name))
            folders[:] = [f for f in folders
                          if not skipped(label + "/" + os.path.relpath(os.path.join(folder, f),
                                                                       root))]
    return entries


def folder_snapshot(folder):
    """Names, sizes, modification times and contents of a folder's files."""
    result = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            result[name] = (os.path.getsize(path), os.path.getmtime(path), f.read())
    return result
