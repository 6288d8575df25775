// Opens "ProbeBox", a template of its own resources (OwnTemplate.rc), named
// in another letter case, and reads its label back: exit status 0 when the
// dialog was made from it, 1 when the label differs, 2 when there was no dialog.
#include <windows.h>

#include <stdlib.h>

static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        char text[64];
        GetDlgItemTextA(dialog, 7, text, sizeof text);
        const char expected[] = "from the program's own resources";
        bool same = lstrlenA(text) == lstrlenA(expected);
        for (int i = 0; same && expected[i]; i++)
            same = text[i] == expected[i];
        EndDialog(dialog, same ? 1 : 2);
    }
    return FALSE;
}

extern "C" void WinMainCRTStartup()
{
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "ProbeBox", nullptr, Procedure, 0);
    exit(result == 1 ? 0 : result == 2 ? 1 : 2);
}
