// The running program as Windows sees it (HostModule.h), and the module
// operations that answer from it: GetModuleHandleA, GetModuleFileNameA.
#include "platform/host/HostModule.h"

#include "platform/WinApiExtras.h"
#include "platform/declarations/Codepage.h"
#include "platform/host/HostPaths.h"
#include "platform/host/HostSystemCalls.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace
{

// What GetModuleHandleA(nullptr) hands out: any distinct non-null value.
char ProgramModule;

// Set once at the start, before the program runs (RememberProgramPath).
char ProgramPath[HostPathRoom];

} // namespace

void RememberProgramPath(const char *argument0)
{
    ProgramPath[0] = '\0';
    if (!argument0 || !strchr(argument0, '/'))
        return;
    char folder[HostPathRoom];
    const char *slash = strrchr(argument0, '/');
    size_t length = static_cast<size_t>(slash - argument0);
    if (length == 0 || length >= sizeof folder)
        length = 1; // "/Install.EXE": the root
    memcpy(folder, argument0, length);
    folder[length] = '\0';
    char resolved[PATH_MAX];
    if (!HostSystem.realpath(folder, resolved))
        return;
    int written = snprintf(ProgramPath, sizeof ProgramPath, "%s/%s",
                           strcmp(resolved, "/") == 0 ? "" : resolved, slash + 1);
    if (written < 0 || static_cast<size_t>(written) >= sizeof ProgramPath)
        ProgramPath[0] = '\0';
}

bool ProgramHostPath(char *out, unsigned long room)
{
    if (ProgramPath[0]) {
        int written = snprintf(out, room, "%s", ProgramPath);
        return written >= 0 && static_cast<unsigned long>(written) < room;
    }
#if defined(__APPLE__)
    char raw[HostPathRoom];
    uint32_t size = sizeof raw;
    char resolved[PATH_MAX];
    if (_NSGetExecutablePath(raw, &size) != 0 || !HostSystem.realpath(raw, resolved))
        return false;
    int written = snprintf(out, room, "%s", resolved);
    return written >= 0 && static_cast<unsigned long>(written) < room;
#else
    ssize_t length = HostSystem.readlink("/proc/self/exe", out, room - 1);
    if (length <= 0 || static_cast<unsigned long>(length) >= room - 1)
        return false;
    out[length] = '\0';
    return true;
#endif
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&ProgramModule);
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module && module != reinterpret_cast<HMODULE>(&ProgramModule)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char host[HostPathRoom];
    char windows[HostPathRoom];
    char ansi[HostPathRoom];
    if (!ProgramHostPath(host, sizeof host) || !WindowsPathOfHost(host, windows, sizeof windows) ||
        !Utf8ToAnsi(windows, ansi, sizeof ansi, TextFit::WholeOrEmpty)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD length = static_cast<DWORD>(strlen(ansi));
    if (length >= size) {
        // As Windows does: the name cut to size - 1 characters and terminated,
        // the result the full size, the last error "insufficient buffer".
        memcpy(fileName, ansi, size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(fileName, ansi, length + 1);
    return length;
}
