#include "platform/host/HostPrefix.h"

#include "platform/declarations/Codepage.h"
#include "platform/host/HostSystemCalls.h"
#include "platform/host/PrefixSettings.h"

#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

char Prefix[HostPathRoom];
bool PrefixChosen = false;
const char *ChosenFolder = nullptr;
char ChosenFolderText[HostPathRoom];
PrefixSettings Settings;
bool PrefixMade = false;

// The name under which a prefix's drive_c is built before it takes its name.
#define SetUpDrive "drive_c.setting-up"

bool Compose(char *out, size_t room, const char *first, const char *second)
{
    int length = snprintf(out, room, "%s%s", first, second);
    if (length < 0 || static_cast<size_t>(length) >= room) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// Under the name the running program was started by, as a command-line tool
// names itself: "Install.EXE: cannot ..." from the host installer,
// "Win32Run: cannot ..." from the runner, whose prefix it is.
void Warn(const char *what, const char *path)
{
    fprintf(stderr, "%s: cannot %s %s: %s\n", program_invocation_short_name, what, path,
            strerror(errno));
}

bool MakeFolder(const char *path)
{
    if (HostSystem.mkdir(path, 0777) == 0 || errno == EEXIST)
        return true;
    Warn("create the folder", path);
    return false;
}

// Creates every missing folder of an absolute path, as mkdir -p does.
bool MakeFolders(const char *path)
{
    char partial[HostPathRoom];
    if (!Compose(partial, sizeof partial, path, ""))
        return false;
    for (char *slash = strchr(partial + 1, '/'); slash; slash = strchr(slash + 1, '/')) {
        *slash = '\0';
        bool made = MakeFolder(partial);
        *slash = '/';
        if (!made)
            return false;
    }
    return MakeFolder(partial);
}

void MakeDriveLink(const char *target, const char *link)
{
    struct stat status;
    if (HostSystem.lstat(link, &status) == 0)
        return; // the user's own mapping stays
    if (HostSystem.symlink(target, link) != 0)
        Warn("create the drive link", link);
}

// Whether a fresh prefix is to be made without drive Z:, the host's root:
// ZARQUEL_NO_HOST_DRIVE set to anything but empty or 0.
bool WithoutHostDrive()
{
    const char *setting = getenv("ZARQUEL_NO_HOST_DRIVE");
    return setting != nullptr && setting[0] != '\0' && strcmp(setting, "0") != 0;
}

// Whether a folder holds no entry: a missing or unreadable folder counts as
// empty.
bool FolderEmpty(const char *path)
{
    bool empty = true;
    ForEachEntry(path, [&](const char *) { return empty = false; });
    return empty;
}

// Makes the drive folder and Start Menu under the prefix's folder `drive`
// (drive_c itself, or the folder that becomes it), dosdevices and its c: and
// z: links. Every step leaves what exists as it is, so a set-up cut short
// anywhere is finished by doing it again.
bool MakePrefixParts(const char *prefix, const char *drive)
{
    char path[HostPathRoom];
    int length = snprintf(path, sizeof path, "%s/%s/%s/Start Menu/Programs", prefix, drive,
                          Settings.windowsFolder);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path || !MakeFolders(path) ||
        !Compose(path, sizeof path, prefix, "/dosdevices") || !MakeFolder(path))
        return false;
    if (Compose(path, sizeof path, prefix, "/dosdevices/c:"))
        MakeDriveLink("../drive_c", path);
    if (!WithoutHostDrive() && Compose(path, sizeof path, prefix, "/dosdevices/z:"))
        MakeDriveLink("/", path);
    return true;
}

// A fresh prefix looks like a fresh Windows: its Windows directory (by
// default C:\WINDOWS) with its Start Menu, drive C: on drive_c and Z: on the
// host's root (unless made without it). A prefix is set up once: a drive
// removed later, Z: among them, stays removed. False when its folders cannot
// be made.
//
// drive_c appears last, by a rename of the folder built under another name
// (SetUpDrive), so a prefix that has it is whole: a run killed anywhere before
// leaves no drive_c, and the next run does the whole set-up again, keeping
// what the killed one made. A drive_c beside a missing or empty dosdevices is
// a set-up that never finished as well (or a user's own drive_c): it gets
// what it lacks, and nothing in it is removed or replaced.
bool SetUpPrefix(const char *prefix)
{
    char drive[HostPathRoom], dosdevices[HostPathRoom];
    if (!Compose(drive, sizeof drive, prefix, "/drive_c") ||
        !Compose(dosdevices, sizeof dosdevices, prefix, "/dosdevices"))
        return false;
    struct stat status;
    if (HostSystem.lstat(drive, &status) == 0) {
        return !FolderEmpty(dosdevices) || MakePrefixParts(prefix, "drive_c");
    }
    char building[HostPathRoom];
    if (!Compose(building, sizeof building, prefix, "/" SetUpDrive) ||
        !MakePrefixParts(prefix, SetUpDrive))
        return false;
    // Another run that set up the same prefix meanwhile has finished it.
    if (HostSystem.lstat(drive, &status) == 0)
        return true;
    if (HostSystem.rename(building, drive) != 0 && HostSystem.lstat(drive, &status) != 0) {
        Warn("create the folder", drive);
        return false;
    }
    return true;
}

// The prefix folder named by the choice or the environment, made absolute.
void ChoosePrefix()
{
    Prefix[0] = '\0';
    PrefixMade = false;
    DefaultPrefixSettings(Settings);
    UseAnsiCodePage(Settings.ansiCodePage);
    const char *named = ChosenFolder ? ChosenFolder : getenv("ZARQUEL_PREFIX");
    char home[HostPathRoom];
    if (!named || !*named) {
        const char *homeFolder = getenv("HOME");
        if (!homeFolder || !*homeFolder) {
            const struct passwd *user = getpwuid(getuid());
            homeFolder = user ? user->pw_dir : nullptr;
        }
        if (!homeFolder || !Compose(home, sizeof home, homeFolder, "/.zarquel"))
            return;
        named = home;
    }
    if (named[0] == '/') {
        Compose(Prefix, sizeof Prefix, named, "");
    } else {
        char current[HostPathRoom];
        if (!HostSystem.getcwd(current, sizeof current))
            return;
        size_t length = strlen(current);
        if (length + 1 < sizeof current && current[length - 1] != '/')
            strcat(current, "/");
        Compose(Prefix, sizeof Prefix, current, named);
    }
    // No trailing slash, so that "/dosdevices" can be appended.
    size_t length = strlen(Prefix);
    while (length > 1 && Prefix[length - 1] == '/')
        Prefix[--length] = '\0';
    if (!Prefix[0])
        return;
    char problem[HostPathRoom + 200];
    if (!ReadPrefixSettings(Prefix, Settings, problem, sizeof problem))
        fprintf(stderr, "%s; the settings are ignored: the Windows directory is %s\n", problem,
                Settings.windowsDirectory);
    UseAnsiCodePage(Settings.ansiCodePage);
    PrefixMade = SetUpPrefix(Prefix);
}

} // namespace

const char *PrefixFolder()
{
    if (!PrefixChosen) {
        ChoosePrefix();
        PrefixChosen = true;
    }
    return Prefix;
}

bool PrefixReady()
{
    if (!PrefixFolder()[0]) {
        fprintf(stderr, "%s: no folder for the prefix: set ZARQUEL_PREFIX or HOME\n",
                program_invocation_short_name);
        return false;
    }
    return PrefixMade;
}

const char *PrefixWindowsDirectory()
{
    PrefixFolder();
    return Settings.windowsDirectory;
}

void UsePrefix(const char *hostFolder)
{
    // Windows-1252 until the new prefix's settings are read.
    UseAnsiCodePage(1252);
    ChosenFolder = nullptr;
    if (hostFolder && Compose(ChosenFolderText, sizeof ChosenFolderText, hostFolder, ""))
        ChosenFolder = ChosenFolderText;
    PrefixChosen = false;
}

namespace
{

// The host path of the link that a drive letter may have: "d:" (attempt 0) or
// "D:" (attempt 1). False without a prefix, a letter or the room for it.
bool DriveLinkName(char letter, int attempt, char *out, size_t room)
{
    const char *prefix = PrefixFolder();
    char lower = static_cast<char>(letter | 0x20);
    if (!prefix[0] || lower < 'a' || lower > 'z')
        return false;
    char name = attempt == 0 ? lower : static_cast<char>(lower - 0x20);
    int length = snprintf(out, room, "%s/dosdevices/%c:", prefix, name);
    return length >= 0 && static_cast<size_t>(length) < room;
}

} // namespace

bool DriveLink(char letter, char *out, size_t room)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        if (!DriveLinkName(letter, attempt, out, room))
            return false;
        struct stat status;
        if (HostSystem.lstat(out, &status) == 0)
            return true;
    }
    return false;
}

bool DriveFolder(char letter, char *out, size_t room, struct stat &status)
{
    // One look-up in the common case: the link is there and leads to a folder.
    // Otherwise a link of that name that leads nowhere is still the drive's.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (!DriveLinkName(letter, attempt, out, room))
            return false;
        if (HostSystem.stat(out, &status) == 0)
            return S_ISDIR(status.st_mode);
        struct stat link;
        if (HostSystem.lstat(out, &link) == 0)
            return false;
    }
    return false;
}
