"""Runs killed at chosen points, on the host installer and on the product
through Win32Run: strace kills the program (SIGKILL) as it enters the Nth call
of a system call, at every N that the run reaches. The next run on the same
machine must install normally and leave no temporary file
(docs/robustness.md, "Killed at a chosen point")."""

import filecmp
import os
import re
import shutil
import signal
import subprocess

import pytest

from suite import kit
from suite.product import INSTALLER_NAME, LINK_NAMES, MANIFEST

SIDES = ("host", "runner")
FINISHED = "Installation of the Zarquel software has finished."
TEMPORARY = re.compile(r"^\.zarquel-write-[a-z0-9]{6}$")
# Every run is bounded; a run of 35 small files takes well under a second.
TIMEOUT = 60


class Machine:
    """A side's kit (reached through drive Z:, the host's root) and a prefix
    that the runs set up themselves."""

    def __init__(self, side, folder, programs):
        if side == "host":
            programs.need("host")
            installer, self.runner = programs.host, []
        else:
            programs.need("runner", "i686")
            installer, self.runner = programs.i686, [programs.runner]
        shutil.rmtree(folder, ignore_errors=True)
        self.folder = folder
        self.kit = os.path.join(folder, "kit")
        kit.make_kit(self.kit, installer)
        os.chmod(os.path.join(self.kit, INSTALLER_NAME), 0o755)
        self.prefix = os.path.join(folder, "prefix")
        self.runs = 0

    def fresh_prefix(self):
        shutil.rmtree(self.prefix, ignore_errors=True)

    def run(self, strace=(), log="/dev/null"):
        """Runs the kit's installer answering OK to the dialog and to the
        question for an existing folder (the closing box takes the end of
        input); under strace with its options `strace`. The exit status (a
        negative signal number for a killed run) and the output."""
        self.runs += 1
        command = self.runner + [os.path.join(self.kit, INSTALLER_NAME)]
        if strace:
            command = ["strace", "-f", "-qq", "-o", log] + list(strace) + command
        environment = {"ZARQUEL_PREFIX": self.prefix, "HOME": self.folder,
                       "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
        process = subprocess.run(command, input=b"ok\nok\n", stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, env=environment, cwd=self.folder,
                                 timeout=TIMEOUT, check=False)
        output = process.stdout.decode("utf-8", "replace")
        with open(os.path.join(self.folder, f"run{self.runs}.log"), "w", encoding="utf-8") as f:
            f.write(output)
        return process.returncode, output

    def killed_at(self, calls, n):
        """Runs with the kill at the Nth call of `calls`; whether it was killed."""
        names = ",".join(calls)
        status, _ = self.run(["-e", f"trace={names}",
                              "-e", f"inject={names}:signal=SIGKILL:when={n}"])
        assert status in (0, -signal.SIGKILL), f"status {status}"
        return status == -signal.SIGKILL

    def temporaries(self):
        return [os.path.join(top, name) for top, _, files in os.walk(self.prefix)
                for name in files if TEMPORARY.match(name)]

    def expect_whole_installation(self, what):
        """The run after a kill: a normal installation, nothing left over."""
        status, output = self.run()
        assert status == 0, f"{what}: status {status}"
        assert FINISHED in output and "ERROR" not in output and "WARNING" not in output, \
            f"{what}: {output[-2000:]}"
        drive_c = os.path.join(self.prefix, "drive_c")
        destination = os.path.join(drive_c, "Zarquel")
        assert sorted(os.listdir(destination)) == sorted(MANIFEST), what
        for name in MANIFEST:
            assert filecmp.cmp(os.path.join(self.kit, name), os.path.join(destination, name),
                               shallow=False), f"{what}: {name}"
        programs = os.path.join(drive_c, "WINDOWS", "Start Menu", "Programs")
        assert sorted(os.listdir(programs)) == sorted(LINK_NAMES), what
        assert sorted(os.listdir(self.prefix)) == ["dosdevices", "drive_c"], what
        assert os.readlink(os.path.join(self.prefix, "dosdevices", "c:")) == "../drive_c", what
        assert os.readlink(os.path.join(self.prefix, "dosdevices", "z:")) == "/", what
        assert self.temporaries() == [], what


def each_call(machine, calls, before_each):
    """Kills a run at the 1st, 2nd, ... call of `calls` until a run ends by
    itself, with `before_each()` before each run. Yields N for every killed
    run."""
    for n in range(1, 200):
        before_each()
        if not machine.killed_at(calls, n):
            return
        yield n
    pytest.fail(f"{calls}: still killed after 200 calls")


@pytest.fixture(params=SIDES)
def machine(request, programs):
    programs.need("work")
    if shutil.which("strace") is None:
        pytest.fail("strace is needed (tools/install-deps)")
    return Machine(request.param,
                   os.path.join(programs.work, f"interrupted.{request.param}.{request.node.name}"),
                   programs)


@pytest.mark.parametrize("calls", [("mkdir", "mkdirat"), ("symlink", "symlinkat"),
                                   ("rename", "renameat", "renameat2")],
                         ids=("mkdir", "symlink", "rename"))
def test_prefix_set_up_killed(machine, calls):
    """A first run killed at each folder, link and rename of the prefix's
    set-up (and, for folders, at the destination's): the next run makes the
    prefix whole and installs."""
    points = 0
    for n in each_call(machine, calls, machine.fresh_prefix):
        points += 1
        drive_c = os.path.join(machine.prefix, "drive_c")
        if os.path.isdir(drive_c):
            assert os.path.isdir(os.path.join(drive_c, "WINDOWS", "Start Menu", "Programs")), n
        machine.expect_whole_installation(f"{calls[0]} {n}")
    assert points >= {"mkdir": 5, "symlink": 2, "rename": 1}[calls[0]]


def test_replacing_copy_killed_before_rename(machine):
    """A second installation killed as each of its 35 copies and 2 links is
    renamed over the file it replaces: the killed run leaves its temporary;
    the next run removes it and installs."""
    machine.fresh_prefix()
    machine.expect_whole_installation("first installation")
    points = 0
    for n in each_call(machine, ("rename", "renameat", "renameat2"), lambda: None):
        points += 1
        assert machine.temporaries(), f"rename {n}: the kill left no temporary"
        machine.expect_whole_installation(f"rename {n}")
    assert points == len(MANIFEST) + len(LINK_NAMES)


# The calls by which a copy's data goes into its file, and its time after.
DATA_CALLS = ("copy_file_range", "sendfile", "write", "utimensat")


def call_numbers(log, row):
    """From a traced run's log (`strace -o`): the number, among the run's
    openat calls, of the open of an unnamed file in C:\\Zarquel\\ for the
    manifest row `row`, and the name and number of the first data call after
    it (DATA_CALLS), as strace's `when` counts them."""
    counts, unnamed, opened = {}, 0, None
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = re.match(r"^\d+ +(\w+)\(", line)
            if not match:
                continue
            name = match.group(1)
            counts[name] = counts.get(name, 0) + 1
            if name == "openat" and "O_TMPFILE" in line and '/Zarquel"' in line:
                if unnamed == row:
                    opened = counts[name]
                unnamed += 1
            elif opened is not None and name in DATA_CALLS:
                return opened, name, counts[name]
    pytest.fail(f"no open of an unnamed file for row {row} and data call after it in {log}")


@pytest.mark.parametrize("when", ("writing", "renaming"))
def test_copy_without_unnamed_files_killed(machine, when):
    """On a file system without unnamed files (the copy's open of one fails
    with EOPNOTSUPP, as on vfat and exfat) the copy of Zarquel.DOC goes to a
    named temporary; the run is killed as its data goes in, or as it is
    renamed into place. The next run removes the temporary and installs."""
    machine.fresh_prefix()
    machine.expect_whole_installation("first installation")
    destination = os.path.join(machine.prefix, "drive_c", "Zarquel")
    row = MANIFEST.index("Zarquel.DOC")
    log = os.path.join(machine.folder, "traced.log")
    shutil.rmtree(destination)
    status, _ = machine.run(["-e", "trace=openat," + ",".join(DATA_CALLS)], log=log)
    assert status == 0
    opened, data, number = call_numbers(log, row)

    shutil.rmtree(destination)
    kill = f"{data}:signal=SIGKILL:when={number}" if when == "writing" else \
        "rename,renameat,renameat2:signal=SIGKILL:when=1"
    status, _ = machine.run(["-e", f"inject=openat:error=EOPNOTSUPP:when={opened}",
                             "-e", f"inject={kill}"])
    assert status == -signal.SIGKILL
    left = machine.temporaries()
    assert len(left) == 1 and os.path.dirname(left[0]) == destination, left
    assert not os.path.exists(os.path.join(destination, "Zarquel.DOC"))
    machine.expect_whole_installation(f"killed while {when}")

