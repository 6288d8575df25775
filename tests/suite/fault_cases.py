"""The fault cases: bad input and a hostile disk, on the host, on the product
through Win32Run and under Wine (docs/robustness.md).

Each case is a function of a stage (fault_stage.py: the fault checks on one
side of sides.py, the scene set through `s.side`) declared with
@case("faults"), for every side or those named.

Each case's description is its row of the table in docs/robustness.md
(doctables.py): a summary (the table's first column; "Case:" instead, once
for each row of a case described in more than one) and "Input:", "Host
sees:", "Host disk:", and, where Wine departs from the host, "Wine sees:" and
"Wine disk:"; a case not run under Wine says why in "Not under Wine:".
"""

import os
import re
import stat

from suite.cases import case, prepare, spoil
from suite.fault_stage import without_status
from suite.checks import digest
from suite.machines import give_to_user
from suite.product import (FILES_MISSING, FINISHED, INVALID_SPEC, LINKS, MANIFEST,
                           PROGRESS_CAPTION, SETUP_CAPTION, START_MENU_FAILED, copy_failed,
                           file_missing, folder_exists, not_in_setup_folder, row_boxes)

PAGE = 4096


@case("faults")
def disk_full(s):
    r"""Disk fills up part-way.

    Input: Destination `E:\Zarquel`, an existing folder with the user's 4 files on an 18-page
    (72 KiB) tmpfs, so 14 pages are free; `Zarquel.DOC` (row 4) is 64 KiB
    Host sees: "A folder with that name already exists.\nUse that folder?" (OK); WARNING
    "Failed to copy file Zarquel.DOC!"; WARNING "Failed to copy file X!" for rows 15 to 33
    (`Linear.ZQL` ... `Install.EXE`), each when its turn comes; the final WARNING "...some
    files are missing!..."; no Start Menu error
    Host disk: Rows 0–3 and 5–14 identical to the kit; no file at all under the names that
    failed (the copy goes to a temporary name, removed when the disk is full); the user's
    files unchanged; both shortcuts
    Wine sees: The question; "Failed to copy file Zarquel.DOC!" and then for **every** later
    row 5–33; the final WARNING
    Wine disk: Rows 0–3 identical to the kit; `Zarquel.DOC` a **cut copy** of 40 960 bytes
    (all the free room) and every later manifest name an **empty file**; the user's files
    unchanged; both shortcuts. *Wine differs from Windows*: Wine 8's `CopyFile` keeps what it
    wrote of a failed copy, so the cut `Zarquel.DOC` fills the disk and every later copy
    fails; Windows deletes the destination of a failed copy (as ReactOS's `CopyFileEx` does),
    so there, as on the host, the later files fit"""
    doc_size = 16 * PAGE
    prepare(s, sizes=[(4, doc_size)])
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
    r"""Read-only file in the way.

    Input: `C:\Zarquel` exists with the user's files and the user's own `Zarquel.TXT`, mode
    444
    Host sees: The question (OK); WARNING "Failed to copy file Zarquel.TXT!"; the final
    WARNING
    Host disk: The read-only `Zarquel.TXT` unchanged (content, mode, time); the other 34
    files copied; the user's files unchanged; both shortcuts"""
    read_only_file_in_the_way(s, 3)


@case("faults")
def read_only_kit_over_read_only_file(s):
    r"""Read-only kit, read-only file in the way.

    Input: Every kit file mode 444 (555 the installer), as on a CD; `C:\Zarquel` exists with
    the user's files and the user's own `Zarquel.DOC`, mode 444
    Host sees: The question (OK); WARNING "Failed to copy file Zarquel.DOC!"; the final
    WARNING
    Host disk: The user's `Zarquel.DOC` unchanged (content, mode, time); the other 34 files
    copied, each writable by its owner (only the copies lose the read-only attribute); the
    kit unchanged, still read-only; the user's files unchanged; both shortcuts"""
    read_only_file_in_the_way(s, 4, read_only_kit=True)


def read_only_file_in_the_way(s, row, read_only_kit=False):
    """A read-only file of the user's under the name of `row` in the
    destination: refused, reported and left as it was (the snapshot holds its
    content, mode and time, and the kit's); every other file copied, each
    writable by its owner."""
    prepare(s, read_only=read_only_kit)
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
    r"""Destination name taken by a file.

    Input: `C:\Zarquel` is a file
    Host sees: The question (OK) (a file and a folder are not told apart); "Failed to copy
    file X!" for rows 0–33 (ERROR for rows 0–2, WARNING after); the final WARNING
    Host disk: The file `C:\Zarquel` unchanged; nothing else but both shortcuts, pointing to
    `C:\Zarquel\Zarquel32.exe` and `...\Mirtan.exe`"""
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
    r"""Parent folder without write permission.

    Input: Entry `C:\Locked\Zarquel`; `C:\Locked` mode 555
    Host sees: ERROR "Invalid specification for destination folder." (access denied is
    neither 183 nor 3); the dialog stays; Cancel
    Host disk: Nothing changed"""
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
    r"""Source file that cannot be opened.

    Input: The kit's `ZarquelC32.DLL` mode 000
    Host sees: WARNING "File ZarquelC32.DLL is missing!"; the final WARNING
    Host disk: 34 files and both shortcuts; the kit unchanged"""
    prepare(s)
    os.chmod(os.path.join(s.side.kit, MANIFEST[5]), 0o000)
    install_past_missing(s, 5)


@case("faults")
def source_is_folder(s):
    r"""Source name that is a folder.

    Input: The kit's `Zarquel32.HLP` is a folder
    Host sees: ERROR "File Zarquel32.HLP is missing!" (row 1); the final WARNING
    Host disk: 34 files and both shortcuts"""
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
    r"""Main program that is a named pipe: the kit is refused at once.

    Input: The kit's `Zarquel32.EXE` is a FIFO (`mkfifo`) that nobody writes
    Host sees: ERROR "Zarquel software is not in Setup's folder:\nD:\DISK1\" at once, no
    window: the presence probe refuses anything but a regular file (`ERROR_ACCESS_DENIED`)
    without opening it to wait
    Host disk: Nothing changed
    Not under Wine: Wine waits on the pipe"""
    prepare(s)
    make_pipe(s, 0)
    before = s.snapshot()
    result = s.run()
    s.expect_run(result, [not_in_setup_folder(s.side.kit_windows)], [])
    s.expect_disk(before)


@case("faults", sides=("host", "runner"))
def source_is_pipe(s):
    r"""Source name that is a named pipe: reported missing, never waited on.

    Input: The kit's `ZarquelC32.DLL` (row 5) is a FIFO
    Host sees: WARNING "File ZarquelC32.DLL is missing!"; the final WARNING
    Host disk: 34 files and both shortcuts; the pipe unchanged
    Not under Wine: Wine waits on the pipe"""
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
    r"""Programs folder missing.

    Input: No `Start Menu\Programs`
    Host sees: Only ERROR "Installation of Zarquel onto the Start Menu failed!..."
    Host disk: 35 files; the Programs folder still absent"""
    prepare(s, programs=False)
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [START_MENU_FAILED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35))
    s.check(not os.path.exists(s.side.programs_folder()), "the Programs folder was not created")


@case("faults")
def programs_read_only(s):
    r"""Programs folder read-only.

    Input: `Start Menu\Programs` mode 555 (on Windows: no right to create files there; the
    read-only *attribute* of a Windows folder stops nothing)
    Host sees: Only the Start Menu ERROR
    Host disk: 35 files; the Programs folder still empty"""
    prepare(s, programs=False)
    s.side.make_programs_folder(mode=0o555)
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [START_MENU_FAILED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35))


@case("faults")
def mirtan_link_taken(s):
    r"""Mirtan's shortcut name taken.

    Input: A read-only file of the user's named `Mirtan - Nonlinear Curve Fitter.lnk` in the
    Programs folder
    Host sees: Only the Start Menu ERROR (no INFORMATION box: Mirtan has no Start Menu entry)
    Host disk: 35 files; the Zarquel shortcut; the user's file unchanged (content, mode,
    time)"""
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
    r"""Second installation over the first.

    Input: After a first installation, every installed file overwritten with other bytes and
    the user's files put beside them; OK, OK
    Host sees: The question (OK); INFORMATION "Installation of the Zarquel software has
    finished."
    Host disk: Every manifest file replaced, identical to the kit; the user's files
    unchanged; both shortcuts"""
    prepare(s)
    result = s.run("press OK")
    s.expect_run(result, [FINISHED])
    dest = s.side.host_path("C:\\Zarquel\\")
    s.user_files(dest)
    spoil(s, "C:\\Zarquel\\")
    give_to_user(dest)
    before = s.snapshot()
    result = s.run("press OK", "answer OK")
    s.expect_run(result, [folder_exists("OK"), FINISHED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35), links="C:\\Zarquel\\")


@case("faults")
def own_folder(s):
    r"""The installer's own folder, typed in other letter case.

    Input: Entry `d:\disk1` (the kit folder `D:\DISK1\`, other letter case), with a file of
    the user's in it
    Host sees: The question (OK); INFORMATION
    Host disk: Every kit file byte-identical, with its mode and time; the user's file
    unchanged; both shortcuts point to `d:\disk1\Zarquel32.exe` / `...\Mirtan.exe`"""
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
    r"""Entries of 258, 259 and 260 characters, with and without a final backslash,
    each under an existing folder.

    Case: Entries of 259 and 260 characters
    Input: Under an existing folder of 240 characters: 259 without a final backslash, 260
    without, 260 with (typed one after the other in one run)
    Host sees: ERROR "Invalid specification for destination folder." three times (the field
    holds 259 characters; no room for the final backslash); Cancel
    Host disk: Nothing changed

    Case: Entries of 258 and 259 characters that fit the field
    Input: 258 without a final backslash (a folder of 259 characters), 258 with, 259 with;
    each in a run of its own
    Host sees: ERROR "Invalid specification for destination folder." each time: no folder of
    248 characters or more is created (`ERROR_FILENAME_EXCED_RANGE`, room kept for an 8.3
    name), as on Windows
    Host disk: Nothing changed
    Wine sees: The progress window, "Failed to copy file X!" for rows 0–33, the final WARNING
    and the Start Menu ERROR (no manifest name fits beside a folder of 258 characters in
    259; the first shortcut's target neither)
    Wine disk: The folder created, nothing in it, no shortcut. *Wine differs from Windows*:
    Wine's `CreateDirectory` makes folders of 248 characters and more, which Windows
    refuses"""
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
    r"""A destination of 247 characters.

    Input: An entry ending in a backslash, 247 characters
    Host sees: ERROR "Failed to copy file X!" for `Zarquel32.EXE`, `Zarquel32.HLP`, WARNING
    for `ZarquelC32.DLL`, `ZarquelC32.LIB` (the names of 13 and 14 characters, whose paths
    would have 260 or more); the final WARNING; the Start Menu ERROR (the first target would
    have 260)
    Host disk: The 31 other files; only the Mirtan shortcut (target of 257 characters)"""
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
    r"""Windows directory of 206, 207 and 239 characters.

    Input: The prefix's setting `WindowsDirectory` (its file `settings`, `docs/host.md`)
    names a folder of that length on C:, made with its `Start Menu\Programs`
    Host sees: 206: only the Start Menu ERROR (the first link path has 259 characters, 260
    UTF-16 units with its zero, and is written; Mirtan's, 262, is not). 207: only the Start
    Menu ERROR (a link path of 260 characters does not convert into 260 units). 239: the
    dialog shows the Programs folder of 260 characters; only the Start Menu ERROR
    Host disk: 35 files each time; 206: only the Zarquel shortcut; 207 and 239: no shortcut
    Not under Wine: Wine's Windows directory is always `C:\windows` (no setting of its prefix
    changes what `GetWindowsDirectory` gives), so under Wine no link path comes near 260
    units; a stand-in for Wine's `GetWindowsDirectory` in the installer (a hook in its
    process) would test the stand-in, not Wine"""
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
    r"""Windows-1252 letters in the destination.

    Input: Entry `C:\Zarquel Größe €Æ` (€ is byte 0x80)
    Host sees: INFORMATION
    Host disk: The folder `Zarquel Größe €Æ` (UTF-8 on the Linux disk) with 35 files;
    shortcuts whose target `lnkinfo` reads, as Windows-1252, as `C:\Zarquel Größe
    €Æ\Zarquel32.exe`"""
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
    """A double-byte character ending in 0x5C last in the destination.

    Input: The prefix's setting `AnsiCodePage` 932, 936 and 950 in turn (`docs/host.md`);
    entry `C:\Zarquel表` (95 5C in 932), `C:\Zarquel運` (DF 5C in 936), `C:\Zarquel功`
    (A5 5C in 950), without the final backslash
    Host sees: INFORMATION each time
    Host disk: The folder `Zarquel表` (UTF-8 on the Linux disk), and so on, with 35 files;
    shortcuts whose target `lnkinfo` reads as `C:\Zarquel表\Zarquel32.exe`; nothing in `C:\`
    Not under Wine: Wine under a locale of that code page plays it in the destination-forms
    table (`docs/windows.md`)"""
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
    r"""Windows-1252 letters in the kit's path.

    Input: The kit in `D:\Übung €\DISK1\`
    Host sees: INFORMATION
    Host disk: `C:\Zarquel\` with 35 files identical to the kit's; both shortcuts"""
    prepare(s, parts=ANSI_KIT)
    before = s.snapshot()
    result = s.run("press OK")
    s.expect_run(result, [FINISHED])
    s.expect_disk(before, "C:\\Zarquel\\", range(35), links="C:\\Zarquel\\")


@case("faults")
def ansi_own_folder(s):
    r"""The kit's folder with a non-ASCII letter in other case.

    Input: Kit in `D:\Übung €\DISK1\`; entry `d:\übung €\disk1`
    Host sees: The question (OK); "Failed to copy file X!" for rows 0–33; the final WARNING.
    The installer folds only A–Z, so it takes this for another folder and copies every file
    onto itself; the file system refuses each copy (`ERROR_SHARING_VIOLATION`)
    Host disk: Every kit file byte-identical; the user's file unchanged; both shortcuts to
    `d:\übung €\disk1\...`"""
    prepare(s, parts=ANSI_KIT)
    s.user_files(s.side.kit)
    typed = "d:\\\u00fcbung \u20ac\\disk1"
    before = s.snapshot()
    result = s.run("type " + typed, "press OK", "answer OK")
    s.expect_run(result, [folder_exists("OK")] + row_boxes(copy_failed, range(35)) +
                 [FILES_MISSING])
    s.expect_disk(before, links=typed + "\\")


def relay_text(text):
    """A Windows-1252 text as the relay trace quotes it."""
    shown = ""
    for byte in text.encode("cp1252"):
        if byte in b'"\\':
            shown += "\\" + chr(byte)
        elif 0x20 <= byte < 0x7F:
            shown += chr(byte)
        else:
            shown += f"\\x{byte:02x}"
    return '"' + shown + '"'


@case("faults", sides=("runner",))
def relay_trace(s):
    """The runner's call trace of an installation.

    Input: `WIN32RUN_RELAY` names a file (runner only); entry `C:\Zarquel Größe €Æ`
    Host sees: INFORMATION; the trace holds printable ASCII lines only: `CreateDirectoryA`
    with the destination inside the dialog procedure's `WM_COMMAND`, `CopyFileA` for row 1,
    both `IShellLinkA::SetPath` with their targets, `SendMessageA` with `WM_CLOSE`, and last
    `msvcrt.dll!exit(status=0) did not return`
    Host disk: 35 files; both shortcuts
    Not under Wine: the call trace is the runner's own; Wine's counterpart is its relay
    channel (`WINEDEBUG=+relay`)"""
    prepare(s)
    relay = os.path.join(s.side.folder, "run.relay")
    s.side.environment["WIN32RUN_RELAY"] = relay
    dest = "C:\\" + ANSI_FOLDER + "\\"
    result = s.run("type " + dest[:-1], "press OK")
    s.expect_run(result, [FINISHED])
    with open(relay, "rb") as f:
        data = f.read()
    s.check(all(0x20 <= b < 0x7F or b == 0x0A for b in data),
            "the relay trace holds printable ASCII lines only")
    lines = [line.strip() for line in data.decode("ascii", errors="replace").splitlines()]
    row0 = MANIFEST[0]
    expected = [
        f"KERNEL32.dll!CreateDirectoryA(path={relay_text(dest)}, security attributes=NULL) = 1 "
        "(last error 0)",
        f"KERNEL32.dll!CopyFileA(source={relay_text(s.side.kit_windows + row0)}, "
        f"target={relay_text(dest + row0)}, failIfExists=0) = 1 (last error 0)",
        "msvcrt.dll!exit(status=0) did not return",
    ]
    for line in expected:
        s.check(line in lines, f"the relay trace has the line {line}")
    set_path = [line for line in lines if line.startswith("IShellLinkA::SetPath(")]
    s.equal([line.split(", ", 1)[1] for line in set_path],
            [f"path={relay_text(dest + link_target)}) = 0 (last error 0)"
             for _, link_target, _ in LINKS], "the relay trace's IShellLinkA::SetPath lines")
    s.check(lines[-1] == expected[-1], "the relay trace ends with the process's end")
    # The folder is made while the dialog procedure handles OK: its line lies
    # between the call back's opening line and its closing one.
    ok = ('the dialog procedure at 0x[0-9a-f]{8} \\(dialog "SetupBox"\\), called with WM_COMMAND '
          '\\(0x0111\\), its arguments \\(0x[0-9a-f]{8}, 0x00000111, 0x00000001, 0x[0-9a-f]{8}\\),')
    opened = [i for i, line in enumerate(lines) if re.fullmatch(ok + r" \.\.\.", line)]
    closed = [i for i, line in enumerate(lines) if re.fullmatch(ok + " returned 1", line)]
    made = [i for i, line in enumerate(lines) if line == expected[0]]
    close = (r"USER32\.dll!SendMessageA\(window=0x[0-9a-f]{8}, message=WM_CLOSE \(0x0010\), "
             r"wParam=0x00000000, lParam=0x00000000\) = 0 \(last error 0\)")
    s.check(any(re.fullmatch(close, line) for line in lines),
            "the relay trace has the progress window closed by WM_CLOSE")
    s.check(len(opened) == len(closed) == len(made) == 1 and opened[0] < made[0] < closed[0],
            f"CreateDirectoryA within the dialog procedure's WM_COMMAND: lines {opened}, "
            f"{made}, {closed}")
