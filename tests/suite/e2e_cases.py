"""The end-to-end scenarios: what the user does, what must be seen, what must be on disk.

Each scenario is a function of a stage (e2e_stage.py: the scenario checks on
one side of sides.py, the scene set through `s.side`) declared with
@case("e2e"). It runs under Wine (the x86_64 Install.exe from the kit
D:\\DISK1\\, driven by the robot), then on the host build and on the product
through Win32Run, each answered with what the robot did, each run held to
the same checks, and the runs are compared (docs/differential.md).

Each scenario's description is its row of the table in docs/windows.md
(doctables.py): "User:", "Seen:" and "On disk:".
"""

import os
from collections import namedtuple

from suite.cases import case, prepare, spoil
from suite.checks import folder_snapshot, link_fields
from suite.product import (FILES_MISSING, FINISHED, INSTALLER_NAME, INVALID_PATH, INVALID_SPEC,
                           KIT_FOLDER, LINKS, MANIFEST, PROGRESS_CAPTION, SETUP_CAPTION,
                           START_MENU_FAILED, file_missing, folder_exists, not_in_setup_folder)

# A destination with letters of Windows-1252 beyond ASCII.
GROESSE_FOLDER = "C:\\Zarquel Gr\u00f6\u00dfe\\"


@case("e2e")
def main_program_missing(s):
    r"""User: nothing
    Seen: one ERROR box "Zarquel software is not in Setup's folder:\nD:\DISK1\", no window
    On disk: no C:\Zarquel, no shortcut"""
    prepare(s, omit=[0])
    run = s.run()
    s.expect_boxes(run, [not_in_setup_folder(KIT_FOLDER)])
    s.equal(run.windows, [], "windows shown")
    s.expect_absent("C:\\Zarquel\\")
    s.expect_no_links()


@case("e2e")
def cancel(s):
    r"""User: Cancel
    Seen: the dialog, no box
    On disk: nothing created"""
    prepare(s)
    run = s.run("press Cancel")
    s.expect_boxes(run, [])
    s.equal(run.windows, [SETUP_CAPTION], "windows shown")
    s.expect_absent("C:\\Zarquel\\")
    s.expect_no_links()


@case("e2e")
def clean_install(s):
    r"""User: OK
    Seen: the dialog, the progress window, one INFORMATION box
    On disk: C:\Zarquel\ with the 35 files byte-identical to the kit; exactly the two
    shortcuts, read by `lnkinfo`: target `C:\Zarquel\Zarquel32.exe` / `C:\Zarquel\Mirtan.exe`,
    working folder `C:\Zarquel\`, description Zarquel / Mirtan"""
    prepare(s)
    run = s.run("press OK")
    s.expect_boxes(run, [FINISHED])
    s.equal(run.windows, [SETUP_CAPTION, PROGRESS_CAPTION], "windows shown")
    s.expect_installed("C:\\Zarquel\\", range(35))
    s.expect_links("C:\\Zarquel\\")


@case("e2e")
def default_twice(s):
    r"""User: OK; after the files are spoilt: OK, Cancel on the question, OK, OK
    Seen: PROCEED? "A folder with that name already exists.\nUse that folder?" (question
    icon, OK and Cancel) twice, then INFORMATION
    On disk: every file replaced, identical to the kit again; both shortcuts"""
    prepare(s)
    s.run("press OK")
    s.expect_installed("C:\\Zarquel\\", range(35))
    spoil(s, "C:\\Zarquel\\")
    for link, _, _ in LINKS:
        os.remove(os.path.join(s.side.programs_folder(), link))
    # First declined, which keeps the dialog open, then accepted.
    run = s.run("press OK", "answer Cancel", "press OK", "answer OK")
    s.expect_boxes(run, [folder_exists("Cancel"), folder_exists("OK"), FINISHED])
    s.expect_installed("C:\\Zarquel\\", range(35))
    s.expect_links("C:\\Zarquel\\")


@case("e2e")
def read_only_kit_twice(s):
    r"""A kit on read-only media installed twice into the same folder: each copy
    loses the read-only attribute that it took from the kit, so the second run
    replaces every file, and the kit keeps its own.

    User: OK; after every copy is spoilt: OK, OK
    Seen: INFORMATION; then the question and INFORMATION
    On disk: both times the 35 files identical to the kit, each writable by its owner (the
    read-only attribute that the copy took from the kit cleared); the kit's files still
    read-only; both shortcuts"""
    prepare(s, read_only=True)
    run = s.run("press OK")
    s.expect_boxes(run, [FINISHED])
    s.expect_installed("C:\\Zarquel\\", range(35))
    s.expect_writable("C:\\Zarquel\\", range(35))
    spoil(s, "C:\\Zarquel\\")
    run = s.run("press OK", "answer OK")
    s.expect_boxes(run, [folder_exists("OK"), FINISHED])
    s.expect_installed("C:\\Zarquel\\", range(35))
    s.expect_writable("C:\\Zarquel\\", range(35))
    s.expect_links("C:\\Zarquel\\")
    s.expect_kit_read_only()


def install_from_spoilt_kit(s, boxes, omit=(), unreadable=()):
    """The default installation from a kit without the rows `omit` and with
    the rows `unreadable` not to be opened: the boxes, the other files, both
    shortcuts."""
    prepare(s, omit=omit, unreadable=unreadable)
    run = s.run("press OK")
    s.expect_boxes(run, boxes)
    s.expect_installed("C:\\Zarquel\\", [r for r in range(35)
                                         if r not in omit and r not in unreadable])
    s.expect_links("C:\\Zarquel\\")


@case("e2e")
def missing_rows_1_3_34(s):
    r"""User: OK
    Seen: ERROR "File Zarquel32.HLP is missing!" with status "  Copying Zarquel32.HLP",
    WARNING "File Zarquel.TXT is missing!" with its status, nothing for Summary.DIZ, the
    final WARNING
    On disk: the other 32 files; both shortcuts"""
    install_from_spoilt_kit(s, [file_missing(1), file_missing(3), FILES_MISSING],
                            omit=(1, 3, 34))


@case("e2e")
def missing_row_34(s):
    r"""User: OK
    Seen: only INFORMATION
    On disk: 34 files; both shortcuts"""
    install_from_spoilt_kit(s, [FINISHED], omit=(34,))


@case("e2e")
def unreadable_file(s):
    r"""User: OK
    Seen: WARNING "File ZarquelC32.DLL is missing!", the final WARNING
    On disk: 34 files; both shortcuts"""
    install_from_spoilt_kit(s, [file_missing(5), FILES_MISSING], unreadable=(5,))


@case("e2e")
def programs_folder_missing(s):
    r"""User: OK
    Seen: only the ERROR "Installation of Zarquel onto the Start Menu failed!..."
    On disk: 35 files; the Programs folder still absent"""
    prepare(s, programs=False)
    run = s.run("press OK")
    s.expect_boxes(run, [START_MENU_FAILED])
    s.expect_installed("C:\\Zarquel\\", range(35))
    s.check(not os.path.exists(s.side.programs_folder()), "the Programs folder was not created")


@case("e2e")
def mirtan_link_is_folder(s):
    r"""User: OK
    Seen: only the ERROR "Installation of Zarquel onto the Start Menu failed!..."
    On disk: 35 files; a folder of the user's named `Mirtan - Nonlinear Curve Fitter.lnk`
    still an empty folder; the Zarquel shortcut, read by `lnkinfo`: target
    `C:\Zarquel\Zarquel32.exe`, working folder `C:\Zarquel\`, description Zarquel"""
    prepare(s)
    taken = os.path.join(s.side.programs_folder(), LINKS[1][0])
    os.makedirs(taken)
    run = s.run("press OK")
    s.expect_boxes(run, [START_MENU_FAILED])
    s.expect_installed("C:\\Zarquel\\", range(35))
    s.check(os.path.isdir(taken) and not os.listdir(taken),
            f"{LINKS[1][0]} is still an empty folder")
    link, program, description = LINKS[0]
    s.equal(link_fields(os.path.join(s.side.programs_folder(), link)),
            ("C:\\Zarquel\\" + program, "C:\\Zarquel\\", description), f"{link}: fields")


@case("e2e")
def own_folder(s):
    r"""User: types `d:\disk1`, OK, OK
    Seen: the question, then INFORMATION
    On disk: the kit unchanged (names, sizes, times, contents); no C:\Zarquel; both shortcuts
    point to `d:\disk1\...` with working folder `d:\disk1\`"""
    prepare(s)
    before = folder_snapshot(s.side.kit)
    run = s.run("type d:\\disk1", "press OK", "answer OK")
    s.expect_boxes(run, [folder_exists("OK"), FINISHED])
    s.equal(folder_snapshot(s.side.kit), before, "the kit folder after installing into itself")
    s.expect_absent("C:\\Zarquel\\")
    s.expect_links("d:\\disk1\\")


def refused_entry(entry, box, created):
    """The scenario of an entry that the dialog refuses: typed, OK, the box
    (`box`, a function of the stage), Cancel. The field keeps the entry as
    typed; nothing is created, on drive C: no entry named `created` in any
    letter case (a folder that the entry would have begun), no C:\\Zarquel\\,
    no shortcut."""
    def scenario(s):
        prepare(s)
        run = s.run("type " + entry, "press OK", "press Cancel")
        s.expect_boxes(run, [box(s)])
        presses = [e for e in run.events if e["event"] == "press"]
        s.equal([p.get("field") for p in presses], [entry] * 2,
                "the entry as typed, when each button is pressed")
        if created:
            s.check(not any(n.lower() == created.lower()
                            for n in os.listdir(s.side.drive_folder("c"))),
                    f"nothing named {created!r} created on drive C")
        s.expect_absent("C:\\Zarquel\\")
        s.expect_no_links()
    return scenario


# The entries that the dialog refuses: name, entry, the box, the name on
# drive C that must not appear, and the description.
REFUSED_ENTRIES = (
    ("missing_parent", "C:\\No\\Such\\Place", lambda s: INVALID_PATH, "No",
     r"""User: types `C:\No\Such\Place`, OK, Cancel
     Seen: ERROR "Invalid path to specified destination folder."; the dialog stays with the
     entry as typed
     On disk: nothing created"""),
    ("leading_blank", " C:\\Zarquel", lambda s: INVALID_SPEC, " C:",
     r"""User: types ` C:\Zarquel`, OK, Cancel
     Seen: ERROR "Invalid specification for destination folder."; the dialog stays with the
     entry as typed
     On disk: nothing created"""),
    # Windows answers 3 for a folder on a drive that does not exist, Wine 2.
    ("missing_drive", "Q:\\Zarquel",
     lambda s: s.windows_or_wine(INVALID_PATH, INVALID_SPEC,
                                 "CreateDirectoryA on a missing drive gives 2"), None,
     r"""User: types `Q:\Zarquel`, OK, Cancel
     Seen: Windows and the host: ERROR "Invalid path to specified destination folder.";
     Wine: ERROR "Invalid specification for destination folder." (see Wine's ways); the
     dialog stays with the entry as typed
     On disk: nothing created"""),
)

for name, entry, box, created, doc in REFUSED_ENTRIES:
    scenario = refused_entry(entry, box, created)
    scenario.__name__ = name
    case("e2e", doc=doc)(scenario)


@case("e2e")
def windows_1252_folder(s):
    r"""User: types `C:\Zarquel Größe\`, OK
    Seen: one INFORMATION box
    On disk: the folder `Zarquel Größe` (UTF-8) with the 35 files; both shortcuts point into
    `C:\Zarquel Größe\`"""
    prepare(s)
    run = s.run("type " + GROESSE_FOLDER, "press OK")
    s.expect_boxes(run, [FINISHED])
    # Windows-1252 inside the installer, UTF-8 in the host's file names.
    name = GROESSE_FOLDER[3:-1]
    s.check(name.encode("utf-8") in os.listdir(os.fsencode(s.side.drive_folder("c"))),
            f"C:\\{name} is the UTF-8 name {name.encode('utf-8')!r} on disk")
    s.expect_installed(GROESSE_FOLDER, range(35))
    s.expect_links(GROESSE_FOLDER)




# ---- Destination forms -----------------------------------------------------------
#
# One table of destinations as people type them, each row a scenario of its
# own on every side: the machine's ANSI code page, the kit's folder and the
# name the installer is started by, the entry, then what must be seen and
# where the files and the shortcuts must be. In the multi-byte code pages many
# characters end in the byte 0x5C, the backslash: in 932 (Japanese) hyo 表
# 95 5C, so ソ 83 5C, no 能 94 5C; in 936 (Simplified Chinese) 運 DF 5C; in 950
# (Traditional Chinese) 功 A5 5C, 許 B3 5C. キット (83 4C ...) and ネット
# (83 6C ...) differ only in a trail byte that reads as 'L' or 'l' alone.

DestinationForm = namedtuple(
    "DestinationForm", "name code_page kit entry boxes installed started_as links working parent",
    defaults=(INSTALLER_NAME, None, None, None))
# installed: the folder with the 35 files (None: nothing copied); links: the
# folder the shortcuts' targets name, the shell link object having made it
# full (default `installed`); working: their working folder, stored as the
# installer gives it (default the entry with its final backslash); parent: a
# folder made before the run.

INSTALLED = [FINISHED]
LONG_FOLDER = "C:\\" + "d" * 256  # 259 characters

DESTINATION_FORMS = (
    DestinationForm("cp932_trail_5c", 932, "DISK1", "C:\\Zarquel\u8868", INSTALLED,
                    "C:\\Zarquel\u8868\\"),
    DestinationForm("cp932_trail_5c_backslash", 932, "DISK1", "C:\\Zarquel\u8868\\", INSTALLED,
                    "C:\\Zarquel\u8868\\"),
    DestinationForm("cp932_so", 932, "DISK1", "C:\\\u30bd", INSTALLED, "C:\\\u30bd\\"),
    DestinationForm("cp932_two_characters", 932, "DISK1", "C:\\\u6a5f\u80fd", INSTALLED,
                    "C:\\\u6a5f\u80fd\\"),
    DestinationForm("cp936_trail_5c", 936, "DISK1", "C:\\Zarquel\u904b", INSTALLED,
                    "C:\\Zarquel\u904b\\"),
    DestinationForm("cp936_trail_5c_backslash", 936, "DISK1", "C:\\Zarquel\u904b\\", INSTALLED,
                    "C:\\Zarquel\u904b\\"),
    DestinationForm("cp950_trail_5c", 950, "DISK1", "C:\\Zarquel\u529f", INSTALLED,
                    "C:\\Zarquel\u529f\\"),
    DestinationForm("cp950_trail_5c_backslash", 950, "DISK1", "C:\\\u8a31\\", INSTALLED,
                    "C:\\\u8a31\\"),
    # The kit in a folder whose name ends in a trail byte 0x5C.
    DestinationForm("cp932_kit_in_trail_5c_folder", 932, "Zarquel\u8868", "", INSTALLED,
                    "C:\\Zarquel\\"),
    DestinationForm("cp936_kit_in_trail_5c_folder", 936, "\u904b", "", INSTALLED,
                    "C:\\Zarquel\\"),
    # The installer started as ソフト.EXE, whose first byte after the folder's
    # backslash is a lead byte and whose second is 0x5C.
    DestinationForm("cp932_installer_renamed", 932, "DISK1", "", INSTALLED, "C:\\Zarquel\\",
                    "\u30bd\u30d5\u30c8.EXE"),
    # The kit in D:\キット\, the destination D:\ネット: another folder.
    DestinationForm("cp932_kitto_netto", 932, "\u30ad\u30c3\u30c8", "D:\\\u30cd\u30c3\u30c8",
                    INSTALLED, "D:\\\u30cd\u30c3\u30c8\\"),
    # The same folder in other ASCII letters is the kit's own: nothing is copied.
    DestinationForm("cp932_kitto_own_folder", 932, "K\u30ad\u30c3\u30c8", "d:\\k\u30ad\u30c3\u30c8",
                    [folder_exists("OK"), FINISHED], None, links="d:\\k\u30ad\u30c3\u30c8\\"),
    # Path forms in Windows-1252. Forward slashes and a drive-relative entry
    # (the current folder of drive C: is its root) name C:\Zarquel\.
    DestinationForm("forward_slashes", 1252, "DISK1", "C:/Zarquel/", INSTALLED, "C:\\Zarquel\\"),
    DestinationForm("drive_relative", 1252, "DISK1", "C:Zarquel", INSTALLED, "C:\\Zarquel\\"),
    # Trailing dots and blanks of a name are not part of it; the blanks at the
    # end of the entry are trimmed first.
    DestinationForm("trailing_dot", 1252, "DISK1", "C:\\Zarquel.", INSTALLED, "C:\\Zarquel\\"),
    DestinationForm("trailing_dots_and_blank", 1252, "DISK1", "C:\\Zarquel. .", INSTALLED,
                    "C:\\Zarquel. \\", links="C:\\Zarquel. \\"),
    # A device name as the last level, before the final backslash, is a folder
    # name; as an earlier level it is a device, not a folder.
    DestinationForm("device_name_last", 1252, "DISK1", "C:\\CON", INSTALLED, "C:\\CON\\"),
    DestinationForm("device_name_com1", 1252, "DISK1", "C:\\COM1", INSTALLED, "C:\\COM1\\"),
    DestinationForm("device_name_in_folder", 1252, "DISK1", "C:\\Zarquel\\NUL", INSTALLED,
                    "C:\\Zarquel\\NUL\\", parent="C:\\Zarquel\\"),
    DestinationForm("device_name_earlier", 1252, "DISK1", "C:\\NUL\\Zarquel", [INVALID_PATH], None),
    DestinationForm("device_name_lpt1_earlier", 1252, "DISK1", "C:\\LPT1\\Zarquel", [INVALID_PATH],
                    None),
    # 259, 260 and 261 characters: no room for the final backslash, and only
    # 259 characters are read.
    DestinationForm("length_259", 1252, "DISK1", LONG_FOLDER, [INVALID_SPEC], None),
    DestinationForm("length_260", 1252, "DISK1", LONG_FOLDER + "e", [INVALID_SPEC], None),
    DestinationForm("length_261", 1252, "DISK1", LONG_FOLDER + "ef", [INVALID_SPEC], None),
    # The prefix that turns off the parsing of a path: Windows NT takes it in
    # the ANSI operations too.
    DestinationForm("long_path_prefix", 1252, "DISK1", "\\\\?\\C:\\Zarquel", INSTALLED,
                    "C:\\Zarquel\\", links="\\\\?\\C:\\Zarquel\\"),
)

# Rows that a side does not yet play as Windows does, with the reason
# (docs/differential.md): played under Wine only.
EXPECTED_DIFFERENCES = {
    "long_path_prefix": "the same files and boxes, but the host's shortcuts name their targets "
                        "without the \\\\?\\ prefix (C:\\Zarquel\\Zarquel32.exe), Wine's with it",
}


def typed_folder(form):
    """The destination as the installer keeps it: the entry with its final
    backslash, or the default."""
    if not form.entry:
        return "C:\\Zarquel\\"
    return form.entry if form.entry.endswith("\\") else form.entry + "\\"


def destination_form(form):
    def play(s):
        s.side.set_code_page(form.code_page)
        s.side.make_kit(parts=(form.kit,), started_as=form.started_as)
        s.side.make_programs_folder()
        if form.parent:
            os.makedirs(s.side.host_path(form.parent))
        refused = form.boxes[0] in (INVALID_PATH, INVALID_SPEC)
        actions = (["type " + form.entry] if form.entry else []) + ["press OK"]
        if form.boxes[0] == folder_exists("OK"):
            actions.append("answer OK")
        if refused:
            actions.append("press Cancel")
        before = folder_snapshot(s.side.kit)
        run = s.run(*actions)
        s.expect_boxes(run, form.boxes)
        if form.installed:
            s.expect_installed(form.installed, range(35))
        else:
            s.equal(folder_snapshot(s.side.kit), before, "the kit folder after the run")
        if refused:
            s.expect_no_links()
        else:
            s.expect_links(form.links or form.installed, form.working or typed_folder(form))
        if form.installed != "C:\\Zarquel\\" and form.parent != "C:\\Zarquel\\":
            s.expect_absent("C:\\Zarquel\\")
    play.__name__ = form.name
    play.__doc__ = describe_form(form)
    return play


def describe_box(box):
    if box == FINISHED:
        return "INFORMATION"
    if box == folder_exists("OK"):
        return "the question"
    return f'{box.caption} "{box.text}"'


def describe_form(form):
    """The form's row in the scenario table (docs/windows.md)."""
    steps = []
    if form.kit != "DISK1":
        steps.append(f"the kit in `D:\\{form.kit}\\`")
    if form.started_as != INSTALLER_NAME:
        steps.append(f"the installer started as `{form.started_as}`")
    if len(form.entry) > 40:
        steps.append(f"types a folder of {len(form.entry)} characters (`{form.entry[:6]}...`)")
    elif form.entry:
        steps.append(f"types `{form.entry}`")
    steps.append("OK")
    if folder_exists("OK") in form.boxes:
        steps.append("OK")
    if form.boxes[0] in (INVALID_PATH, INVALID_SPEC):
        steps.append("Cancel")
    if form.installed:
        disk = (f"the 35 files in `{form.installed}`; both shortcuts point into "
                f"`{form.links or form.installed}`")
    elif form.links:
        disk = f"nothing copied (the kit's own folder); both shortcuts point into `{form.links}`"
    else:
        disk = "nothing copied, no shortcut"
    return (f"User: in code page {form.code_page}: {', '.join(steps)}\n"
            f"Seen: {', then '.join(describe_box(box) for box in form.boxes)}\n"
            f"On disk: {disk}")


for _form in DESTINATION_FORMS:
    if _form.name in EXPECTED_DIFFERENCES:
        case("e2e", sides=("wine",),
             differs=EXPECTED_DIFFERENCES[_form.name])(destination_form(_form))
    else:
        case("e2e")(destination_form(_form))
