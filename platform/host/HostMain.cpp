// The host program's entry: remembers how it was started, so that its module
// file name is the path the user ran, makes the prefix ready (a prefix that
// cannot be made ends the program before it starts, with status 1), hands the
// window manager the dialog templates of the program's own resource file, and
// calls WinMain as Windows' start-up code does, with the command-line text
// after the program name.
#include "platform/WinApiExtras.h"

#include "platform/host/HostModule.h"
#include "platform/host/HostPrefix.h"
#include "platform/host/ProgramResources.h"

#include <string.h>

int main(int argc, char **argv)
{
    RememberProgramPath(argc > 0 ? argv[0] : nullptr);
    if (!PrefixReady())
        return 1;
    UseProgramDialogTemplates();

    // The arguments joined by blanks, as far as the room allows.
    static char commandLine[32768];
    size_t used = 0;
    for (int i = 1; i < argc; i++) {
        size_t length = strlen(argv[i]);
        if (used + length + 2 > sizeof commandLine)
            break;
        if (used > 0)
            commandLine[used++] = ' ';
        memcpy(commandLine + used, argv[i], length);
        used += length;
    }
    commandLine[used] = '\0';

    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
}
