"""An end-to-end scenario's stage on each side: its machine, its kit, its runs
and the checks a scenario makes of them.

The scenario runs first under Wine (WineStage), driven by the robot; the host
build (HostStage) and the product through Win32Run (RunnerStage) then replay
what the robot did, read back through their traces and held to the same
checks; differential.py sets the runs side by side (docs/differential.md).
"""

import filecmp
import os
import stat

from suite import checks, kit, machines, sides
from suite.product import (HOST_WINDOWS_FOLDER, INSTALLER_NAME, KIT_FOLDER, LINK_NAMES, MANIFEST,
                           WINE_WINDOWS_FOLDER)


class ScenarioStage(checks.Checks):
    """What a scenario works with on any side."""

    platform = ""
    windows_folder = ""

    def __init__(self, name, folder):
        super().__init__(self.platform)
        self.name = name
        self.folder = machines.fresh_folder(folder)
        self.runs = 0
        self.transcripts = []
        # Message box texts in which this platform departs from Windows, with
        # the text Windows shows (docs/differential.md).
        self.departures = {}
        self.media = os.path.join(self.folder, "media")
        self.kit = os.path.join(self.media, "DISK1")

    # ---- Setting the scene ------------------------------------------------

    def make_kit(self, omit=(), unreadable=(), sizes=(), read_only=False):
        """With `read_only`, every file as a read-only medium holds it: nobody
        may write it."""
        written = kit.make_kit(self.kit, self.installer, sizes=sizes,
                               omit={kit.row_of(str(r)) for r in omit},
                               unreadable={kit.row_of(str(r)) for r in unreadable})
        if read_only:
            kit.make_read_only(written)

    def programs_text(self):
        """The Programs folder as the installer names it."""
        return self.windows_folder + "\\Start Menu\\Programs\\"

    def programs_folder(self):
        return self.drive_c(self.windows_folder[3:], "Start Menu", "Programs")

    def drive_c(self, *parts):
        return self.machine.drive_c(*parts)

    def destination(self, windows_folder):
        """The host path of a folder given as C:\\... or D:\\..."""
        return self.machine.host_path(windows_folder)

    def set_up_machine(self):
        """Makes the machine's folders now, for a scene that needs them before
        the first run (the host's prefix is otherwise made by the installer)."""

    def windows_or_wine(self, windows, wine, what):
        """What this platform must show where Wine departs from Windows: the
        host follows Windows. The comparison counts Wine's box text as
        Windows' in this scenario only."""
        return windows

    # ---- Running ------------------------------------------------------------

    def run(self, *actions):
        """Runs the installer once; returns the run's events in the robot's form."""
        self.runs += 1
        name = f"run{self.runs}"
        events = self.run_installer(list(actions), name)
        self.transcripts.append(events)
        checks.check_transcript(self, events, name, self.programs_text())
        return events

    # ---- Checks -------------------------------------------------------------

    def expect_boxes(self, events, expected):
        actual = sides.boxes(events)
        self.equal(len(actual), len(expected), "number of message boxes")
        for number, (a, e) in enumerate(zip(actual, expected), 1):
            self.equal(tuple(a), tuple(e), f"message box {number}")

    def windows(self, events):
        return sides.windows(events)

    def expect_installed(self, folder, rows):
        """Exactly the manifest files of `rows` in `folder`, each identical to the kit."""
        path = self.destination(folder)
        present = sorted(os.listdir(path)) if os.path.isdir(path) else []
        self.equal(present, sorted(MANIFEST[r] for r in rows), f"files in {folder}")
        for row in rows:
            name = MANIFEST[row]
            target = os.path.join(path, name)
            self.check(os.path.isfile(target) and
                       filecmp.cmp(os.path.join(self.kit, name), target, shallow=False),
                       f"{folder}{name} is identical to the kit's file")

    def expect_writable(self, folder, rows):
        """The manifest files of `rows` in `folder` may be written by their owner."""
        path = self.destination(folder)
        for row in rows:
            target = os.path.join(path, MANIFEST[row])
            self.check(os.path.isfile(target) and os.stat(target).st_mode & stat.S_IWUSR,
                       f"{folder}{MANIFEST[row]} is writable")

    def expect_kit_read_only(self):
        """Every file of the kit still read-only: only the copies were changed."""
        changed = [name for name in sorted(os.listdir(self.kit))
                   if os.stat(os.path.join(self.kit, name)).st_mode & kit.WRITE_PERMISSIONS]
        self.equal(changed, [], "kit files no longer read-only")

    def expect_absent(self, folder):
        self.check(not os.path.exists(self.destination(folder)), f"{folder} was not created")

    def expect_links(self, folder):
        """Both shortcut files, read back by lnkinfo, point into `folder`."""
        programs = self.programs_folder()
        present = sorted(os.listdir(programs)) if os.path.isdir(programs) else []
        self.equal(present, sorted(LINK_NAMES), "files in the Programs folder")
        checks.expect_links(self, programs, folder, [n for n in LINK_NAMES if n in present])

    def expect_no_links(self):
        programs = self.programs_folder()
        present = sorted(os.listdir(programs)) if os.path.isdir(programs) else []
        self.equal(present, [], "files in the Programs folder")

    def close(self):
        pass


class WineStage(ScenarioStage):
    """The Windows program under Wine, driven by the robot."""

    platform = "wine"
    windows_folder = WINE_WINDOWS_FOLDER

    def __init__(self, name, template, work, build):
        super().__init__(name, os.path.join(work, name))
        self.template = template
        self.robot = machines.windows_program(build, "Robot.exe")
        self.installer = machines.windows_program(build, "Install.exe")
        self.machine = machines.WineMachine(template, self.folder)
        self.machine.map_drive("d", self.media)
        self.on_pause = None

    def make_programs_folder(self):
        # Windows 9x had it; a Wine prefix has not.
        os.makedirs(self.programs_folder())

    def run(self, *actions, on_pause=None):
        """With `on_pause`, the robot stops at each window for a screenshot."""
        self.on_pause = on_pause
        return super().run(*actions)

    def run_installer(self, actions, name):
        return sides.run_robot(self.machine, self.robot, KIT_FOLDER + INSTALLER_NAME, actions,
                               name, on_pause=self.on_pause)

    def windows_or_wine(self, windows, wine, what):
        machines.log(f"  wine: {what}: Wine departs from Windows here")
        self.departures[wine.text] = windows.text
        return wine

    def preinstalled(self):
        """The names in C:\\ before any run: the prefix's own."""
        return set(os.listdir(os.path.join(self.template, "drive_c")))

    def close(self):
        self.machine.close()


class HostStage(ScenarioStage):
    """The host build in a fresh ZARQUEL_PREFIX, answered through standard
    input with what the robot did in the Wine runs `replay` of the same scenario."""

    platform = "host"
    windows_folder = HOST_WINDOWS_FOLDER
    runner = None

    def __init__(self, name, work, installer, replay):
        super().__init__(name, os.path.join(work, name, self.platform))
        self.replay = replay
        self.installer = installer
        self.machine = machines.HostPrefix(os.path.join(self.folder, "prefix"))
        self.machine.map_drive("d", self.media)
        self.start_menu = False
        self.set_up = False

    def make_kit(self, omit=(), unreadable=(), sizes=(), read_only=False):
        super().make_kit(omit, unreadable, sizes, read_only)
        program = os.path.join(self.kit, INSTALLER_NAME)
        if os.path.isfile(program):
            # The kit's copy of the installer is the program that runs.
            os.chmod(program, 0o555 if read_only else 0o755)

    def make_programs_folder(self):
        # A fresh prefix has it: the installer sets the prefix up on first use.
        self.start_menu = True

    def set_up_machine(self):
        self.machine.set_up(programs=True)
        self.set_up = True

    def run_installer(self, actions, name):
        if not self.set_up:
            if not self.start_menu:
                self.machine.set_up(programs=False)
            self.set_up = True
        if self.runs > len(self.replay):
            return [{"event": "error", "what": f"no Wine {name} to replay"}]
        lines = sides.replay_lines(self.replay[self.runs - 1])
        program = os.path.join(self.kit, INSTALLER_NAME)
        command = [self.runner, program] if self.runner else [program]
        return sides.run_host(command, self.machine, self.folder, lines, name)

    def preinstalled(self):
        return {self.windows_folder[3:]}


class RunnerStage(HostStage):
    """The product itself: the i686 Install.exe, byte for byte, as the kit's
    Install.EXE, run by Win32Run on the host platform with the same prefix,
    answers and trace as the host build (docs/windows.md)."""

    platform = "runner"

    def __init__(self, name, work, runner, installer, replay):
        super().__init__(name, work, installer, replay)
        self.runner = runner
