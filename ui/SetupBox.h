// The destination folder dialog.
#pragma once

#include "platform/WinApi.h"

INT_PTR CALLBACK SetupBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
