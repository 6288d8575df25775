// A build whose dialog template name is wrong: "SetupBx" is in no resource.
// DialogBoxParamA fails with -1 as on Windows; the program reports the error
// code as its exit status.
#include <windows.h>

#include <stdlib.h>

static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        EndDialog(dialog, 1);
    return FALSE;
}

extern "C" void WinMainCRTStartup()
{
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "SetupBx", nullptr, Procedure, 0);
    exit(result == -1 ? static_cast<int>(GetLastError() & 0xFF) : 0);
}
