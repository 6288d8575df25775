"""One side per platform that the installer runs on in the tests, each with
the same interface: a machine with its drives, a kit on drive D:, and runs
that take the user's actions ("type TEXT", "press OK", "answer Cancel") and
return a `transcript.Run`.

- wine (`WineSide`): the x86_64 Install.exe under Wine, played by the robot
  (tests/e2e/robot), in a copy of the template prefix.
- host (`HostSide`): the host build's Install.EXE in a ZARQUEL_PREFIX, the
  actions as answer lines on standard input (docs/terminal.md), its
  ZARQUEL_TRACE (docs/trace.md) read back.
- runner (`RunnerSide`): the same for the product, the i686 Install.exe, run
  by Win32Run.

The end-to-end checks (e2e_stage.py) and the fault checks (fault_stage.py)
are layered on a side; the cases reach the scene through `stage.side`. A
side runs as root or, with `user`, as the fault suite's ordinary user, who
then owns the machine.
"""

import os
import shutil
import signal
import subprocess
import time

from suite import kit, machines
from suite.product import HOST_WINDOWS_FOLDER, INSTALLER_NAME, WINE_WINDOWS_FOLDER
from suite.transcript import Run, read_transcript, read_transcript_safely, translate


class Side:
    """What every side has: its folder, machine, kit and runs."""

    name = ""
    # What GetWindowsDirectoryA gives on this side.
    windows_folder = ""
    # The machine's ANSI code page (GetACP).
    code_page = 1252
    # The options of tests/suite/run (conftest.py) that name this side's programs.
    options = ()

    def __init__(self, folder, user=False):
        self.folder = machines.fresh_folder(folder)
        self.user = user
        self.media = os.path.join(self.folder, "media")
        os.makedirs(self.media)
        self.kit_parts = ("DISK1",)
        # The name the installer is started by, in the kit folder.
        self.installer_name = INSTALLER_NAME
        self.mounts = []
        self.runs = 0

    @classmethod
    def given(cls, programs):
        """Whether the command line names any of this side's programs."""
        return any(getattr(programs, option) for option in cls.options)

    # ---- The machine ------------------------------------------------------

    def drive_folder(self, letter):
        return self.machine.drive_folder(letter)

    def host_path(self, windows):
        """The host path of a Windows path C:\\..., D:\\..."""
        return self.machine.host_path(windows)

    def drives(self):
        """The machine's drives that a case uses, {"C:": host folder}."""
        drives = {"C:": self.drive_folder("c"), "D:": self.media}
        for point in self.mounts:
            drives[os.path.basename(point)[-1].upper() + ":"] = point
        return drives

    def programs_text(self):
        """The Programs folder as the installer names it."""
        return self.windows_folder + "\\Start Menu\\Programs\\"

    def programs_folder(self):
        return os.path.join(self.drive_folder("c"), *self.windows_folder[3:].split("\\"),
                            "Start Menu", "Programs")

    def make_programs_folder(self, mode=None):
        """The Start Menu's Programs folder, as Windows 9x has it."""
        folder = self.programs_folder()
        os.makedirs(folder, exist_ok=True)
        if self.user:
            machines.give_to_user(os.path.dirname(folder))
        if mode is not None:
            os.chmod(folder, mode)
        return folder

    def mount_tmpfs(self, letter, size):
        """A small file system of `size` bytes, owned by the user, as drive `letter`."""
        point = os.path.join(self.folder, "disk-" + letter)
        machines.mount_tmpfs(point, size)
        self.mounts.append(point)
        self.machine.map_drive(letter, point)
        return point

    def preinstalled(self):
        """The names in C:\\ before any run: the machine's own."""
        return set()

    def set_code_page(self, code_page):
        """Makes `code_page` the machine's ANSI code page, before its first run."""
        self.code_page = code_page

    def machine_own(self, key):
        """Whether the snapshot key "C:/..." is a file of the machine's own,
        none of the installation's business."""
        return False

    # ---- The kit ------------------------------------------------------------

    @property
    def kit(self):
        """The kit folder on the host."""
        return os.path.join(self.media, *self.kit_parts)

    @property
    def kit_windows(self):
        """The kit folder as the installer sees it: D:\\DISK1\\ unless made elsewhere."""
        return "D:\\" + "\\".join(self.kit_parts) + "\\"

    def make_kit(self, parts=("DISK1",), omit=(), unreadable=(), sizes=(), read_only=False,
                 started_as=INSTALLER_NAME):
        """The product folder D:\\PARTS\\ with this side's installer as
        Install.EXE, without the rows `omit`, with the rows `unreadable` not
        to be opened (tools/make-kit); with `read_only`, every file as a
        read-only medium holds it: nobody may write it. With `started_as`,
        a copy of the installer of that name beside it is the one started."""
        self.kit_parts = tuple(parts)
        self.installer_name = started_as
        written = kit.make_kit(self.kit, self.installer, sizes=sizes,
                               omit={kit.row_of(str(r)) for r in omit},
                               unreadable={kit.row_of(str(r)) for r in unreadable})
        program = os.path.join(self.kit, INSTALLER_NAME)
        if started_as != INSTALLER_NAME:
            shutil.copyfile(self.installer, os.path.join(self.kit, started_as))
            program = os.path.join(self.kit, started_as)
        if os.path.isfile(program):
            os.chmod(program, 0o755)  # the host sides run the kit's copy
        if read_only:
            kit.make_read_only(written)
        return self.kit

    # ---- Running --------------------------------------------------------------

    def run(self, actions, timeout=60, answers_all=True, on_pause=None):
        """Runs the kit's installer once with the user's `actions`; returns
        the Run. With `answers_all`, the actions must answer everything the
        installer asks; without, a box they do not answer takes its default,
        as the robot presses OK. With `on_pause` (Wine), the robot stops at
        each window; on_pause(event) is called (for a screenshot) and the
        robot goes on afterwards."""
        self.runs += 1
        return Run(f"run{self.runs}", self.run_installer(list(actions), f"run{self.runs}",
                                                         timeout, answers_all, on_pause))

    def close(self):
        for point in reversed(self.mounts):
            machines.unmount(point)


class WineSide(Side):
    """The Windows program under Wine, driven by the robot, in a copy of the
    template prefix with a private display. As the user, the copy is the
    user's (its shared system folders stay links to the template's files,
    which the user only reads), and every run ends the user's Wine."""

    name = "wine"
    windows_folder = WINE_WINDOWS_FOLDER
    options = ("build",)

    def __init__(self, folder, build, template, user=False):
        super().__init__(folder, user)
        self.template = template
        self.installer = machines.windows_program(build, "Install.exe")
        self.robot = machines.windows_program(build, "Robot.exe")
        self.machine = machines.WineMachine(template, self.folder, user=user)
        self.machine.map_drive("d", self.media)

    @classmethod
    def from_programs(cls, folder, programs, user):
        # `run prepare --work WORK` makes the template in WORK/template.
        template = programs.template or os.path.join(programs.work, "template")
        return cls(folder, programs.build, template, user)

    def preinstalled(self):
        return set(os.listdir(os.path.join(self.template, "drive_c")))

    def set_code_page(self, code_page):
        # Wine takes it from the locale its programs run in.
        super().set_code_page(code_page)
        self.machine.set_code_page(code_page)

    def machine_own(self, key):
        # Wine's own files on drive C:, but the Start Menu.
        parts = key.lower().split("/")
        if parts[0] != "c:" or len(parts) < 2:
            return False
        if parts[1] == "windows":
            return len(parts) > 2 and parts[2] != "start menu"
        return parts[1] in ("users", "programdata", "program files", "program files (x86)")

    def run_installer(self, actions, name, timeout, answers_all, on_pause):
        if self.user:
            machines.give_to_user(self.folder,
                                  skip=tuple("prefix/" + s for s in machines.SHARED_FOLDERS))
        events = self.run_robot(actions, name, timeout, on_pause)
        if self.user:
            self.machine.end_wine()
        return events

    def run_robot(self, actions, name, timeout, on_pause):
        """Runs the robot on the kit's installer with the scenario `actions`
        and returns its transcript."""
        machine = self.machine
        scenario = os.path.join(machine.folder, name + ".scenario")
        transcript = os.path.join(machine.folder, name + ".transcript")
        log_path = os.path.join(machine.folder, name + ".log")
        with open(scenario, "w", encoding="utf-8", newline="\r\n") as f:
            f.write(f"timeout {timeout}\n")
            for action in actions:
                f.write(action + "\n")
        if os.path.exists(transcript):
            os.remove(transcript)
        args = [self.kit_windows + self.installer_name, machines.windows_path(scenario),
                machines.windows_path(transcript)]
        pause_folder = None
        if on_pause:
            pause_folder = os.path.join(machine.folder, name + ".pause")
            os.makedirs(pause_folder, exist_ok=True)
            args.append(machines.windows_path(pause_folder))
        process = machine.start(self.robot, args, log_path)
        deadline = time.monotonic() + timeout + 30
        handled = 0
        while process.poll() is None and time.monotonic() < deadline:
            if on_pause:
                pauses = [e for e in read_transcript_safely(transcript) if e["event"] == "pause"]
                for event in pauses[handled:]:
                    on_pause(event)
                    open(os.path.join(pause_folder, event["name"] + ".done"), "w").close()
                handled = len(pauses)
            time.sleep(0.1)
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            machines.log(f"robot did not finish within {timeout + 30} s")
        return read_transcript(transcript)

    def close(self):
        try:
            self.machine.close()
        finally:
            super().close()


def answer_lines(actions):
    """The answer lines (docs/terminal.md) of the user's actions."""
    lines = []
    for action in actions:
        verb, _, rest = action.partition(" ")
        lines.append("text " + rest if verb == "type" else rest.lower())
    return lines


class HostSide(Side):
    """The host build's Install.EXE, the kit's copy, in a prefix of its own:
    C: its drive_c, D: the media folder. As root the prefix is laid out as
    the installer sets it up on first use (the Programs folder made only by
    `make_programs_folder`); as the user, with C:\\WINDOWS\\Start Menu and
    drive C: alone, given to the user before every run."""

    name = "host"
    windows_folder = HOST_WINDOWS_FOLDER
    options = ("host",)

    def __init__(self, folder, installer, user=False):
        super().__init__(folder, user)
        self.installer = installer
        # Variables that the side's runs get besides the prefix and the trace.
        self.environment = {}
        self.settings = {}
        self.machine = machines.HostPrefix(os.path.join(self.folder, "prefix"))
        self.machine.map_drive("d", self.media)
        if user:
            self.machine.lay_out_for_user()
        else:
            self.machine.set_up()

    @classmethod
    def from_programs(cls, folder, programs, user):
        return cls(folder, programs.host, user)

    def preinstalled(self):
        return {self.windows_folder[3:]}

    # ---- The Windows directory ----------------------------------------------

    def set_windows_directory(self, windows):
        """Gives the machine the Windows directory `windows` (C:\\...), as the
        prefix's settings name it."""
        self.windows_folder = windows
        self.write_setting("WindowsDirectory", windows)

    def set_code_page(self, code_page):
        super().set_code_page(code_page)
        self.write_setting("AnsiCodePage", code_page)

    def write_setting(self, name, value):
        """Writes the prefix's settings file (docs/host.md) with `name` set to
        `value` beside the settings given before."""
        self.settings[name] = value
        with open(os.path.join(self.machine.path, "settings"), "w", encoding="utf-8") as f:
            f.write("".join(f"{n}={v}\n" for n, v in self.settings.items()))

    # ---- Running --------------------------------------------------------------

    def command(self):
        return [os.path.join(self.kit, self.installer_name)]

    def run_installer(self, actions, name, timeout, answers_all, on_pause):
        if on_pause:
            raise ValueError("only the Wine side stops at each window")
        if self.user:
            machines.give_to_user(self.machine.path)
            uid, gid = machines.user_ids()
            os.chown(self.folder, uid, gid)
        return self.run_host(answer_lines(actions), name, timeout, answers_all)

    def run_host(self, lines, name, timeout, answers_all):
        """Runs the command in the prefix with `lines` on its standard input,
        with nothing but the prefix, the trace and the side's environment in
        its environment; returns the run in the robot's transcript form."""
        folder = self.folder
        trace = os.path.join(folder, name + ".trace")
        log_path = os.path.join(folder, name + ".log")
        data = "".join(line + "\n" for line in lines)
        with open(os.path.join(folder, name + ".input"), "w", encoding="utf-8") as f:
            f.write(data)
        if os.path.exists(trace):
            os.remove(trace)
        environment = {"ZARQUEL_PREFIX": self.machine.path, "ZARQUEL_TRACE": trace,
                       "HOME": folder, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                       **self.environment}
        command = self.command()
        with open(log_path, "wb") as out:
            if self.user:
                process = subprocess.Popen(machines.as_user(command, environment),
                                           stdin=subprocess.PIPE, stdout=out,
                                           stderr=subprocess.STDOUT, cwd=folder,
                                           start_new_session=True)
            else:
                process = subprocess.Popen(command, env=environment, stdin=subprocess.PIPE,
                                           stdout=out, stderr=subprocess.STDOUT, cwd=folder,
                                           start_new_session=True)
            try:
                process.communicate(data.encode("utf-8"), timeout)
                code = process.returncode
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                code = None
        with open(log_path, "rb") as f:
            output = f.read().decode("utf-8", errors="replace")
        events = translate(read_transcript(trace))
        events.append({"event": "timeout"} if code is None else {"event": "exit", "code": code})
        # Every answer line must have been read, and nothing more asked for.
        echoed = [line[2:] for line in output.splitlines() if line.startswith("> ")]
        if echoed != lines:
            events.append({"event": "unused", "verb": "lines", "argument": lines[len(echoed):]})
        for marker in ("(end of input)", "(not an answer") if answers_all else ("(not an answer",):
            if marker in output:
                events.append({"event": "error", "what": f"{marker} in {log_path}"})
        return events


class RunnerSide(HostSide):
    """The product itself, the i686 Install.exe byte for byte as the kit's
    Install.EXE, run by Win32Run on the host platform: the host's machine,
    answers and trace (docs/windows.md)."""

    name = "runner"
    options = ("runner", "i686")

    def __init__(self, folder, runner, installer, user=False):
        super().__init__(folder, installer, user)
        self.runner = runner

    @classmethod
    def from_programs(cls, folder, programs, user):
        return cls(folder, programs.runner, programs.i686, user)

    def command(self):
        return [self.runner] + super().command()


# Every side by its name, in the order of the tests.
SIDES = {side.name: side for side in (HostSide, RunnerSide, WineSide)}


def make(name, folder, programs, user=False):
    """The side `name` in the fresh folder `folder`, with the programs that
    the command line names (conftest.Programs), as root or as the user."""
    side = SIDES[name]
    programs.need(*side.options)
    return side.from_programs(folder, programs, user)
