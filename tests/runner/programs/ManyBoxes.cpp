// Shows as many message boxes as its command line says (1 when it says no
// number), one after the other, each answered before the next, each followed
// by a modal dialog whose procedure ends it at once; "boxes" or "dialogs"
// after the number shows only those. The runner's memory must not grow with
// the number of calls into and out of the program.
#include <windows.h>

#include <stdlib.h>

static INT_PTR CALLBACK EndAtOnce(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

extern "C" void WinMainCRTStartup()
{
    // The count: the digits after the program's (quoted) name.
    const char *line = GetCommandLineA();
    const char *at = line;
    if (*at == '"') {
        at++;
        while (*at && *at != '"')
            at++;
        if (*at)
            at++;
    }
    while (*at == ' ')
        at++;
    unsigned long count = 0;
    for (; *at >= '0' && *at <= '9' && count < 100000000; at++)
        count = count * 10 + static_cast<unsigned long>(*at - '0');
    if (count == 0)
        count = 1;
    while (*at == ' ')
        at++;
    bool boxes = *at != 'd', dialogs = *at != 'b';
    for (unsigned long i = 0; i < count; i++) {
        if (boxes && MessageBoxA(nullptr, "One of many.", "Boxes", MB_OK) != IDOK)
            exit(1);
        if (dialogs &&
            DialogBoxParamA(GetModuleHandleA(nullptr), "SetupBox", nullptr, EndAtOnce, 0) != 1)
            exit(2);
    }
    exit(0);
}
