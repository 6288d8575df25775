"""A fault case's stage on each side: its machine as the ordinary user's, its
kit, its runs and the disk checks (docs/robustness.md).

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

from suite import checks, kit, machines, sides
from suite.product import (HOST_WINDOWS_FOLDER, INSTALLER_NAME, LINK_NAMES, MANIFEST,
                           WINE_WINDOWS_FOLDER)


def without_status(box):
    """A box as the fault suite compares it: caption, text, icon, buttons and
    answer; the progress window's status is the end-to-end tests' business."""
    return tuple(box[:5])


class Result:
    """What a run showed, from its transcript."""

    def __init__(self, events):
        self.boxes = [without_status(b) for b in sides.boxes(events)]
        self.windows = sides.windows(events)
        exits = sides.exit_codes(events)
        self.exit_code = exits[0] if len(exits) == 1 else None  # None: it had to be stopped
        self.problems = sides.problems(events)
        self.fields = sides.setup_fields(events)


class Stage(checks.Checks):
    """One case on one side: its folder, machine, kit and checks."""

    side = None

    def __init__(self, case, work):
        super().__init__(self.side)
        self.case = case
        self.folder = machines.fresh_folder(os.path.join(work, f"{self.side}.{case}"))
        self.media = os.path.join(self.folder, "media")
        os.makedirs(self.media)
        self.kit_parts = ("DISK1",)
        self.mounts = []
        self.runs = 0

    # ---- The machine ------------------------------------------------------

    def drive_folder(self, letter):
        return self.machine.drive_folder(letter)

    def host_path(self, windows):
        return self.machine.host_path(windows)

    def programs_folder(self):
        return self.host_path(self.windows_folder + "\\Start Menu\\Programs")

    def make_programs_folder(self, mode=None):
        folder = os.path.join(self.drive_folder("c"), *self.windows_folder[3:].split("\\"),
                              "Start Menu", "Programs")
        os.makedirs(folder, exist_ok=True)
        machines.give_to_user(os.path.dirname(folder))
        if mode is not None:
            os.chmod(folder, mode)
        return folder

    def kit(self):
        return os.path.join(self.media, *self.kit_parts)

    def kit_windows(self):
        return "D:\\" + "\\".join(self.kit_parts) + "\\"

    def make_kit(self, parts=("DISK1",), sizes=(), installer=None, read_only=False):
        """With `read_only`, every file as a read-only medium holds it."""
        self.kit_parts = parts
        written = kit.make_kit(self.kit(), installer or self.installer, sizes=sizes)
        os.chmod(os.path.join(self.kit(), INSTALLER_NAME), 0o755)  # the host runs it
        if read_only:
            kit.make_read_only(written)
        return self.kit()

    def mount_tmpfs(self, letter, size):
        """A small file system of `size` bytes, owned by the user, as drive `letter`."""
        point = os.path.join(self.folder, "disk-" + letter)
        machines.mount_tmpfs(point, size)
        self.mounts.append(point)
        self.machine.map_drive(letter, point)
        return point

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

    # ---- Snapshots --------------------------------------------------------

    def snapshot_roots(self):
        roots = {"C:": self.drive_folder("c"), "D:": self.media}
        for point in self.mounts:
            roots[os.path.basename(point)[-1].upper() + ":"] = point
        return roots

    def skipped(self, key):
        return False

    def snapshot(self):
        return checks.snapshot(self.snapshot_roots(), self.skipped)

    def key_of(self, windows):
        path = self.host_path(windows)
        for label, root in self.snapshot_roots().items():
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
            programs_key = self.key_of(self.windows_folder + "\\Start Menu\\Programs")
            for name in names:
                allowed.add((programs_key + "/" + name).lower())
        for key in sorted(set(before) | set(after)):
            if before.get(key) != after.get(key) and key.lower() not in allowed:
                self.check(False, f"{key} changed: {checks.summary(before.get(key))} -> "
                                  f"{checks.summary(after.get(key))}")
        self.checks += 1
        if dest is not None:
            for row in installed:
                target = self.host_path(dest + MANIFEST[row])
                self.check(os.path.isfile(target) and checks.digest(target) ==
                           checks.digest(os.path.join(self.kit(), MANIFEST[row])),
                           f"{dest}{MANIFEST[row]} is the kit's file")
            for row in partial:
                target = self.host_path(dest + MANIFEST[row])
                if os.path.isfile(target):
                    with open(target, "rb") as f, \
                            open(os.path.join(self.kit(), MANIFEST[row]), "rb") as k:
                        content, kit_content = f.read(), k.read()
                    self.check(len(content) < len(kit_content) and
                               kit_content.startswith(content),
                               f"{dest}{MANIFEST[row]}: a cut copy of the kit's file")
        if links is not None:
            checks.expect_links(self, self.programs_folder(), links, names)

    def expect_run(self, result, boxes, windows=None):
        """The boxes in order, the windows shown, exit code 0, a clean run."""
        self.equal(result.problems, [], f"run {self.runs}: the run itself")
        self.equal(result.exit_code, 0, f"run {self.runs}: exit code")
        self.equal(len(result.boxes), len(boxes), f"run {self.runs}: number of message boxes")
        for number, (actual, expected) in enumerate(zip(result.boxes, boxes), 1):
            self.equal(actual, without_status(expected),
                       f"run {self.runs}: message box {number}")
        if windows is not None:
            self.equal(result.windows, windows, f"run {self.runs}: windows shown")
        machines.log(f"  run {self.runs}: {len(result.boxes)} boxes: " +
                     "; ".join(f"{b[0]} {b[1].splitlines()[0]!r}" for b in result.boxes[:6]) +
                     (" ..." if len(result.boxes) > 6 else ""))

    def close(self):
        for point in reversed(self.mounts):
            machines.unmount(point)


class HostStage(Stage):
    """The host installer in a prefix of its own: C: its drive_c, D: the media."""

    side = "host"
    windows_folder = HOST_WINDOWS_FOLDER

    def __init__(self, case, work, installer):
        super().__init__(case, work)
        self.installer = installer
        self.machine = machines.HostPrefix(os.path.join(self.folder, "prefix"))
        self.machine.lay_out_for_user()
        self.machine.map_drive("d", self.media)

    def run(self, *actions, timeout=60):
        """Runs the kit's Install.EXE with the actions as answer lines."""
        self.runs += 1
        machines.give_to_user(self.machine.path)
        uid, gid = machines.user_ids()
        os.chown(self.folder, uid, gid)
        events = sides.run_host(self.command(), self.machine, self.folder,
                                sides.answer_lines(actions), f"run{self.runs}",
                                timeout=timeout, user=True, answers_all=False)
        return Result(events)

    def command(self):
        return [os.path.join(self.kit(), INSTALLER_NAME)]


class RunnerStage(HostStage):
    """The product itself, the i686 Install.exe as the kit's Install.EXE, run
    by Win32Run on the host platform: the host's machine, answers and trace."""

    side = "runner"

    def __init__(self, case, work, runner, installer):
        super().__init__(case, work, installer)
        self.runner = runner

    def command(self):
        return [self.runner, os.path.join(self.kit(), INSTALLER_NAME)]


class WineStage(Stage):
    """Install.exe under Wine as the user, driven by the robot, in a copy of the
    template prefix that the user owns (its shared system folders stay links
    to the template's files, which the user only reads)."""

    side = "wine"
    windows_folder = WINE_WINDOWS_FOLDER

    def __init__(self, case, work, build, template):
        super().__init__(case, work)
        self.installer = machines.windows_program(build, "Install.exe")
        self.robot = machines.windows_program(build, "Robot.exe")
        self.machine = machines.WineMachine(template, self.folder, user=True)
        self.machine.map_drive("d", self.media)

    def skipped(self, key):
        # Wine's own files on drive C: are not the installation's business,
        # but the Start Menu is.
        parts = key.lower().split("/")
        if parts[0] != "c:" or len(parts) < 2:
            return False
        if parts[1] == "windows":
            return len(parts) > 2 and parts[2] != "start menu"
        return parts[1] in ("users", "programdata", "program files", "program files (x86)")

    def run(self, *actions, timeout=60):
        self.runs += 1
        machines.give_to_user(self.folder,
                              skip=tuple("prefix/" + s for s in machines.SHARED_FOLDERS))
        events = sides.run_robot(self.machine, self.robot, self.kit_windows() + INSTALLER_NAME,
                                 list(actions), f"run{self.runs}", timeout=timeout)
        self.machine.end_wine()
        return Result(events)

    def close(self):
        try:
            self.machine.close()
        finally:
            super().close()
