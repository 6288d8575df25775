// What a program that hosts Win32 code on the host platform may call beyond
// the Windows operations themselves: telling the platform how the program was
// started, and where the window manager finds its dialog templates. The runner
// of Windows programs reaches the host platform through this header alone.
#pragma once

#include "platform/host/HostModule.h"
#include "platform/host/ui/DialogSource.h"
