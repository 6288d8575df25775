#include "installer/InstallerState.h"

#include "installer/PathText.h"

#include <string.h>

InstallerStateRecord InstallerState;

void DeriveSetupFolder(HINSTANCE instance)
{
    char *folder = InstallerState.SetupFolder;
    GetModuleFileNameA(instance, folder, PathRoom);
    // Whatever the call left, the text ends within the field.
    folder[PathRoom - 1] = '\0';

    // Keep everything up to the last backslash or colon, characters of the
    // ANSI code page (a trail byte 0x5C is part of a name); the rest is zeroed.
    size_t length = strlen(folder);
    size_t folderLength = FolderPartLength(folder);
    memset(folder + folderLength, 0, length - folderLength);
}

void DeriveProgramsFolder()
{
    char *folder = InstallerState.ProgramsFolder;
    // The narrower limit keeps room for the 21 characters appended below.
    GetWindowsDirectoryA(folder, 240);
    folder[239] = '\0';
    ComposeText(InstallerState.ProgramsFolder, folder, "\\Start Menu\\Programs\\");
}
