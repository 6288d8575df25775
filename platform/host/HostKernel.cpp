// The kernel's state of the host platform: the last-error value that every
// host operation sets, and the Windows directory. The operations live beside
// their kind: files in HostFiles.cpp (their data copy in CopyEngine.cpp), ANSI
// texts in HostCodePage.cpp, the module in HostModule.cpp, windows in ui/.
#include "platform/WinApiExtras.h"

#include "platform/host/HostPrefix.h"

#include <string.h>

namespace
{

// Windows keeps one last error per thread, and so does the host. The
// operations' large buffers (resolved paths, the copy's buffer) are static
// instead, off the stack: every program of this platform calls them from its
// one thread (the host Install.EXE, Win32Run, which emulates no threads, the
// tests), and no operation calls another that uses the same buffer.
thread_local DWORD LastError = ERROR_SUCCESS;

} // namespace

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    // The prefix's setting; a fresh prefix is set up with that folder.
    const char *windowsDirectory = PrefixWindowsDirectory();
    UINT length = static_cast<UINT>(strlen(windowsDirectory));
    if (!buffer || size <= length)
        return length + 1; // the room needed, terminator included
    memcpy(buffer, windowsDirectory, length + 1);
    return length;
}

void WINAPI SetLastError(DWORD code)
{
    LastError = code;
}

DWORD WINAPI GetLastError()
{
    return LastError;
}
