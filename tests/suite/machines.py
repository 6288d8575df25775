"""The machines the installer runs on in the tests: a private X display, Wine
prefixes (one template made by wineboot, a copy per test), the host platform's
prefix, both with their drives mapped, and the ordinary user of the fault suite.
"""

import os
import pwd
import shutil
import subprocess
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SCREEN = "1024x768x24"
READY_MARK = "template-ready"
USER = "zqfault"

# Parts of a prefix that no test writes: shared with the template by hard
# links, which saves copying some 700 MB per test.
SHARED_FOLDERS = ("drive_c/windows/system32", "drive_c/windows/syswow64",
                  "drive_c/windows/winsxs", "drive_c/windows/globalization")


def log(text):
    print(text, flush=True)


class Display:
    """An Xvfb server on a display number that it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# ---- The ordinary user ------------------------------------------------------------


def ensure_user():
    try:
        pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", USER], check=True)
    return user_ids()


def user_ids():
    entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


def give_to_user(path, skip=()):
    """Makes the user own `path` and everything under it, except the folders
    in `skip` (relative paths) and files with other hard links."""
    uid, gid = user_ids()
    os.lchown(path, uid, gid)
    for folder, folders, files in os.walk(path):
        relative = os.path.relpath(folder, path)
        folders[:] = [f for f in folders
                      if not os.path.normpath(os.path.join(relative, f)).startswith(skip)]
        for name in folders + files:
            entry = os.path.join(folder, name)
            if os.lstat(entry).st_nlink == 1 or name in folders:
                os.lchown(entry, uid, gid)


def as_user(args, env):
    """The command that runs `args` as the user with exactly `env`."""
    pairs = [f"{k}={v}" for k, v in sorted(env.items())]
    return ["runuser", "-u", USER, "--", "env", "-i"] + pairs + list(args)


# ---- A prefix and its drives ---------------------------------------------------------


class Prefix:
    """A prefix folder whose dosdevices map drive letters to host folders, as
    Wine's and the host platform's prefixes both do (docs/host.md)."""

    def __init__(self, path):
        self.path = path

    def map_drive(self, letter, folder):
        link = os.path.join(self.path, "dosdevices", letter.lower() + ":")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.abspath(folder), link)

    def drive_folder(self, letter):
        return os.path.realpath(os.path.join(self.path, "dosdevices", letter.lower() + ":"))

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def host_path(self, windows):
        """The host path of a Windows path C:\\..., names found without regard to case."""
        path = self.drive_folder(windows[0])
        for part in [p for p in windows[2:].split("\\") if p]:
            names = {}
            if os.path.isdir(path):
                for n in sorted(os.listdir(path), reverse=True):
                    names[n.lower()] = n
            path = os.path.join(path, names.get(part.lower(), part))
        return path


class HostPrefix(Prefix):
    """The host platform's machine: a ZARQUEL_PREFIX folder. The installer
    sets it up on first use (C:\\WINDOWS\\Start Menu\\Programs included);
    `set_up` lays out the same beforehand without the Start Menu, which a
    test then makes when its machine has one."""

    def __init__(self, path):
        super().__init__(path)
        os.makedirs(os.path.join(path, "dosdevices"))

    def lay_out_for_user(self):
        """C:\\WINDOWS\\Start Menu without its Programs folder and drive C:
        alone, made before the first run: the fault cases make the Programs
        folder when a case has one, and give the prefix to the user."""
        os.makedirs(self.drive_c("WINDOWS", "Start Menu"))
        os.symlink("../drive_c", os.path.join(self.path, "dosdevices", "c:"))

    def set_up(self):
        os.makedirs(self.drive_c("WINDOWS"), exist_ok=True)
        self.map_drive("c", self.drive_c())
        self.map_drive("z", "/")


# ---- Wine ------------------------------------------------------------------------


def windows_program(build, name):
    """A program of a Windows build: each lands at the top of its build folder
    (build/win64/Install.exe, build/win64/Robot.exe, ...)."""
    return os.path.join(build, name)


# Wine takes the ANSI code page of its programs from the host's character
# locale (LC_CTYPE): C.UTF-8 gives 1252; a Japanese locale 932, Simplified
# Chinese 936, Traditional Chinese 950. Its language, the button texts of a
# message box among them, comes from LC_MESSAGES, set to US English (C would
# leave it to LC_CTYPE): an English Windows whose language for non-Unicode
# programs is Japanese or Chinese. Those locales are made from Debian's
# locale sources (package locales) with localedef into a folder of their
# own, named by LOCPATH.
CODE_PAGE_LOCALES = {1252: "C.UTF-8", 932: "ja_JP.UTF-8", 936: "zh_CN.UTF-8", 950: "zh_TW.UTF-8"}
MESSAGES_LOCALE = "en_US.UTF-8"


def make_locale(folder, name):
    """The locale `name` (language_TERRITORY.UTF-8) in `folder`, made when missing."""
    target = os.path.join(folder, name)
    if os.path.isdir(target):
        return
    os.makedirs(folder, exist_ok=True)
    os.chmod(folder, 0o755)
    # Made aside and renamed: tests that run at once never see half a locale.
    making = f"{target}.{os.getpid()}"
    subprocess.run(["localedef", "-i", name.split(".")[0], "-f", "UTF-8", making], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        os.rename(making, target)
    except OSError:
        shutil.rmtree(making, ignore_errors=True)
        if not os.path.isdir(target):
            raise


def wine_environment(prefix, display, code_page=1252, locales=None):
    """What Wine needs, and no more: the prefix, the display, quiet, UTF-8, and
    for another ANSI code page than 1252 the locales that give it, made in
    the folder `locales`."""
    env = {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
           "DISPLAY": display, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    if code_page != 1252:
        for name in (CODE_PAGE_LOCALES[code_page], MESSAGES_LOCALE):
            make_locale(locales, name)
        # LC_ALL empty is no setting: each category follows its own variable.
        env.update(LC_ALL="", LC_CTYPE=CODE_PAGE_LOCALES[code_page],
                   LC_MESSAGES=MESSAGES_LOCALE, LOCPATH=locales)
    return env


def end_wine(env, wrap=None, timeout=20):
    """Ends every process of the prefix's Wine and waits for its server to go;
    `wrap` runs the server's commands as the prefix's owner."""
    def server(argument):
        command = wrap([WINESERVER, argument], env) if wrap else [WINESERVER, argument]
        subprocess.run(command, env=None if wrap else env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout)
    server("-k")
    try:
        server("-w")
    except subprocess.TimeoutExpired:
        server("-k9")


def make_template(path):
    """A fresh Wine prefix made by wineboot, shut down and marked as ready.
    When it cannot be made, what each step said is shown."""
    if os.path.lexists(path):
        shutil.rmtree(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    display = Display()
    env = dict(os.environ, **wine_environment(path, display.name))
    env.pop("WINEARCH", None)
    said = []

    def step(args, timeout):
        try:
            result = subprocess.run(args, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=timeout)
        except subprocess.TimeoutExpired as error:
            said.append(f"{' '.join(args)}: stopped after {timeout} s\n"
                        f"{(error.output or b'').decode(errors='replace')}")
            raise
        said.append(f"{' '.join(args)}: status {result.returncode}\n"
                    f"{result.stdout.decode(errors='replace')}")
        return result.returncode

    try:
        started = time.monotonic()
        booted = step([WINE, "wineboot", "-i"], 300)
        # There is no window manager on the private display: Wine draws the
        # captions and frames itself, as Windows does.
        unmanaged = step([WINE, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                          "/d", "N", "/f"], 120)
        step([WINESERVER, "-w"], 120)
        if booted != 0 or unmanaged != 0 or not os.path.isdir(os.path.join(path, "drive_c",
                                                                           "windows")):
            raise RuntimeError("wineboot failed")
        log(f"template prefix made in {time.monotonic() - started:.1f} s: {path}")
    except Exception:
        log("".join(said))
        raise
    finally:
        end_wine(env)
        display.close()
    with open(os.path.join(path, READY_MARK), "w") as f:
        f.write("made by wineboot\n")


# Wine's own fonts as Debian's fonts-wine installs them: Marlett, with which
# Wine draws the caption buttons (without it the close box is the letter
# "r"), MS Sans Serif, Tahoma, System ... A new prefix does not find them
# there, and falls back to whatever the host has.
WINE_FONTS = "/usr/share/wine/fonts"


def install_wine_fonts(prefix):
    """Puts Wine's own fonts into the prefix's Fonts folder, where Wine finds them."""
    fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
    if not os.path.isdir(WINE_FONTS) or not os.path.isdir(fonts):
        return False
    for name in os.listdir(WINE_FONTS):
        shutil.copyfile(os.path.join(WINE_FONTS, name), os.path.join(fonts, name))
    return True


def clone_prefix(template, destination):
    """A private copy of the template prefix; its system files are hard links."""
    if not os.path.exists(os.path.join(template, READY_MARK)):
        raise RuntimeError(f"no template prefix in {template}: run the e2e.prefix test first")
    if os.path.lexists(destination):
        shutil.rmtree(destination)

    def copy(source, target):
        relative = os.path.relpath(source, template)
        if relative.startswith(SHARED_FOLDERS):
            os.link(source, target)
        else:
            shutil.copy2(source, target)

    shutil.copytree(template, destination, symlinks=True, copy_function=copy,
                    ignore=shutil.ignore_patterns(READY_MARK, "wineserver"))


class WineMachine(Prefix):
    """A copy of the template prefix with a private display, its programs run
    as root or, with `user`, as the ordinary user with nothing but Wine's
    environment."""

    def __init__(self, template, folder, user=False):
        super().__init__(os.path.join(folder, "prefix"))
        self.folder = folder
        self.user = user
        self.template = template
        clone_prefix(template, self.path)
        self.display = Display()
        self.set_code_page(1252)

    def set_code_page(self, code_page):
        """Runs the programs from now on in a locale whose ANSI code page is
        `code_page`; its locale is made beside the template."""
        self.env = wine_environment(self.path, self.display.name, code_page,
                                    os.path.join(os.path.dirname(self.template), "locales"))
        if self.user:
            self.env.update(HOME=self.folder, USER=USER, LOGNAME=USER, PATH="/usr/bin:/bin")
        else:
            self.env = dict(os.environ, **self.env)
            self.env.pop("WINEARCH", None)

    def start(self, program, args, log_path):
        command = [WINE, program] + list(args)
        with open(log_path, "ab") as out:
            if self.user:
                return subprocess.Popen(as_user(command, self.env), stdout=out,
                                        stderr=subprocess.STDOUT, start_new_session=True)
            return subprocess.Popen(command, env=self.env, stdout=out,
                                    stderr=subprocess.STDOUT, start_new_session=True)

    def end_wine(self):
        end_wine(self.env, as_user if self.user else None)

    def close(self):
        try:
            self.end_wine()
        finally:
            self.display.close()


def windows_path(unix_path):
    """The path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


# ---- Small file systems ------------------------------------------------------------


def mount_tmpfs(point, size):
    """A small file system of `size` bytes at `point`, owned by the user."""
    os.makedirs(point)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", point],
                   check=True)
    uid, gid = user_ids()
    os.chown(point, uid, gid)


def unmount(point):
    subprocess.run(["umount", point], check=False)
    if os.path.ismount(point):
        subprocess.run(["umount", "-l", point], check=False)


def unmount_under(folder):
    with open("/proc/mounts") as f:
        points = [line.split()[1] for line in f]
    for point in sorted(points, reverse=True):
        point = point.replace("\\040", " ")
        if point.startswith(folder + "/"):
            subprocess.run(["umount", "-l", point], check=False)


def fresh_folder(folder):
    """An empty folder at `folder`, whatever a previous run left there."""
    if os.path.lexists(folder):
        unmount_under(folder)
        subprocess.run(["rm", "-rf", folder], check=True)
    os.makedirs(folder)
    return folder
