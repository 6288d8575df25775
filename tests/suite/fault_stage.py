"""A fault case on one side (sides.py), as the ordinary user: its runs and
the disk checks (docs/robustness.md).

Every case runs the installer from a kit folder on drive D: of its own machine
(a host prefix, or a copy of the e2e template Wine prefix), as the ordinary
user, and checks the message boxes shown, the exit code and the disk
afterwards: every change on the machine's drives must be one that the
installation may make (the destination folder, the manifest files in it, the
two shortcuts), and a manifest file is either the kit's file, byte for byte,
or what was there before. The user's own files are snapshotted with their
contents, sizes, modes and times, so any change to one fails the case.
"""

import os

from suite import checks, machines
from suite.product import LINK_NAMES, MANIFEST


def without_status(box):
    """A box as the fault suite compares it: caption, text, icon, buttons and
    answer; the progress window's status is the end-to-end tests' business."""
    return tuple(box[:5])


class FaultStage(checks.Checks):
    """The fault case `case` on `side`, whose machine is the user's."""

    def __init__(self, side, case):
        super().__init__(side.name)
        self.side = side
        self.case = case
        self.folder = side.folder

    def user_files(self, folder):
        """Files of the user's own beside the manifest files, some with names
        close to theirs."""
        os.makedirs(os.path.join(folder, "Data"), exist_ok=True)
        files = {"notes.txt": b"my own notes\r\n", "Data/keep.zql": b"my own plot\r\n",
                 "Zarquel32.EXE.bak": b"an older program\r\n", "Zarquel.TXT~": b"edited\r\n"}
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        machines.give_to_user(folder)

    def run(self, *actions, timeout=60):
        """Runs the kit's installer once with the actions; a box that they do
        not answer takes its default."""
        return self.side.run(actions, timeout=timeout, answers_all=False)

    # ---- Snapshots --------------------------------------------------------

    def snapshot(self):
        """Every entry on the machine's drives but the machine's own files."""
        return checks.snapshot(self.side.drives(), self.side.machine_own)

    def key_of(self, windows):
        path = self.side.host_path(windows)
        for label, root in self.side.drives().items():
            root = os.path.realpath(root)
            if path == root or path.startswith(root + "/"):
                return label + "/" + os.path.relpath(path, root)
        raise ValueError(f"{windows} lies on no drive of the snapshot")

    def expect_disk(self, before, dest=None, installed=(), links=None, partial=(),
                    link_names=None):
        """The disk after a run: only the destination folder, the manifest files
        of `installed` (byte-identical to the kit's) and of `partial` (absent or
        a cut copy), and the shortcuts when `links` names their folder."""
        after = self.snapshot()
        allowed = set()
        if dest is not None:
            dest_key = self.key_of(dest)
            allowed.add(dest_key.lower())
            for row in list(installed) + list(partial):
                allowed.add((dest_key + "/" + MANIFEST[row]).lower())
        names = link_names if link_names is not None else list(LINK_NAMES)
        if links is not None:
            programs_key = self.key_of(self.side.windows_folder + "\\Start Menu\\Programs")
            for name in names:
                allowed.add((programs_key + "/" + name).lower())
        for key in sorted(set(before) | set(after)):
            if before.get(key) != after.get(key) and key.lower() not in allowed:
                self.check(False, f"{key} changed: {checks.summary(before.get(key))} -> "
                                  f"{checks.summary(after.get(key))}")
        self.checks += 1
        if dest is not None:
            for row in installed:
                target = self.side.host_path(dest + MANIFEST[row])
                self.check(os.path.isfile(target) and checks.digest(target) ==
                           checks.digest(os.path.join(self.side.kit, MANIFEST[row])),
                           f"{dest}{MANIFEST[row]} is the kit's file")
            for row in partial:
                target = self.side.host_path(dest + MANIFEST[row])
                if os.path.isfile(target):
                    with open(target, "rb") as f, \
                            open(os.path.join(self.side.kit, MANIFEST[row]), "rb") as k:
                        content, kit_content = f.read(), k.read()
                    self.check(len(content) < len(kit_content) and
                               kit_content.startswith(content),
                               f"{dest}{MANIFEST[row]}: a cut copy of the kit's file")
        if links is not None:
            checks.expect_links(self, self.side.programs_folder(), links, names)

    def expect_run(self, result, boxes, windows=None):
        """The boxes in order, the windows shown, exit code 0, a clean run."""
        run = self.side.runs
        self.equal(result.problems, [], f"run {run}: the run itself")
        self.equal(result.exit_code, 0, f"run {run}: exit code")
        self.equal(len(result.boxes), len(boxes), f"run {run}: number of message boxes")
        shown = [without_status(b) for b in result.boxes]
        for number, (actual, expected) in enumerate(zip(shown, boxes), 1):
            self.equal(actual, without_status(expected),
                       f"run {run}: message box {number}")
        if windows is not None:
            self.equal(result.windows, windows, f"run {run}: windows shown")
        machines.log(f"  run {run}: {len(result.boxes)} boxes: " +
                     "; ".join(f"{b[0]} {b[1].splitlines()[0]!r}" for b in shown[:6]) +
                     (" ..." if len(shown) > 6 else ""))

    def close(self):
        self.side.close()
