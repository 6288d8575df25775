"""The fault cases: bad input and a hostile disk, on the host, on the product
through Win32Run and under Wine (docs/robustness.md).

Each case is a function of a stage (fault_stage.py: the fault checks on one
side of sides.py, the scene set through `s.side`) declared with
@case("faults"), for every side or those named.
"""

import os
import stat

from suite.cases import case
from suite.fault_stage import without_status
from suite.checks import digest
from suite.machines import give_to_user
from suite.product import (FILES_MISSING, FINISHED, INVALID_SPEC, LINKS, MANIFEST,
                           PROGRESS_CAPTION, SETUP_CAPTION, START_MENU_FAILED, copy_failed,
                           file_missing, folder_exists, not_in_setup_folder, row_boxes)

PAGE = 4096


def prepare(s, programs=True):
    s.side.make_kit()
    if programs:
        s.side.make_programs_folder()


@case("faults")
def disk_full(s):
    """The destination on a small file system that fills up part-way."""
    doc_size = 16 * PAGE
    s.side.make_kit(sizes=[(4, doc_size)])
    s.side.make_programs_folder()
    disk = s.side.mount_tmpfs("e", 18 * PAGE)
    dest = os.path.join(disk, "Zarquel")
    os.makedirs(dest)
    s.user_files(dest)
    free = os.statvfs(disk).f_bavail * os.statvfs(disk).f_frsize // PAGE
    # As Windows copies: a file that does not fit fails and takes no room.
    copied, failed, left = [], [], free
    for row, name in enumerate(MANIFEST):
        pages = -(-os.path.getsize(os.path.join(s.side.kit, name)) // PAGE)
        if pages <= left:
            copied.append(row)
            left -= pages
        else:
            failed.append(row)
    s.check(4 in failed and failed[-1] == 34 and 5 in copied and failed[1] > 5,
            f"the disk of {free} pages fills part-way: copied {copied}, failed {failed}")
    before = s.snapshot()
    result = s.run("type E:\\Zarquel", "press OK", "answer OK")
    if s.side.name != "wine":  # the host platform, for the host build and the runner alike
        s.expect_run(result, [folder_exists("OK")] + row_boxes(copy_failed, failed) +
                     [FILES_MISSING])
        s.expect_disk(before, "E:\\Zarquel\\", copied, links="E:\\Zarquel\\")
        return
    # Wine's CopyFile leaves what it wrote of a file that did not fit under
    # the file's name: the rest of the disk. Every later file fails too.
    folder = s.side.host_path("E:\\Zarquel\\")
    complete = [r for r in range(35) if os.path.isfile(os.path.join(folder, MANIFEST[r])) and
                digest(os.path.join(folder, MANIFEST[r])) ==
                digest(os.path.join(s.side.kit, MANIFEST[r]))]
    cut = [r for r in range(35) if r not in complete]
    s.equal(complete, [r for r in copied if r < failed[0]],
            "complete files: those before the first that did not fit")
    s.expect_run(result, [folder_exists("OK")] + row_boxes(copy_failed, cut) + [FILES_MISSING])
    s.expect_disk(before, "E:\\Zarquel\\", complete, links="E:\\Zarquel\\", partial=cut)
    left_behind = {MANIFEST[r]: os.path.getsize(os.path.join(folder, MANIFEST[r]))
                   for r in cut if os.path.exists(os.path.join(folder, MANIFEST[r]))}
    s.note(f"Wine left cut files under manifest names: {left_behind}")


@case("faults")
def read_only_target(s):
    """A read-only file of the same name already in the destination."""
    read_only_file_in_the_way(s, 3)


@case("faults")
def read_only_kit_over_read_only_file(s):
    """The same from a kit on read-only media: each copy made loses the
    read-only attribute, the user's file and the kit keep theirs."""
    read_only_file_in_the_way(s, 4, read_only_kit=True)


def read_only_file_in_the_way(s, row, read_only_kit=False):
    """A read-only file of the user's under the name of `row` in the
    destination: refused, reported and left as it was (the snapshot holds its
    content, mode and time, and the kit's); every other file copied, each
    writable by its owner."""
    s.side.make_kit(read_only=read_only_kit)
    s.side.make_programs_folder()
    dest = os.path.join(s.side.drive_folder("c"), "Zarquel")
    os.makedirs(dest)
    s.user_files(dest)
    own = os.path.join(dest, MANIFEST[row])
    with open(own, "wb") as f:
        f.write(f"the user's own {MANIFEST[row]}, kept read-only\r\n".encode("ascii"))
    give_to_user(dest)
    os.chmod(own, 0o444)
    before = s.snapshot()
    result = s.run("press OK", "answer OK")
    s.expect_run(result, [folder_exists("OK"), copy_failed(row), FILES_MISSING])
    copied = [r for r in range(35) if r != row]
    s.expect_disk(before, "C:\\Zarquel\\", copied, links="C:\\Zarquel\\")
    s.equal([MANIFEST[r] for r in copied
             if not os.stat(os.path.join(dest, MANIFEST[r])).st_mode & stat.S_IWUSR], [],
            "copies that their owner may not write")


@case("faults")
def destination_is_file(s):
    """The destination's name taken by a file."""
    prepare(s)
    with open(os.path.join(s.side.drive_folder("c"), "Zarquel"), "wb") as f:
        f.write(b"a file of the user's, not a folder\r\n")
    before = s.snapshot()
    result = s.run("press OK", "answer OK")
    s.expect_run(result, [folder_exists("OK")] + row_boxes(copy_failed, range(35)) +
                 [FILES_MISSING])
    s.expect_disk(before, None, links="C:\\Zarquel\\")


@case("faults")
def parent_not_writable(s):
    """A parent folder without write permission."""
    prepare(s)
    locked = os.path.join(s.side.drive_folder("c"), "Locked")
    os.makedirs(locked)
    s.user_files(locked)
    os.chmod(locked, 0o555)
    before = s.snapshot()
    result = s.run("type C:\\Locked\\Zarquel", "press OK", "answer OK", "press Cancel")
    s.expect_run(result, [INVALID_SPEC], [SETUP_CAPTION])
    s.expect_disk(before)


@case("faults")
def source_unreadable(s):
    """A kit file that cannot be opened (no read permission)."""
    prepare(s)
    os.chmod(os.path.join(s.side.kit, MANIFEST[5]), 0o000)
    install_past_missing(s, 5)


@case("faults")
def source_is_folder(s):
    """A kit name that is a folder."""
    prepare(s)
    path = os.path.join(s.side.kit, MANIFEST[1])
    os.remove(path)
    os.makedirs(path)
    with open(os.path.join(path, "inside.txt"), "wb") as f:
        f.write(b"not the help file\r\n")
    install_past_missing(s, 1)


def make_pipe(s, row):
    """Replaces the kit's file of `row` with a named pipe that nobody writes."""
    path = os.path.join(s.side.kit, MANIFEST[row])
    os.remove(path)
    os.mkfifo(path, 0o644)


# Wine itself waits on a named pipe: these run on our own platform's sides.
@case("faults", sides=("host", "runner"))
def main_program_is_pipe(s):
    """The kit's main program is a named pipe: the kit is refused at once."""
    prepare(s)
    make_pipe(s, 0)
    before = s.snapshot()
    result = s.run()
    s.expect_run(result, [not_in_setup_folder(s.side.kit_windows)], [])
    s.expect_disk(before)


@case("faults", sides=("host", "runner"))
def source_is_pipe(s):
    """A later kit file is a named pipe: it is reported missing, never waited on."""
    prepare(s)
    make_pipe(s, 5)
    install_past_missing(s, 5)


def install_past_missing(s, row):
    """The default installation from a kit whose `row` cannot be read: its
    box, the other 34 files and both shortcuts, nothing else changed."""
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [file_missing(row), FILES_MISSING])
    s.expect_disk(before, "C:\\Zarquel\\", [r for r in range(35) if r != row],
                  links="C:\\Zarquel\\")


@case("faults")
def programs_missing(s):
    """No Start Menu Programs folder."""
    prepare(s, programs=False)
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [START_MENU_FAILED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35))
    s.check(not os.path.exists(s.side.programs_folder()), "the Programs folder was not created")


@case("faults")
def programs_read_only(s):
    """A Programs folder without write permission."""
    prepare(s, programs=False)
    s.side.make_programs_folder(mode=0o555)
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [START_MENU_FAILED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35))


@case("faults")
def mirtan_link_taken(s):
    """Mirtan's shortcut name taken by a read-only file of the user's: Zarquel's
    shortcut is written, Mirtan's is not, and the user is told."""
    prepare(s)
    taken = os.path.join(s.side.programs_folder(), LINKS[1][0])
    with open(taken, "wb") as f:
        f.write(b"the user's own file, kept read-only\r\n")
    give_to_user(taken)
    os.chmod(taken, 0o444)
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [START_MENU_FAILED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35), links="C:\\Zarquel\\",
                  link_names=[LINKS[0][0]])


@case("faults")
def second_install(s):
    """A second installation over the first, with the user's files beside."""
    prepare(s)
    result = s.run("press OK")
    s.expect_run(result, [FINISHED])
    dest = s.side.host_path("C:\\Zarquel\\")
    s.user_files(dest)
    for name in MANIFEST:
        with open(os.path.join(dest, name), "wb") as f:
            f.write(b"left over from the first installation\r\n")
    give_to_user(dest)
    before = s.snapshot()
    result = s.run("press OK", "answer OK")
    s.expect_run(result, [folder_exists("OK"), FINISHED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35), links="C:\\Zarquel\\")


@case("faults")
def own_folder(s):
    """The installer's own folder, typed in other letter case."""
    prepare(s)
    s.user_files(s.side.kit)
    before = s.snapshot()
    result = s.run("type d:\\disk1", "press OK", "answer OK")
    s.expect_run(result, [folder_exists("OK"), FINISHED])
    s.expect_disk(before, links="d:\\disk1\\")


def deep_folder(s, length):
    """An existing folder C:\\aaa...\\bbb... whose path has `length` characters."""
    parts, used = [], 2  # "C:"
    while used < length:
        take = min(60, length - used - 1)
        if take <= 0:
            raise ValueError("no room for a name")
        parts.append(chr(ord("a") + len(parts)) * take)
        used += take + 1
    windows = "C:\\" + "\\".join(parts)
    os.makedirs(os.path.join(s.side.drive_folder("c"), *parts))
    give_to_user(s.side.drive_folder("c"))
    assert len(windows) == length
    return windows


@case("faults")
def long_entries(s):
    """Entries of 258, 259 and 260 characters, with and without a final backslash,
    each under an existing folder."""
    prepare(s)
    parent = deep_folder(s, 240)

    def entry(length, backslash, letter):
        leaf = letter * (length - len(parent) - 1 - (1 if backslash else 0))
        return parent + "\\" + leaf + ("\\" if backslash else "")

    # No room in the 260 bytes of the field for the final backslash (the field
    # reads 259 characters of a 260-character entry): refused before any
    # folder is made, on both sides. One run, one entry after the other.
    actions = []
    for length, backslash, letter in ((259, False, "p"), (260, False, "q"), (260, True, "r")):
        actions += ["type " + entry(length, backslash, letter), "press OK", "answer OK"]
    before = s.snapshot()
    result = s.run(*actions, "press Cancel")
    s.expect_run(result, [INVALID_SPEC] * 3, [SETUP_CAPTION])
    s.expect_disk(before)

    # Folders of 258 and 259 characters: Windows creates no folder of 248 or
    # more (room is kept for an 8.3 name), and neither does the host. Wine
    # does, and the installation goes on with a destination beside which no
    # manifest name fits: every copy and the first shortcut fail.
    for number, (length, backslash, letter) in enumerate(((258, False, "s"), (258, True, "t"),
                                                          (259, True, "u"))):
        typed = entry(length, backslash, letter)
        before = s.snapshot()
        if s.side.name != "wine":
            result = s.run("type " + typed, "press OK", "answer OK", "press Cancel")
            s.expect_run(result, [INVALID_SPEC], [SETUP_CAPTION])
            s.expect_disk(before)
            continue
        dest = typed if backslash else typed + "\\"
        if number == 0:
            result = s.run("type " + typed, "press OK")
            s.expect_run(result, row_boxes(copy_failed, range(35)) +
                         [FILES_MISSING, START_MENU_FAILED], [SETUP_CAPTION, PROGRESS_CAPTION])
        else:
            # The same course; the robot ends the installer at the first box.
            result = s.run("type " + typed, "press OK", "stop")
            s.equal(result.problems, [], f"run {s.side.runs}: the run itself")
            s.equal(result.windows, [SETUP_CAPTION, PROGRESS_CAPTION],
                    f"run {s.side.runs}: windows shown")
            s.equal([without_status(b) for b in result.boxes],
                    [without_status(copy_failed(0)._replace(answer=None))],
                    f"run {s.side.runs}: the first box, not answered")
        s.expect_disk(before, dest)
        s.note(f"Wine created the folder of {len(dest)} characters for the entry of {length}")


@case("faults")
def long_destination(s):
    """A destination of 247 characters: the manifest names longer than 12
    characters do not fit beside it in a path of 259, nor the first shortcut's target."""
    prepare(s)
    parent = deep_folder(s, 240)
    dest = parent + "\\" + "z" * 5 + "\\"
    assert len(dest) == 247
    too_long = [r for r, name in enumerate(MANIFEST) if len(dest) + len(name) > 259]
    before = s.snapshot()
    result = s.run("type " + dest, "press OK")
    s.expect_run(result, row_boxes(copy_failed, too_long) + [FILES_MISSING, START_MENU_FAILED])
    s.expect_disk(before, dest, [r for r in range(35) if r not in too_long], links=dest,
                  link_names=[LINKS[1][0]])


@case("faults", sides=("host", "runner"))
def long_windows_directory(s):
    """Windows directories of 206, 207 and 239 characters, set in the prefix's
    settings: Start Menu link paths at and beyond 260 UTF-16 units. Not under
    Wine: its Windows directory is always C:\\windows, and a stand-in for its
    GetWindowsDirectory would test the stand-in, not Wine."""
    prepare(s)
    for length, boxes, written in ((206, [START_MENU_FAILED], [LINKS[0][0]]),
                                   (207, [START_MENU_FAILED], []),
                                   (239, [START_MENU_FAILED], [])):
        windows = deep_folder(s, length)
        s.side.set_windows_directory(windows)
        s.side.make_programs_folder()
        dest = f"C:\\Z{length}\\"
        before = s.snapshot()
        result = s.run("type " + dest, "press OK")
        programs = windows + "\\Start Menu\\Programs\\"
        s.expect_run(result, boxes)
        s.equal(result.fields.get(102), programs, "the Programs folder shown in the dialog")
        s.expect_disk(before, dest, range(35), links=dest if written else None,
                      link_names=written)
        s.equal(sorted(os.listdir(s.side.programs_folder())), written,
                "files in the Programs folder")


ANSI_FOLDER = "Zarquel Gr\u00f6\u00dfe \u20ac\u00c6"  # Größe, the euro sign (0x80), Æ
ANSI_KIT = ("\u00dcbung \u20ac", "DISK1")           # Übung €


@case("faults")
def ansi_destination(s):
    """Windows-1252 letters in the destination."""
    prepare(s)
    dest = "C:\\" + ANSI_FOLDER + "\\"
    before = s.snapshot()
    result = s.run("type C:\\" + ANSI_FOLDER, "press OK")
    s.expect_run(result, [FINISHED])
    s.expect_disk(before, dest, range(35), links=dest)
    s.check(os.path.isdir(os.path.join(s.side.drive_folder("c"), ANSI_FOLDER)),
            f"the folder is named {ANSI_FOLDER!r} on the host (UTF-8)")


@case("faults", sides=("host", "runner"))
def double_byte_destination(s):
    """A destination whose last character ends in the byte 0x5C, the
    backslash, in the machine's ANSI code page (表 is 95 5C in 932, 運 DF 5C
    in 936, 功 A5 5C in 950), typed without the final backslash: the files go
    into that folder, not beside it. Wine's side of it, under a locale of
    that code page, is the destination-forms table's."""
    prepare(s)
    for code_page, folder in ((932, "Zarquel\u8868"), (936, "Zarquel\u904b"),
                              (950, "Zarquel\u529f")):
        s.side.set_code_page(code_page)
        dest = "C:\\" + folder + "\\"
        before = s.snapshot()
        result = s.run("type C:\\" + folder, "press OK")
        s.expect_run(result, [FINISHED])
        s.expect_disk(before, dest, range(35), links=dest)
        s.check(os.path.isdir(os.path.join(s.side.drive_folder("c"), folder)),
                f"code page {code_page}: the folder is named {folder!r} on the host (UTF-8)")


@case("faults")
def ansi_kit_path(s):
    """Windows-1252 letters in the kit's path."""
    s.side.make_kit(parts=ANSI_KIT)
    s.side.make_programs_folder()
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [FINISHED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35), links="C:\\Zarquel\\")


@case("faults")
def ansi_own_folder(s):
    """The kit's own folder with its Windows-1252 capital typed as a small
    letter: the installer folds only A to Z, so it copies onto the kit itself."""
    s.side.make_kit(parts=ANSI_KIT)
    s.side.make_programs_folder()
    s.user_files(s.side.kit)
    typed = "d:\\\u00fcbung \u20ac\\disk1"
    before = s.snapshot()
    result = s.run("type " + typed, "press OK", "answer OK")
    s.expect_run(result, [folder_exists("OK")] + row_boxes(copy_failed, range(35)) +
                 [FILES_MISSING])
    s.expect_disk(before, links=typed + "\\")
