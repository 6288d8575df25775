"""The command lines of the tools a user runs: tools/run-sample, tools/make-kit
and Win32Run (their help, version, wrong usage and the failures they name),
make-kit's signing key checks and --force, run-sample's two kits side by side,
and a prefix that cannot be made.

Each test works in WORK/tools/NAME.
"""

import os
import re
import shutil
import subprocess

import pytest

from suite import kit, machines
from suite.product import INSTALLER_ROW, MANIFEST

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_SAMPLE = os.path.join(ROOT, "tools", "run-sample")
MAKE_KIT = os.path.join(ROOT, "tools", "make-kit")
COMMIT = re.compile(r"([0-9a-f]{12}(-modified)?|unknown)")
TRY_HELP = "Try '{}' for more information."
UNUSABLE_PREFIX = "/proc/x"


def work_folder(programs, name):
    programs.need("work")
    return machines.fresh_folder(os.path.join(programs.work, "tools", name))


def run(command, cwd=None, env=None, stdin=subprocess.DEVNULL, timeout=300):
    result = subprocess.run(command, cwd=cwd, env=env, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=timeout)
    machines.log(f"$ {' '.join(command)}\n{result.stdout}{result.stderr}status {result.returncode}")
    return result


def spoilt_copy(source, target, machine):
    """A copy of the PE file `source` that names another processor."""
    with open(source, "rb") as f:
        data = bytearray(f.read())
    header = int.from_bytes(data[0x3C:0x40], "little")
    data[header + 4:header + 6] = machine.to_bytes(2, "little")
    with open(target, "wb") as f:
        f.write(data)
    return target


# ---- The command lines, one table ----------------------------------------------------

# (case, tool, arguments, status, what standard output holds (a regular
# expression; None: nothing), what standard error holds (None: nothing)).
# In the arguments, RUNNER is Win32Run, I686 the product, WORK the test's
# folder, FOLDER an empty folder in it and UNTOUCHED a folder of a user's
# that no case may change.
RUNNER = "Win32Run"
USAGE_ERROR = 2
COMMAND_LINES = [
    ("win32run_help", RUNNER, ["--help"], 0,
     r"^Usage: Win32Run \[OPTION\]\.\.\. PROGRAM\.EXE(.|\n)*--max-instructions N(.|\n)*"
     r"--max-seconds S(.|\n)*--statistics(.|\n)*-h, --help(.|\n)*-V, --version(.|\n)*"
     r"ZARQUEL_PREFIX=FOLDER(.|\n)*WIN32RUN_RELAY=FILE", None),
    ("win32run_h", RUNNER, ["-h"], 0, r"^Usage: Win32Run ", None),
    ("win32run_version", RUNNER, ["--version"], 0, r"^Win32Run " + COMMIT.pattern + r"\n$",
     None),
    ("win32run_V", RUNNER, ["-V"], 0, r"^Win32Run " + COMMIT.pattern + r"\n$", None),
    ("win32run_unknown_option", RUNNER, ["--bogus", "I686"], USAGE_ERROR, None,
     r"^Win32Run: --bogus: unknown option\n" + re.escape(TRY_HELP.format("Win32Run --help"))),
    ("win32run_no_program", RUNNER, [], USAGE_ERROR, None,
     r"^Win32Run: no program named to run\n"),
    ("win32run_value_missing", RUNNER, ["--max-seconds"], USAGE_ERROR, None,
     r"^Win32Run: --max-seconds: needs a value\n"),
    ("win32run_bad_value", RUNNER, ["--max-instructions=-5", "I686"], USAGE_ERROR, None,
     r"^Win32Run: --max-instructions -5: not a whole number above 0\n"),
    ("win32run_folder", RUNNER, ["FOLDER"], USAGE_ERROR, None,
     r"^Win32Run: \S*folder: \S*folder is a folder: the runner runs only a regular file\n$"),
    ("win32run_64_bit", RUNNER, ["WORK/x86_64.exe"], USAGE_ERROR, None,
     r"^Win32Run: \S*x86_64\.exe: a 64-bit program: only 32-bit x86 programs run here\n$"),
    ("win32run_missing_file", RUNNER, ["WORK/nosuch.exe"], USAGE_ERROR, None,
     r"^Win32Run: \S*nosuch\.exe: \S*nosuch\.exe cannot be read: No such file or directory\n$"),
    ("run_sample_help", RUN_SAMPLE, ["--work", "UNTOUCHED", "--help"], 0,
     r"^Usage: tools/run-sample (.|\n)*sudo apt-get install(.|\n)*--product \[INSTALL\.EXE\]"
     r"(.|\n)*--work DIR(.|\n)*-h, --help(.|\n)*-V, --version", None),
    ("run_sample_h", RUN_SAMPLE, ["--work", "UNTOUCHED", "-h"], 0, r"^Usage: tools/run-sample ",
     None),
    ("run_sample_version", RUN_SAMPLE, ["--version"], 0,
     r"^run-sample " + COMMIT.pattern + r"\n$", None),
    ("run_sample_V", RUN_SAMPLE, ["-V"], 0, r"^run-sample " + COMMIT.pattern + r"\n$", None),
    ("run_sample_unknown_option", RUN_SAMPLE, ["--work", "UNTOUCHED", "--bogus"], USAGE_ERROR,
     None, r"^run-sample: --bogus: unknown option\n" +
     re.escape(TRY_HELP.format("tools/run-sample --help")) + r"\n$"),
    ("run_sample_no_such_product", RUN_SAMPLE,
     ["--work", "UNTOUCHED", "--product", "nosuch.exe"], 1, None,
     r"^run-sample: nosuch\.exe: no such file\n$"),
    ("run_sample_product_folder", RUN_SAMPLE, ["--work", "UNTOUCHED", "--product", "FOLDER"], 1,
     None, r"^run-sample: \S*folder is a folder, not a program\n$"),
    ("run_sample_not_its_folder", RUN_SAMPLE, ["--work", "WORK/user"], 1, None,
     r"^run-sample: \S*/user/sample is not empty and not the folder of an earlier run"),
    ("make_kit_help", MAKE_KIT, ["--help"], 0,
     r"--from PRODUCT_DIR(.|\n)*--installer EXE(.|\n)*--sign-cert CERT(.|\n)*--sign-key KEY"
     r"(.|\n)*--iso FILE(.|\n)*--zip FILE(.|\n)*--force(.|\n)*--size(.|\n)*--omit(.|\n)*"
     r"--unreadable(.|\n)*--list(.|\n)*-V, --version", None),
    ("make_kit_h", MAKE_KIT, ["-h"], 0, r"--from PRODUCT_DIR", None),
    ("make_kit_version", MAKE_KIT, ["--version"], 0, r"^make-kit " + COMMIT.pattern + r"\n$",
     None),
    ("make_kit_V", MAKE_KIT, ["-V"], 0, r"^make-kit " + COMMIT.pattern + r"\n$", None),
    ("make_kit_unknown_option", MAKE_KIT, ["--bogus", "FOLDER"], USAGE_ERROR, None,
     r"tools/make-kit: error: unrecognized arguments: --bogus\n$"),
    ("make_kit_from_without_out", MAKE_KIT, ["--from", "FOLDER"], USAGE_ERROR, None,
     r"tools/make-kit: error: the following arguments are required: OUT\n$"),
    ("make_kit_no_such_installer", MAKE_KIT, ["--installer", "nosuch.exe", "WORK/kit"], 1, None,
     r"^make-kit: --installer nosuch\.exe: no such file\n$"),
    ("make_kit_installer_folder", MAKE_KIT, ["--from", "FOLDER", "WORK/kit", "--installer",
                                             "FOLDER"], 1, None,
     r"^make-kit: error: --installer \S*folder is a folder, not a program\n$"),
    ("make_kit_row_beyond_the_list", MAKE_KIT, ["--omit", "36", "WORK/kit"], USAGE_ERROR, None,
     r"no row 36 in the file list: its rows are 1 to 35"),
]


@pytest.mark.parametrize("case, tool, arguments, status, out, err", COMMAND_LINES,
                         ids=[c[0] for c in COMMAND_LINES])
def test_command_line(programs, case, tool, arguments, status, out, err):
    programs.need("runner", "i686")
    work = work_folder(programs, "command_line")
    os.makedirs(os.path.join(work, "folder"))
    untouched = os.path.join(work, "untouched")
    os.makedirs(os.path.join(untouched, "sample"))
    with open(os.path.join(untouched, "sample", "mine.txt"), "w") as f:
        f.write("a user's file\n")
    os.makedirs(os.path.join(work, "user", "sample"))
    shutil.copy(os.path.join(untouched, "sample", "mine.txt"), os.path.join(work, "user",
                                                                            "sample"))
    spoilt_copy(programs.i686, os.path.join(work, "x86_64.exe"), 0x8664)
    names = {"I686": programs.i686, "FOLDER": os.path.join(work, "folder"), "UNTOUCHED": untouched}
    command = [programs.runner if tool == RUNNER else tool]
    command += [names.get(a, a.replace("WORK/", work + "/")) for a in arguments]
    # Wrong usage, and a file that is no program here, are told before the
    # prefix is touched: none may be made.
    env = dict(os.environ, ZARQUEL_PREFIX=os.path.join(work, "prefix"))
    result = run(command, cwd=work, env=env)

    assert result.returncode == status
    if out is None:
        assert result.stdout == ""
    else:
        assert re.search(out, result.stdout), result.stdout
    if err is None:
        assert result.stderr == ""
    else:
        assert re.search(err, result.stderr), result.stderr
        assert len(result.stderr.splitlines()) <= 2, "one line, and the usage's hint"
    assert sorted(os.listdir(os.path.join(untouched, "sample"))) == ["mine.txt"]
    assert sorted(os.listdir(os.path.join(untouched))) == ["sample"]
    assert not os.path.lexists(os.path.join(work, "kit"))
    assert not os.path.lexists(os.path.join(work, "prefix"))


# ---- make-kit's signing key and --force --------------------------------------------


def openssl(folder, *arguments):
    subprocess.run(["openssl"] + list(arguments), cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def make_kit(product, out, installer, *options):
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    return run([MAKE_KIT, "--from", product, out, "--installer", installer] + list(options),
               env=env)


def test_signing_key_failures(programs):
    """A key that does not open, one of another certificate and one with a
    password: each refused in one line before anything is written."""
    programs.need("i686")
    work = work_folder(programs, "signing_key_failures")
    product = os.path.join(work, "product")
    kit.make_kit(product, None, omit={INSTALLER_ROW})
    for name in ("own", "other"):
        openssl(work, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                "-out", name + ".pem", "-days", "30", "-subj", "/CN=Zarquel Test " + name)
    openssl(work, "pkey", "-in", "own.key", "-out", "password.key", "-aes256",
            "-passout", "pass:secret")
    with open(os.path.join(work, "broken.key"), "w") as f:
        f.write("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n")
    cases = [
        ("broken.key", "own.pem",
         "make-kit: error: --sign-key broken.key does not open as a private key (PEM)"),
        ("other.key", "own.pem",
         "make-kit: error: --sign-key other.key does not match the certificate own.pem"),
        ("password.key", "own.pem",
         "make-kit: error: --sign-key password.key is protected by a password"),
        ("own.key", "broken.key",
         "make-kit: error: --sign-cert broken.key does not open as a certificate (PEM)"),
    ]
    failures = []
    for key, cert, line in cases:
        out = os.path.join(work, "kit-" + key)
        result = subprocess.run([MAKE_KIT, "--from", "product", out, "--installer",
                                 programs.i686, "--sign-cert", cert, "--sign-key", key],
                                cwd=work, env=dict(os.environ, SOURCE_DATE_EPOCH="1700000000"),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=300)
        machines.log(result.stderr)
        lines = result.stderr.splitlines()
        if (result.returncode != 1 or len(lines) != 1 or not lines[0].startswith(line) or
                result.stdout or os.path.lexists(out)):
            failures.append(f"{key} with {cert}: status {result.returncode}, {lines}")
    assert not failures


def test_force_replaces_a_kit(programs):
    """An existing kit is refused with a line naming --force, replaced with
    it; a folder that holds more than a kit is never emptied."""
    programs.need("i686")
    work = work_folder(programs, "force")
    product = os.path.join(work, "product")
    kit.make_kit(product, None, omit={INSTALLER_ROW})
    out = os.path.join(work, "kit")
    first = make_kit(product, out, programs.i686)
    assert first.returncode == 0, first.stderr
    assert "dated 2023-11-14T22:13:20Z" in first.stdout

    again = make_kit(product, out, programs.i686)
    assert again.returncode == 1
    assert "is not empty" in again.stderr and "--force" in again.stderr
    # The product changes; --force makes the kit again from it.
    with open(os.path.join(product, "Zarquel.TXT"), "w") as f:
        f.write("the second edition\n")
    forced = make_kit(product, out, programs.i686, "--force")
    assert forced.returncode == 0, forced.stderr
    with open(os.path.join(out, "Zarquel.TXT")) as f:
        assert f.read() == "the second edition\n"
    assert sorted(os.listdir(out)) == sorted(MANIFEST)

    with open(os.path.join(out, "notes.txt"), "w") as f:
        f.write("a user's notes\n")
    refused = make_kit(product, out, programs.i686, "--force")
    assert refused.returncode == 1
    assert "holds notes.txt, which is no file of a kit" in refused.stderr
    assert sorted(os.listdir(out)) == sorted(MANIFEST + ("notes.txt",))


# ---- run-sample's two kits ---------------------------------------------------------


def run_again_command(output):
    lines = output.splitlines()
    at = lines.index("Run it again (from any folder) with:")
    return lines[at + 1].strip()


def test_run_sample_kits_side_by_side(programs):
    """The sample run of the host build, then of the product: each in a kit of
    its own, the host kit's installer still the host program with its run
    bit, and its "Run it again" command still installing."""
    programs.need("host", "runner", "i686")
    work = work_folder(programs, "run_sample")
    host = subprocess.run([RUN_SAMPLE, "--work", work], input="\n", stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=600)
    machines.log(host.stdout)
    assert host.returncode == 0
    assert "== The installer ended with status 0." in host.stdout
    again = run_again_command(host.stdout)

    product = subprocess.run([RUN_SAMPLE, "--work", work, "--product", programs.i686],
                             input="\n", stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, timeout=600)
    machines.log(product.stdout)
    assert product.returncode == 0
    assert "== The installer ended with status 0." in product.stdout

    host_installer = os.path.join(work, "sample", "kit", "Install.EXE")
    with open(host_installer, "rb") as f:
        assert f.read(4) == b"\x7fELF"
    assert os.access(host_installer, os.X_OK)
    with open(os.path.join(work, "sample-product", "kit", "Install.EXE"), "rb") as f, \
            open(programs.i686, "rb") as i686:
        assert f.read() == i686.read()
    assert os.path.isdir(os.path.join(work, "sample", "prefix", "drive_c", "Zarquel"))

    shutil.rmtree(os.path.join(work, "sample", "prefix", "drive_c", "Zarquel"))
    rerun = subprocess.run(["bash", "-c", again], input="\n", stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=300)
    machines.log(rerun.stdout)
    assert rerun.returncode == 0
    assert len(os.listdir(os.path.join(work, "sample", "prefix", "drive_c", "Zarquel"))) == 35


def test_make_kit_keeps_the_run_bit(programs):
    programs.need("host")
    work = work_folder(programs, "run_bit")
    result = run([MAKE_KIT, "--installer", programs.host, os.path.join(work, "kit")])
    assert result.returncode == 0
    installer = os.path.join(work, "kit", "Install.EXE")
    assert os.access(installer, os.X_OK)
    started = run([installer], cwd=os.path.join(work, "kit"),
                  env=dict(os.environ, ZARQUEL_PREFIX=os.path.join(work, "prefix")))
    assert started.returncode == 0


# ---- A prefix that cannot be made --------------------------------------------------


@pytest.mark.parametrize("side, status", [("host", 1), ("runner", 2)])
def test_prefix_that_cannot_be_made(programs, side, status):
    """The one line that names the folder and a failure status, before the
    installer starts: it neither shows a window nor reads an answer."""
    programs.need("host", "runner", "i686")
    work = work_folder(programs, "prefix_" + side)
    kit.make_kit(os.path.join(work, "kit"), programs.host if side == "host" else programs.i686)
    name = "Install.EXE" if side == "host" else "Win32Run"
    command = ["./Install.EXE"] if side == "host" else [programs.runner, "./Install.EXE"]
    result = run(command, cwd=os.path.join(work, "kit"),
                 env=dict(os.environ, ZARQUEL_PREFIX=UNUSABLE_PREFIX), stdin=subprocess.PIPE)
    assert result.returncode == status
    assert result.stdout == ""
    assert result.stderr == (f"{name}: cannot create the folder {UNUSABLE_PREFIX}: "
                             "No such file or directory\n")
