// The broken build that the runner must catch: a dialog procedure declared
// __cdecl, cast to DLGPROC. It does not pop its four arguments as Windows
// expects; on the real system the stack drifts until the program crashes.
#include <windows.h>

#include <stdlib.h>

static INT_PTR __cdecl WrongConvention(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        EndDialog(dialog, 1);
    return FALSE;
}

extern "C" void WinMainCRTStartup()
{
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "SetupBox", nullptr,
                                     reinterpret_cast<DLGPROC>(WrongConvention), 0);
    exit(result == 1 ? 0 : 1);
}
