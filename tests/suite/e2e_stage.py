"""An end-to-end scenario on one side (sides.py): its runs and the checks a
scenario makes of them.

The scenario runs first under Wine, driven by the robot with the scenario's
actions; the host build and the product through Win32Run then replay what
the robot did, read back through their traces and held to the same checks;
differential.py sets the runs side by side (docs/differential.md).
"""

import filecmp
import os
import stat

from suite import checks, kit, machines
from suite.product import LINK_NAMES, MANIFEST
from suite.transcript import Run


class ScenarioStage(checks.Checks):
    """A scenario `case` on `side`; with `replay`, the Wine runs of the same
    scenario, whose actions each run does again."""

    def __init__(self, side, case, replay=None):
        super().__init__(side.name)
        self.side = side
        self.case = case
        self.folder = side.folder
        self.replay = replay
        self.played = []
        # Message box texts in which this side departs from Windows, with
        # the text Windows shows (docs/differential.md).
        self.departures = {}

    def windows_or_wine(self, windows, wine, what):
        """What this side must show where Wine departs from Windows: the
        host follows Windows. The comparison counts Wine's box text as
        Windows' in this scenario only."""
        if self.side.name != "wine":
            return windows
        machines.log(f"  wine: {what}: Wine departs from Windows here")
        self.departures[wine.text] = windows.text
        return wine

    # ---- Running ------------------------------------------------------------

    def run(self, *actions, on_pause=None):
        """Runs the installer once, checks what holds for every run and
        returns the Run. With `on_pause`, the robot stops at each window for
        a screenshot."""
        if self.replay is None:
            run = self.side.run(actions, on_pause=on_pause)
        elif self.side.runs < len(self.replay):
            run = self.side.run(self.replay[self.side.runs].actions())
        else:
            name = f"run{self.side.runs + 1}"
            run = Run(name, [{"event": "error", "what": f"no Wine {name} to replay"}])
        self.played.append(run)
        checks.check_transcript(self, run.events, run.name, self.side.programs_text())
        return run

    # ---- Checks -------------------------------------------------------------

    def expect_boxes(self, run, expected):
        actual = run.boxes
        self.equal(len(actual), len(expected), "number of message boxes")
        for number, (a, e) in enumerate(zip(actual, expected), 1):
            self.equal(tuple(a), tuple(e), f"message box {number}")

    def expect_installed(self, folder, rows):
        """Exactly the manifest files of `rows` in `folder`, each identical to the kit."""
        path = self.side.host_path(folder)
        present = sorted(os.listdir(path)) if os.path.isdir(path) else []
        self.equal(present, sorted(MANIFEST[r] for r in rows), f"files in {folder}")
        for row in rows:
            name = MANIFEST[row]
            target = os.path.join(path, name)
            self.check(os.path.isfile(target) and
                       filecmp.cmp(os.path.join(self.side.kit, name), target, shallow=False),
                       f"{folder}{name} is identical to the kit's file")

    def expect_writable(self, folder, rows):
        """The manifest files of `rows` in `folder` may be written by their owner."""
        path = self.side.host_path(folder)
        for row in rows:
            target = os.path.join(path, MANIFEST[row])
            self.check(os.path.isfile(target) and os.stat(target).st_mode & stat.S_IWUSR,
                       f"{folder}{MANIFEST[row]} is writable")

    def expect_kit_read_only(self):
        """Every file of the kit still read-only: only the copies were changed."""
        folder = self.side.kit
        changed = [name for name in sorted(os.listdir(folder))
                   if os.stat(os.path.join(folder, name)).st_mode & kit.WRITE_PERMISSIONS]
        self.equal(changed, [], "kit files no longer read-only")

    def expect_absent(self, folder):
        self.check(not os.path.exists(self.side.host_path(folder)), f"{folder} was not created")

    def expect_links(self, folder, working=None):
        """Both shortcut files, read back by lnkinfo, point into `folder`; their
        working folder is `working`, by default `folder`."""
        programs = self.side.programs_folder()
        present = sorted(os.listdir(programs)) if os.path.isdir(programs) else []
        self.equal(present, sorted(LINK_NAMES), "files in the Programs folder")
        checks.expect_links(self, programs, folder, [n for n in LINK_NAMES if n in present],
                            self.side.code_page, working)

    def expect_no_links(self):
        programs = self.side.programs_folder()
        present = sorted(os.listdir(programs)) if os.path.isdir(programs) else []
        self.equal(present, [], "files in the Programs folder")

    def close(self):
        self.side.close()
