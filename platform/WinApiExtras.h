// The Windows values and operations beyond the installer's own: for the host
// platform, the runner of Windows programs, the test double and the test
// programs. The installer's code includes platform/WinApi.h alone.
#pragma once

#include "platform/WinApi.h"

#include "PlatformExtras.h"
