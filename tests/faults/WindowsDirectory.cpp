// The host installer with a Windows directory that the test chooses: the
// host platform's own is always C:\WINDOWS. The program is linked with
// --wrap for GetWindowsDirectoryA, so that the installer's call lands here;
// $ZARQUEL_FAULT_WINDOWS_DIRECTORY names the directory (ASCII), and without
// it the platform's own answer stands.
#include "platform/WinApiExtras.h"

#include <stdlib.h>
#include <string.h>

extern "C" UINT WINAPI __real_GetWindowsDirectoryA(LPSTR buffer, UINT size);
extern "C" UINT WINAPI __wrap_GetWindowsDirectoryA(LPSTR buffer, UINT size);

UINT WINAPI __wrap_GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    const char *chosen = getenv("ZARQUEL_FAULT_WINDOWS_DIRECTORY");
    if (!chosen)
        return __real_GetWindowsDirectoryA(buffer, size);
    // As Windows answers: the room needed, terminator included, when the
    // buffer is too small; otherwise the length copied.
    UINT length = static_cast<UINT>(strlen(chosen));
    if (!buffer || size <= length)
        return length + 1;
    memcpy(buffer, chosen, length + 1);
    return length;
}
