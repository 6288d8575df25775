"""The distributor's kit, tools/make-kit --from (docs/shipping.md): the checks
of a product folder, the signed installer on every side, the ISO and ZIP
images read back, the same bytes from the same inputs, and the product built
alike in two build folders.

Each test works in WORK/shipping/NAME; the certificate authorities are made
there by openssl for the run and thrown away with it.
"""

import hashlib
import json
import os
import shutil
import stat
import subprocess
import time
import zipfile

import pefile
import pytest

from suite import e2e_cases, kit, machines
from suite.product import FINISHED, INSTALLER_NAME, INSTALLER_ROW, MANIFEST, folder_exists
from suite.test_e2e import play_on_every_side

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAKE_KIT = os.path.join(ROOT, "tools", "make-kit")
EPOCH = 1700000000
FILE_MODE, PROGRAM_MODE = 0o444, 0o555


# ---- Helpers ------------------------------------------------------------------------


def work_folder(programs, name):
    programs.need("work")
    return machines.fresh_folder(os.path.join(programs.work, "shipping", name))


def make_product(folder, omit=()):
    """A product folder: the sample kit's files without the installer."""
    kit.make_kit(folder, None, omit={INSTALLER_ROW} | {MANIFEST.index(n) for n in omit})
    return folder


def make_kit(product, out, installer, *options, epoch=EPOCH):
    """Runs tools/make-kit --from; returns its status and its messages."""
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = str(epoch)
    result = subprocess.run([MAKE_KIT, "--from", product, out, "--installer", installer] +
                            list(options), env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=300)
    machines.log(result.stdout + result.stderr)
    return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)


def make_authority(folder, name):
    """A throw-away CA and a code-signing certificate with its key, made by
    openssl: (CA certificate, signing certificate, signing key)."""
    os.makedirs(folder)
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    cert, key = os.path.join(folder, "signer.pem"), os.path.join(folder, "signer.key")
    request = os.path.join(folder, "signer.csr")
    extensions = os.path.join(folder, "signer.ext")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
            "-days", "30", "-subj", f"/CN={name} CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
            "-subj", f"/CN={name} Signer")
    with open(extensions, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
            "-out", cert, "-days", "30", "-extfile", extensions)
    return ca, cert, key


@pytest.fixture(scope="module")
def authority(request):
    work = request.config.option.work
    if not work:
        pytest.fail("needed: --work")
    folder = machines.fresh_folder(os.path.join(os.path.abspath(work), "shipping", "authority"))
    return make_authority(os.path.join(folder, "own"), "Zarquel Test")


def signed_installer(programs, name, installer, authority):
    """The kit's Install.EXE signed from `installer`, made by make-kit."""
    folder = work_folder(programs, name)
    result = make_kit(make_product(os.path.join(folder, "product")),
                      os.path.join(folder, "kit"), installer,
                      "--sign-cert", authority[1], "--sign-key", authority[2])
    assert result.returncode == 0, result.stderr
    return os.path.join(folder, "kit", INSTALLER_NAME)


def verify(path, ca):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-ignore-cdp", "-in", path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=120)


def xorriso(image, *commands, names="rockridge"):
    """xorriso's answer about `image`, read by its Rock Ridge, Joliet or
    plain ISO 9660 names: its result channel's lines."""
    reading = {"rockridge": "any", "joliet": "norock", "iso9660": "ecma119"}[names]
    result = subprocess.run(["xorriso", "-no_rc", "-read_fs", reading, "-indev", image] +
                            list(commands), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return result.stdout.splitlines()


def extract_iso(image, folder):
    """The image's files with their Rock Ridge modes, as a mounted CD gives them."""
    subprocess.run(["xorriso", "-no_rc", "-osirrox", "on", "-indev", image, "-extract", "/",
                    folder], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)


# ---- The file list --------------------------------------------------------------------


def test_file_list(programs):
    """Each build's file list lies beside its installer and is the table
    compiled into it: every name in the program, in the table's order."""
    programs.need("i686", "build", "host")
    for installer in (programs.i686, os.path.join(programs.build, "Install.exe"), programs.host):
        with open(os.path.join(os.path.dirname(installer), "FileManifest.json")) as f:
            table = json.load(f)
        assert table["rows"] == list(MANIFEST), installer
        assert (table["firstWarningRow"], table["silentRow"], table["installerRow"]) == \
            (3, 34, INSTALLER_ROW), installer
        program = read(installer)
        places = [program.find(b"\0" + name.encode() + b"\0") for name in table["rows"]]
        assert -1 not in places, f"{installer} lacks {table['rows'][places.index(-1)]}"
        assert places == sorted(places), f"{installer}: the names are not in the table's order"


# ---- The checks of a product folder --------------------------------------------------------


def rename(old, new):
    return lambda product, out: os.rename(os.path.join(product, old), os.path.join(product, new))


def add_copy(old, new):
    return lambda product, out: shutil.copyfile(os.path.join(product, old),
                                                os.path.join(product, new))


def omit(name):
    return lambda product, out: os.remove(os.path.join(product, name))


def make_folder(name):
    def prepare(product, out):
        os.remove(os.path.join(product, name))
        os.mkdir(os.path.join(product, name))
    return prepare


def stale_installer(product, out):
    with open(os.path.join(product, "INSTALL.EXE"), "wb") as f:
        f.write(b"MZ an old installer\r\n")


def occupied_output(product, out):
    os.makedirs(out)
    with open(os.path.join(out, "keep.txt"), "w") as f:
        f.write("the distributor's own file\n")


ALL = set(MANIFEST)
# (case, change to the product folder or the kit folder, exit status, findings as
# (level, words of the message), the kit's names (None: no kit), {kit name: product name}).
KIT_CASES = [
    ("main_program_missing", omit("Zarquel32.EXE"), 1,
     [("error", "Zarquel32.EXE is missing: the installer reports it as an ERROR (row 1")],
     None, {}),
    ("help_missing", omit("Zarquel32.HLP"), 1,
     [("error", "Zarquel32.HLP is missing: the installer reports it as an ERROR (row 2")],
     None, {}),
    ("mirtan_missing", omit("Mirtan.EXE"), 1,
     [("error", "Mirtan.EXE is missing: the installer reports it as an ERROR (row 3")],
     None, {}),
    ("main_program_not_a_file", make_folder("Zarquel32.EXE"), 1,
     [("error", "Zarquel32.EXE is not a file: the installer reports it as an ERROR (row 1")],
     None, {}),
    ("later_row_missing", omit("Zarquel.TXT"), 0,
     [("warning", "Zarquel.TXT is missing: the installer reports it with a WARNING")],
     ALL - {"Zarquel.TXT"}, {}),
    ("last_row_missing", omit("Summary.DIZ"), 0,
     [("warning", "Summary.DIZ is missing: the installer says nothing, and the product is "
       "installed without it (row 35")],
     ALL - {"Summary.DIZ"}, {}),
    ("case_only_difference", rename("Zarquel.DOC", "ZARQUEL.doc"), 0,
     [("warning", "ZARQUEL.doc differs from Zarquel.DOC only in letter case: the installer "
       "finds it, and the kit names it Zarquel.DOC")],
     ALL, {"Zarquel.DOC": "ZARQUEL.doc"}),
    ("case_clash", add_copy("Zarquel.TXT", "zarquel.txt"), 1,
     [("error", "Zarquel.TXT and zarquel.txt differ only in letter case: the installer's file "
       "system sees them as one file")],
     None, {}),
    ("extra_file", add_copy("Zarquel.TXT", "README.1ST"), 0,
     [("note", "README.1ST is not in the installer's file list: left out of the kit")],
     ALL, {}),
    ("product_installer", stale_installer, 0,
     [("note", "INSTALL.EXE of the product folder is left out: the kit's Install.EXE is the "
       "installer that was built")],
     ALL, {}),
    ("kit_folder_not_empty", occupied_output, 1,
     [("error", "is not empty: name a new folder for the kit")], None, {}),
]


@pytest.mark.parametrize("case, prepare, status, findings, names, renamed",
                         KIT_CASES, ids=[c[0] for c in KIT_CASES])
def test_kit_checks(programs, case, prepare, status, findings, names, renamed):
    """Each fault of a product folder found with its weight and a clear
    message; an error leaves no kit, the others a kit of exactly the files
    the installer copies, under its names, read-only, with the built installer."""
    programs.need("i686")
    folder = work_folder(programs, "checks-" + case)
    product = make_product(os.path.join(folder, "product"))
    out = os.path.join(folder, "kit")
    prepare(product, out)
    result = make_kit(product, out, programs.i686)
    assert result.returncode == status
    messages = [line for line in result.stderr.splitlines() if line.startswith("make-kit: ")]
    for level, words in findings:
        assert any(line.startswith(f"make-kit: {level}: ") and words in line
                   for line in messages), f"no {level} saying {words!r}"
    levels = [line.split(":")[1].strip() for line in messages
              if line.split(":")[1].strip() in ("error", "warning", "note")]
    assert sorted(levels) == sorted(level for level, _ in findings), messages
    if names is None:
        assert not os.path.exists(out) or os.listdir(out) == ["keep.txt"]
        return
    assert set(os.listdir(out)) == names | {INSTALLER_NAME}
    for name in names - {INSTALLER_NAME}:
        assert read(os.path.join(out, name)) == \
            read(os.path.join(product, renamed.get(name, name))), name
        assert mode(os.path.join(out, name)) == FILE_MODE, name
    assert read(os.path.join(out, INSTALLER_NAME)) == read(programs.i686)
    assert mode(os.path.join(out, INSTALLER_NAME)) == PROGRAM_MODE


# ---- The signature ----------------------------------------------------------------------


def test_signature(programs, authority):
    """The signed Install.EXE verifies against its CA and no other; beside
    the signature only the checksum and the certificate table's entry
    changed; unsigned, the kit's Install.EXE is the build's, byte for byte."""
    programs.need("i686", "build")
    folder = work_folder(programs, "signature")
    stranger = make_authority(os.path.join(folder, "stranger"), "Someone Else")
    for installer in (programs.i686, os.path.join(programs.build, "Install.exe")):
        signed = signed_installer(programs, "signature-" + os.path.basename(
            os.path.dirname(installer)), installer, authority)
        checked = verify(signed, authority[0])
        assert checked.returncode == 0 and "Signature verification: ok" in checked.stdout, \
            checked.stdout
        assert "Message digest algorithm  : SHA256" in checked.stdout, checked.stdout
        assert verify(signed, stranger[0]).returncode != 0, "verified against a stranger's CA"

        unsigned_bytes, signed_bytes = read(installer), read(signed)
        pe = pefile.PE(signed, fast_load=True)
        entry = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY[
            "IMAGE_DIRECTORY_ENTRY_SECURITY"]]
        # The entry is a file offset: the table starts after the built file, 8-byte aligned.
        assert entry.VirtualAddress == (len(unsigned_bytes) + 7) & ~7
        assert entry.VirtualAddress + entry.Size == len(signed_bytes)
        assert pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum()
        fields = [(pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum"), 4),
                  (entry.get_file_offset(), 8)]
        differing = [i for i in range(len(unsigned_bytes)) if unsigned_bytes[i] != signed_bytes[i]]
        assert all(any(at <= i < at + size for at, size in fields) for i in differing), \
            f"{installer}: bytes beyond the signature changed: {differing[:8]}"

    unsigned_folder = os.path.join(folder, "unsigned")
    result = make_kit(make_product(os.path.join(unsigned_folder, "product")),
                      os.path.join(unsigned_folder, "kit"), programs.i686)
    assert result.returncode == 0
    assert read(os.path.join(unsigned_folder, "kit", INSTALLER_NAME)) == read(programs.i686)


class Programs:
    """The programs of a test with some of them replaced."""

    def __init__(self, programs, **replaced):
        self.programs = programs
        self.replaced = replaced

    def __getattr__(self, name):
        return self.replaced[name] if name in self.replaced else getattr(self.programs, name)

    def need(self, *names):
        missing = [n for n in names if not getattr(self, n)]
        assert not missing, "needed: " + ", ".join(missing)


def test_signed_installs(programs, authority):
    """The clean installation by the signed installer: the signed x86_64
    Install.exe under Wine, the signed product through Win32Run, the host
    build (nothing to sign) beside them, compared."""
    programs.need("work", "build", "host", "runner", "i686")
    build = work_folder(programs, "signed-build")
    shutil.copyfile(signed_installer(programs, "signed-win64",
                                     os.path.join(programs.build, "Install.exe"), authority),
                    os.path.join(build, "Install.exe"))
    # The robot with its hook, which it loads from its own folder.
    for robot_file in ("Robot.exe", "RobotHook.dll"):
        os.symlink(os.path.join(programs.build, robot_file), os.path.join(build, robot_file))
    product = signed_installer(programs, "signed-i686", programs.i686, authority)
    play_on_every_side("signed_clean_install", e2e_cases.clean_install,
                       Programs(programs, build=build, i686=product))


# ---- The images ---------------------------------------------------------------------------


def test_images(programs):
    """The ISO read back by xorriso: its label, its Rock Ridge names and
    read-only modes, its Joliet names in the kit's case, its ISO 9660 names;
    the ZIP read back: names in the file list's order, one time, the modes;
    the SHA256SUMS checked by sha256sum."""
    programs.need("i686")
    folder = work_folder(programs, "images")
    product = make_product(os.path.join(folder, "product"))
    out = os.path.join(folder, "kit")
    iso, archive = os.path.join(folder, "Zarquel.iso"), os.path.join(folder, "Zarquel.zip")
    result = make_kit(product, out, programs.i686, "--iso", iso, "--zip", archive)
    assert result.returncode == 0

    assert "Volume Id    : ZARQUEL" in xorriso(iso, "-pvd_info")
    listing = [line.split() for line in xorriso(iso, "-lsl", "/") if line.startswith(("-", "d"))]
    modes = {line[-1].strip("'"): line[0] for line in listing}
    assert set(modes) == set(MANIFEST)
    assert modes == {name: "-r-xr-xr-x" if name == INSTALLER_NAME else "-r--r--r--"
                     for name in MANIFEST}
    assert {(line[2], line[3]) for line in listing} == {("0", "0")}
    joliet = {line.strip("'") for line in xorriso(iso, "-ls", "/", names="joliet")}
    assert joliet == set(MANIFEST)
    plain = {line.strip("'") for line in xorriso(iso, "-ls", "/", names="iso9660")}
    assert plain == {name.upper() for name in MANIFEST}
    extracted = os.path.join(folder, "extracted")
    extract_iso(iso, extracted)
    for name in MANIFEST:
        assert read(os.path.join(extracted, name)) == read(os.path.join(out, name)), name

    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
        assert [i.filename for i in infos] == list(MANIFEST)
        assert {i.date_time for i in infos} == {time.gmtime(EPOCH)[:6]}
        for info in infos:
            assert info.external_attr >> 16 == stat.S_IFREG | (
                PROGRAM_MODE if info.filename == INSTALLER_NAME else FILE_MODE)
            assert z.read(info) == read(os.path.join(out, info.filename))

    with open(os.path.join(folder, "SHA256SUMS")) as f:
        assert sorted(line.split()[1] for line in f) == ["Zarquel.iso", "Zarquel.zip"]
    checked = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=folder,
                             stdout=subprocess.PIPE, text=True)
    assert checked.returncode == 0, checked.stdout


def make_iso_kit(s):
    """The kit of the stage `s`: the ISO image's contents, extracted with
    their read-only modes, made by make-kit from the sample product with
    this side's installer."""
    side = s.side
    product = make_product(os.path.join(side.folder, "product"))
    image = os.path.join(side.folder, "Zarquel.iso")
    result = make_kit(product, os.path.join(side.folder, "kit"), side.installer,
                      "--iso", image)
    s.check(result.returncode == 0, "make-kit made the ISO")
    os.makedirs(side.media, exist_ok=True)
    extract_iso(image, side.kit)
    s.check(mode(os.path.join(side.kit, "Zarquel.TXT")) == FILE_MODE,
            "the kit's files are read-only")


def install_twice(s):
    """The default installation from the ISO's read-only files, then again
    into the same folder: the second replaces every file the first copied."""
    make_iso_kit(s)
    s.side.make_programs_folder()
    run = s.run("press OK")
    s.expect_boxes(run, [FINISHED])
    s.expect_installed("C:\\Zarquel\\", range(len(MANIFEST)))
    run = s.run("press OK", "answer OK")
    s.expect_boxes(run, [folder_exists("OK"), FINISHED])
    s.expect_installed("C:\\Zarquel\\", range(len(MANIFEST)))
    s.expect_links("C:\\Zarquel\\")


def test_iso_installs_twice(programs):
    """The ISO's contents install twice in a row on every side."""
    programs.need("work", "build", "host", "runner", "i686")
    play_on_every_side("iso_install_twice", install_twice, programs)


# ---- The same bytes -----------------------------------------------------------------------


def digest(path):
    return hashlib.sha256(read(path)).hexdigest()


def test_same_bytes(programs, authority):
    """Two runs from two copies of the product (other folders, other file
    times) give the same kit, signature, images and sums; the time is the
    commit's unless SOURCE_DATE_EPOCH says otherwise, and it counts."""
    programs.need("i686")
    folder = work_folder(programs, "same-bytes")
    outputs = {}
    for run, (epoch, file_time) in enumerate([(EPOCH, 1000000000), (EPOCH, 1500000000),
                                              (None, 1000000000), (EPOCH + 2, 1000000000)]):
        base = os.path.join(folder, f"run{run}")
        product = make_product(os.path.join(base, "product-" + "x" * run))
        for name in os.listdir(product):
            os.utime(os.path.join(product, name), (file_time, file_time))
        images = os.path.join(base, "images")
        os.makedirs(images)
        result = make_kit(product, os.path.join(base, "kit"), programs.i686,
                          "--sign-cert", authority[1], "--sign-key", authority[2],
                          "--iso", os.path.join(images, "Zarquel.iso"),
                          "--zip", os.path.join(images, "Zarquel.zip"), epoch=epoch)
        assert result.returncode == 0
        outputs[run] = {name: digest(os.path.join(images, name))
                        for name in ("Zarquel.iso", "Zarquel.zip", "SHA256SUMS")}
        outputs[run]["Install.EXE"] = digest(os.path.join(base, "kit", INSTALLER_NAME))
        outputs[run]["kit"] = sorted((n, digest(os.path.join(base, "kit", n)),
                                      os.stat(os.path.join(base, "kit", n)).st_mtime)
                                     for n in os.listdir(os.path.join(base, "kit")))
        if epoch is None:
            with zipfile.ZipFile(os.path.join(images, "Zarquel.zip")) as z:
                commit = int(subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"],
                                            stdout=subprocess.PIPE, text=True,
                                            check=True).stdout)
                assert z.infolist()[0].date_time == time.gmtime(commit - commit % 2)[:6]
    assert outputs[0] == outputs[1]
    for name in ("Zarquel.iso", "Zarquel.zip", "Install.EXE"):
        assert outputs[3][name] != outputs[0][name], f"{name} ignores SOURCE_DATE_EPOCH"


def test_reproducible_build(programs):
    """The product built with the win32 preset in another build folder is
    the same file, byte for byte."""
    programs.need("i686")
    folder = work_folder(programs, "another-win32-build-folder")
    for command in (["cmake", "--preset", "win32", "-B", folder],
                    ["cmake", "--build", folder, "--target", "Install"]):
        result = subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=600)
        assert result.returncode == 0, result.stdout[-3000:]
    assert read(os.path.join(folder, "Install.exe")) == read(programs.i686)
