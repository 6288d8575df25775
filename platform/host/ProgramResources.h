// The compiled resource file (.res) of a program on the host platform. The
// program carries it in its own link, as a Windows program carries its
// resource section: host_program_resources() in platform/host/CMakeLists.txt
// generates its bytes into the program. The host's start (HostMain.cpp) hands
// its dialog templates to the window manager; a program with an entry of its
// own calls UseProgramDialogTemplates itself.
#pragma once

#include "platform/WinApiExtras.h"

#include <stddef.h>

extern const BYTE ProgramResourceFile[];
extern const size_t ProgramResourceFileSize;

// From now on the window manager finds dialog templates in the program's
// resource file.
void UseProgramDialogTemplates();
