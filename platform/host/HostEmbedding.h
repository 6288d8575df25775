// What a program that hosts Win32 code on the host platform may call beyond
// the Windows operations themselves: telling the platform how the program was
// started, where the window manager finds its dialog templates, which system
// calls the file operations make, and making the prefix ready before the
// program starts. The runner of Windows programs reaches the host platform
// through this header alone. (A program built on the platform with a compiled
// resource file of its own hands its templates over with ProgramResources.h
// instead.)
#pragma once

#include "platform/host/HostModule.h"
#include "platform/host/HostPrefix.h"
#include "platform/host/HostSystemCalls.h"
#include "platform/host/ui/DialogSource.h"
