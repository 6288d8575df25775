// The installer's own texts, each written once: the default destination, the
// window captions and the message box texts. The dialog templates take theirs
// through the resource compiler's preprocessor, which is why they are macros;
// the test package reads this file for the texts it expects
// (tests/suite/product.py), so a text keeps to one "..." literal per line.
#pragma once

// The default entry of the destination field; the default destination is the
// entry with its final backslash.
#define DefaultDestEntry "C:\\Zarquel"

#define SetupCaption "Zarquel Software Installation"
#define ProgressCaption "Zarquel Software Installation Status"

#define NotInSetupFolderFormat "Zarquel software is not in Setup's folder:\n%s"
#define FolderExistsText "A folder with that name already exists.\nUse that folder?"
#define InvalidPathText "Invalid path to specified destination folder."
#define InvalidSpecText "Invalid specification for destination folder."
#define FileMissingFormat "File %s is missing!"
#define CopyFailedFormat "Failed to copy file %s!"
#define FilesMissingText                                                                           \
    "Installation of the Zarquel files has finished,\n"                                            \
    "but some files are missing!  Read MS Word file\n"                                             \
    "Zarquel.DOC or text file Zarquel.TXT to see list\n"                                           \
    "of expected files."
#define StartMenuFailedText                                                                        \
    "Installation of Zarquel onto the Start Menu failed!\n"                                        \
    "Read MS Word file Zarquel.DOC or text file Zarquel.TXT\n"                                     \
    "for instructions on installing manually."
#define FinishedText "Installation of the Zarquel software has finished.\n"

// The progress window's status while a file is copied: this, then its name.
#define CopyingStatus "  Copying "

// The main program: looked for beside the installer, and started by the first
// shortcut. The manifest copies it as "Zarquel32.EXE", which the file system
// takes for the same file.
#define MainProgramName "Zarquel32.exe"

// The two Start Menu shortcuts: the link file, the program it starts, its description.
#define ZarquelLinkName "Zarquel - Win32 Data Plotter.lnk"
#define ZarquelLinkDescription "Zarquel"
#define MirtanLinkName "Mirtan - Nonlinear Curve Fitter.lnk"
#define MirtanLinkProgram "Mirtan.exe"
#define MirtanLinkDescription "Mirtan"
