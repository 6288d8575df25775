"""What the installer is, as the tests expect it: its file list, its windows,
its message boxes and its shortcuts."""

import importlib.util
import os
import re
from collections import namedtuple

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEXTS_HEADER = "ui/resources/ProductTexts.h"
# A C string literal, its escapes kept.
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}


def installer_texts(root=ROOT):
    """The installer's texts by name, from the one header the product compiles
    them from: each `#define Name "..."`, its adjacent literals joined."""
    with open(os.path.join(root, TEXTS_HEADER), encoding="ascii") as f:
        source = f.read().replace("\\\n", " ")
    texts = {}
    for name, body in re.findall(r"^#define\s+(\w+)\s+(.*)$", source, re.M):
        literals = re.findall(LITERAL, body)
        if not literals or re.sub(LITERAL, "", body).strip():
            raise ValueError(f"{TEXTS_HEADER}: {name} is not a plain text")

        def unescape(match):
            if match.group(1) not in ESCAPES:
                raise ValueError(f"{TEXTS_HEADER}: {name} has an escape the tests do not read")
            return ESCAPES[match.group(1)]
        texts[name] = "".join(re.sub(r"\\(.)", unescape, literal[1:-1]) for literal in literals)
    return texts


TEXTS = installer_texts()


def installer_table():
    """The installer's file list as the build takes it from its one table
    (installer/FileManifest.cpp, read by tools/shipping/filelist.py)."""
    module_spec = importlib.util.spec_from_file_location(
        "filelist", os.path.join(ROOT, "tools", "shipping", "filelist.py"))
    filelist = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(filelist)
    return filelist.from_source(ROOT)


# The installer's file list, in its order: row number = index.
MANIFEST = tuple(installer_table()["rows"])
INSTALLER_ROW = 33
INSTALLER_NAME = MANIFEST[INSTALLER_ROW]

KIT_FOLDER = "D:\\DISK1\\"
# What GetWindowsDirectoryA gives: a Wine prefix has C:\windows, the host's
# prefix C:\WINDOWS, as Windows 9x had.
WINE_WINDOWS_FOLDER = "C:\\windows"
HOST_WINDOWS_FOLDER = "C:\\WINDOWS"

SETUP_CAPTION = TEXTS["SetupCaption"]
PROGRESS_CAPTION = TEXTS["ProgressCaption"]
SETUP_TEMPLATE = "SETUPBOX"
# (link file, program, description) of the two Start Menu shortcuts.
LINKS = ((TEXTS["ZarquelLinkName"], TEXTS["MainProgramName"], TEXTS["ZarquelLinkDescription"]),
         (TEXTS["MirtanLinkName"], TEXTS["MirtanLinkProgram"], TEXTS["MirtanLinkDescription"]))
LINK_NAMES = tuple(link for link, _, _ in LINKS)

# The destination dialog as its template lays it out, in dialog units:
# (id, class, text shown after opening, x, y, width, height).
PROGRAMS_FOLDER_FIELD = 102
SETUP_SIZE = (186, 90)
SETUP_CONTROLS = (
    (0, "Static", "The Zarquel files will be installed in the following folder:", 4, 6, 178, 10),
    (101, "Edit", TEXTS["DefaultDestEntry"] + "\\", 4, 18, 178, 12),
    (0, "Static", "Start Menu shortcuts will be installed in the following folder:", 4, 40, 178,
     10),
    (PROGRAMS_FOLDER_FIELD, "Static", "<programs folder>", 4, 52, 178, 8),
    (1, "Button", "OK", 38, 70, 50, 14),
    (2, "Button", "Cancel", 96, 70, 50, 14),
)
PROGRESS_SIZE = (160, 10)
PROGRESS_CONTROLS = ((201, "Static", None, 4, 1, 172, 10),)
STATUS_CONTROL = 201
DESTINATION_FIELD = 101

# The message box icons by style and the buttons by the identifier pressed.
ICONS = {0x10: "error", 0x20: "question", 0x30: "warning", 0x40: "information"}
ANSWERS = {1: "OK", 2: "Cancel", 3: "Abort", 4: "Retry", 5: "Ignore", 6: "Yes", 7: "No",
           10: "Try Again", 11: "Continue"}

# A message box as every side reports it; `status` is the progress window's
# status text while the box is shown.
Box = namedtuple("Box", "caption text icon buttons answer status", defaults=(None,))

FINISHED = Box("INFORMATION", TEXTS["FinishedText"], "information", ["OK"], "OK")
FILES_MISSING = Box("WARNING", TEXTS["FilesMissingText"], "warning", ["OK"], "OK")
START_MENU_FAILED = Box("ERROR", TEXTS["StartMenuFailedText"], "error", ["OK"], "OK")
INVALID_PATH = Box("ERROR", TEXTS["InvalidPathText"], "error", ["OK"], "OK")
INVALID_SPEC = Box("ERROR", TEXTS["InvalidSpecText"], "error", ["OK"], "OK")


def not_in_setup_folder(kit_folder):
    return Box("ERROR", TEXTS["NotInSetupFolderFormat"] % kit_folder, "error", ["OK"], "OK")


def folder_exists(answer):
    return Box("PROCEED?", TEXTS["FolderExistsText"], "question", ["OK", "Cancel"], answer)


def row_box(text, row):
    """A file's box: an error for the first three rows, a warning after; shown
    while the progress window names the file."""
    name = MANIFEST[row]
    caption, icon = ("ERROR", "error") if row < 3 else ("WARNING", "warning")
    return Box(caption, text % name, icon, ["OK"], "OK", TEXTS["CopyingStatus"] + name)


def file_missing(row):
    return row_box(TEXTS["FileMissingFormat"], row)


def copy_failed(row):
    return row_box(TEXTS["CopyFailedFormat"], row)


def row_boxes(box, rows):
    """The per-row boxes of `rows`: row 34 is never reported."""
    return [box(r) for r in rows if r <= 33]
