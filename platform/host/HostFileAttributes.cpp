// File attributes on the host. Of Windows' attributes only two have a form
// here: a folder, and read-only, which is a file that nobody may write
// (IsReadOnly), as Wine maps it. Every other file reads as one to archive,
// as a file that Windows has just written does.
#include "platform/WinApiExtras.h"

#include "platform/host/HostFileWrite.h"
#include "platform/host/HostPaths.h"
#include "platform/host/HostSystemCalls.h"

#include <errno.h>
#include <sys/stat.h>

namespace
{

// The entry that `fileName` names, or the Windows error that refuses it.
DWORD ResolveEntry(LPCSTR fileName, ResolvedPath &path)
{
    DWORD error = ResolveAnsiPath(fileName, path);
    if (error != ERROR_SUCCESS)
        return error;
    if (!path.exists)
        return ERROR_FILE_NOT_FOUND;
    // "C:\Zarquel\Zarquel.TXT\" names no file.
    if (path.trailingSeparator && !path.isRoot && !S_ISDIR(path.status.st_mode))
        return ERROR_INVALID_NAME;
    return ERROR_SUCCESS;
}

// The permission bits that a file created now is refused; read without
// changing it (a process of one thread).
mode_t CurrentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

DWORD WINAPI GetFileAttributesA(LPCSTR fileName)
{
    static ResolvedPath path;
    DWORD error = ResolveEntry(fileName, path);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    bool folder = path.isRoot || S_ISDIR(path.status.st_mode);
    DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (IsReadOnly(path.status))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

BOOL WINAPI SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes)
{
    static ResolvedPath path;
    DWORD error = ResolveEntry(fileName, path);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // Windows keeps read-only on a folder without stopping writes in it, and
    // the attributes without a host form are not kept: nothing to change.
    if (path.isRoot || S_ISDIR(path.status.st_mode))
        return TRUE;
    mode_t mode = path.status.st_mode & 07777;
    mode_t wanted = mode;
    if ((fileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        wanted = mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (IsReadOnly(path.status))
        wanted = mode | (S_IWUSR & ~CurrentUmask()); // the owner's, as a new file gets it
    if (wanted != mode && HostSystem.chmod(path.host, wanted) != 0) {
        SetLastError(WindowsErrorOf(errno, ERROR_FILE_NOT_FOUND));
        return FALSE;
    }
    return TRUE;
}
