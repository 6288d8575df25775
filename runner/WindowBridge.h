// Window handles and dialog procedures across the border between the program
// and the host's window manager. The host's handles are small numbers (a slot
// and its generation), so a handle is the same 32-bit value on both sides. A
// dialog procedure of the program becomes a native one that runs it in the
// emulator; message parameters that point to texts are copied each way.
#pragma once

#include "platform/WinApiExtras.h"
#include "runner/Emulator.h"

namespace Runner
{

// The name of a window message that the installer sends or gets
// ("WM_INITDIALOG"), or null.
const char *WindowMessageName(UINT message);

HWND HostWindow(uint32_t handle);
// The program's value of a host handle; the run fails for one that does not fit.
uint32_t ProgramWindow(HWND window);

// The native procedure that runs the program's dialog procedure at
// `procedure` (null for 0); `templateName` names it in reports.
DLGPROC HostDialogProcedure(Address procedure, const char *templateName);

// SendMessageA from the program: text parameters copied in and out.
LRESULT SendMessageFromProgram(HWND window, UINT message, uint32_t wParam, uint32_t lParam);

} // namespace Runner
