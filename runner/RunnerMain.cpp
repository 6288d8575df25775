// Win32Run: runs a 32-bit Windows program (the i686 Install.exe) on Linux.
// Its code runs in the emulator; every Windows operation it imports is the
// host platform's, as build/host/Install.EXE uses them: the same prefix,
// terminal front end, trace and link writer.
#include "runner/Process.h"

int main(int argc, char **argv)
{
    return Runner::RunProgram(argc, argv);
}
