// The prefix's settings, what a Windows machine keeps in its registry: the
// file `settings` in the prefix folder, UTF-8 lines of `Name=value`, blank
// lines and lines beginning with # aside. Two names are known:
//
//     WindowsDirectory=C:\WINNT
//     AnsiCodePage=932
//
// the machine's Windows directory, by default C:\WINDOWS, and its ANSI code
// page, by default 1252 (Windows-1252), which the Windows directory is then
// written in whichever line comes first. The file is the
// user's input: a file that is not a readable regular file of at most
// PrefixSettingsRoom bytes, an unknown name or a bad value leaves every
// setting at its default, and the problem is told with the file and line.
#pragma once

#include "platform/WinApiExtras.h"

#include <stddef.h>

enum {
    // The settings file's largest size, in bytes.
    PrefixSettingsRoom = 4096,
    // A Windows directory is a folder that Windows can create: fewer than 248
    // characters (MAX_PATH less room for an 8.3 name), its terminator here.
    WindowsDirectoryRoom = MAX_PATH - 12,
};

struct PrefixSettings {
    // The ANSI code page, one that the platform serves (UseAnsiCodePage).
    unsigned ansiCodePage;
    // ANSI, in that code page: "C:\" and at least one name, no final backslash.
    char windowsDirectory[WindowsDirectoryRoom];
    // The same as host names below drive_c (UTF-8, '/' between the names).
    char windowsFolder[WindowsDirectoryRoom * 3];
};

// The defaults: C:\WINDOWS, code page 1252.
void DefaultPrefixSettings(PrefixSettings &settings);

// The settings of the prefix folder `prefix`; no file is all the defaults.
// False when the file is bad: then `settings` holds the defaults and
// `problem` says what is wrong and where.
bool ReadPrefixSettings(const char *prefix, PrefixSettings &settings, char *problem, size_t room);

// Takes a Windows directory written in UTF-8 into `settings`, in the code
// page `settings` names; null, or what is wrong with it (then `settings` is
// unchanged).
const char *TakeWindowsDirectory(const char *value, PrefixSettings &settings);
