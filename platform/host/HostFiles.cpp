// The host's file operations, together: folder creation, the copy, the file
// attributes and the presence probe. Each looks its path up the same way
// (HostPaths.cpp), and each opens, reads or changes only what Windows would
// let it: a file that is not an ordinary one is refused as Windows refuses a
// folder or a device. The copy's data moves in CopyEngine.cpp; the copy
// itself is written as every new file is (HostFileWrite.cpp).
//
// Of Windows' attributes only two have a form here: a folder, and read-only,
// which is a file that nobody may write (IsReadOnly), as Wine maps it. Every
// other file reads as one to archive, as a file that Windows has just written
// does.
#include "platform/WinApiExtras.h"

#include "platform/host/CopyEngine.h"
#include "platform/host/HostFileWrite.h"
#include "platform/host/HostPaths.h"
#include "platform/host/HostSystemCalls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// Whether an existing entry can be opened as a Windows file. No Windows file
// is a named pipe, a socket or a device, and opening or reading one could
// wait for ever: they are refused as Windows refuses to open a folder or a
// device as a file, with ERROR_ACCESS_DENIED.
bool IsOrdinaryFile(const struct stat &status)
{
    return S_ISREG(status.st_mode);
}

// Opens a file for reading without waiting on a named pipe or a device: the
// name may have been replaced by one since it was looked up, so the open does
// not block and what it opened is checked before anything is read. The
// descriptor, or -1 with the Windows error in `error`.
int OpenOrdinaryFile(const char *host, struct stat *status, DWORD *error)
{
    int file = HostSystem.open(host, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    // Only a regular file that another process holds a lease on refuses an
    // open that may not wait (a pipe opens at once). Its open waits, as
    // Windows waits for an oplock to break; the kernel bounds the wait by its
    // lease-break time, and what opened is checked below all the same.
    if (file < 0 && errno == EWOULDBLOCK)
        file = HostSystem.open(host, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (file < 0) {
        *error = WindowsErrorOf(errno, ERROR_FILE_NOT_FOUND);
        return -1;
    }
    int flags = HostSystem.fcntl(file, F_GETFL, 0);
    if (HostSystem.fstat(file, status) != 0 || !IsOrdinaryFile(*status) || flags < 0 ||
        HostSystem.fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        HostSystem.close(file);
        *error = ERROR_ACCESS_DENIED;
        return -1;
    }
    return file;
}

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

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES)
{
    static ResolvedPath path; // one thread: see HostKernel.cpp
    DWORD error = ResolveAnsiPath(pathName, path);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    // Windows keeps room for an 8.3 file name in a new folder: 248 characters at most.
    if (path.windowsLength - (path.trailingSeparator ? 1 : 0) >= MAX_PATH - 12)
        return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (path.isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    if (path.exists)
        return Fail(ERROR_ALREADY_EXISTS);
    if (HostSystem.mkdir(path.host, 0777) != 0)
        return Fail(WindowsErrorOf(errno, ERROR_PATH_NOT_FOUND));
    // Success leaves the last error as it was.
    return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists)
{
    static ResolvedPath source; // one thread: see HostKernel.cpp
    static ResolvedPath target;
    DWORD error = ResolveAnsiPath(existingFileName, source);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    if (source.trailingSeparator)
        return Fail(ERROR_INVALID_NAME);
    if (!source.exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    // A folder, a named pipe or a device cannot be opened as a file.
    if (source.isRoot || !IsOrdinaryFile(source.status))
        return Fail(ERROR_ACCESS_DENIED);

    error = ResolveAnsiPath(newFileName, target);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    if (target.trailingSeparator)
        return Fail(ERROR_INVALID_NAME);
    if (target.exists) {
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        if (target.isRoot || !IsOrdinaryFile(target.status) || IsReadOnly(target.status))
            return Fail(ERROR_ACCESS_DENIED);
        // The source is open for reading, sharing no writes: Windows refuses
        // to open it again for writing as the target.
        if (target.status.st_dev == source.status.st_dev &&
            target.status.st_ino == source.status.st_ino)
            return Fail(ERROR_SHARING_VIOLATION);
    }

    struct stat status;
    int input = OpenOrdinaryFile(source.host, &status, &error);
    if (input < 0)
        return Fail(error);

    // The copy is written where no name shows it and takes the target's name
    // only when complete, so the target's name never shows half a file. Like
    // Windows, the copy keeps the source's attributes (read-only among them;
    // the umask applies as at any creation) and its time of last change.
    HostFileWrite output;
    int cause = BeginFileWrite(output, target.folder, status.st_mode & 0777);
    if (cause != 0) {
        HostSystem.close(input);
        return Fail(cause == ENAMETOOLONG ? ERROR_FILENAME_EXCED_RANGE
                                          : WindowsErrorOf(cause, ERROR_PATH_NOT_FOUND));
    }
    struct timespec times[2] = {AccessTime(status), ModificationTime(status)};
    // The data goes onto the device of the target's folder.
    bool copied = CopyData(input, output.descriptor, status, target.folderDevice) &&
                  HostSystem.futimens(output.descriptor, times) == 0;
    cause = errno;
    bool changed = copied && SourceChanged(input, status);
    HostSystem.close(input);
    if (!copied || changed) {
        AbandonFileWrite(output);
        return Fail(changed ? ERROR_SHARING_VIOLATION
                            : WindowsErrorOf(cause, ERROR_PATH_NOT_FOUND));
    }
    cause = FinishFileWrite(output, target.host);
    if (cause != 0)
        return Fail(WindowsErrorOf(cause, ERROR_PATH_NOT_FOUND));
    return TRUE;
}

FILE *OpenForReading(const char *path)
{
    static ResolvedPath resolved; // one thread: see HostKernel.cpp
    DWORD error = ResolveAnsiPath(path, resolved);
    if (error == ERROR_SUCCESS && (resolved.trailingSeparator || resolved.isRoot))
        error = ERROR_INVALID_NAME;
    if (error == ERROR_SUCCESS && !resolved.exists)
        error = ERROR_FILE_NOT_FOUND;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    // A folder, a named pipe or a device is not a file that can be read.
    if (!IsOrdinaryFile(resolved.status)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat status;
    int file = OpenOrdinaryFile(resolved.host, &status, &error);
    if (file < 0) {
        SetLastError(error);
        return nullptr;
    }
    FILE *stream = fdopen(file, "rb");
    if (!stream) {
        SetLastError(WindowsErrorOf(errno, ERROR_FILE_NOT_FOUND));
        HostSystem.close(file);
    }
    return stream;
}

void CloseFile(FILE *file)
{
    if (file)
        fclose(file);
}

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
