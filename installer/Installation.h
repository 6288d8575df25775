// The installation from start to end.
#pragma once

#include "platform/WinApi.h"

// Runs the whole installation; only the module instance is used. Returns 0.
int RunInstallation(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
