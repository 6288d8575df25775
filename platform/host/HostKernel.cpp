// The kernel services of the host platform: the Windows directory, the
// last-error value, folders, file copies, the presence probe and the ANSI
// code page.
#include "platform/WinApiExtras.h"

#include "platform/host/HostFileWrite.h"
#include "platform/host/HostPaths.h"
#include "platform/host/HostPrefix.h"
#include "platform/host/HostSystemCalls.h"
#include "platform/declarations/Codepage.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{

// Windows keeps one last error per thread, and so does the host. The
// operations' large buffers (resolved paths, the copy's buffer) are static
// instead, off the stack: every program of this platform calls them from its
// one thread (the host Install.EXE, Win32Run, which emulates no threads, the
// tests), and no operation calls another that uses the same buffer.
thread_local DWORD LastError = ERROR_SUCCESS;

BOOL Fail(DWORD code)
{
    LastError = code;
    return FALSE;
}

enum CopyStep { Copied, Failed, NotOffered };

// A host error that says the means of copying is not offered for this pair of
// files (file system, kernel), rather than that the copy went wrong.
bool IsNotOffered(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == ENOTTY || error == EBADF;
}

#if defined(__linux__)
// The last pair of devices on which a clone was refused: the next copy between
// them goes straight to the in-kernel copy.
struct {
    bool known;
    dev_t source;
    dev_t target;
} NoClone;

// Shares the source's blocks with the target where the file system can.
CopyStep CloneData(int source, int target, const struct stat &sourceStatus, dev_t targetDevice)
{
    if (NoClone.known && NoClone.source == sourceStatus.st_dev && NoClone.target == targetDevice)
        return NotOffered;
    if (HostSystem.clone(target, source) == 0)
        return Copied;
    // Whatever stops a clone, the data can still be copied.
    if (IsNotOffered(errno))
        NoClone = {true, sourceStatus.st_dev, targetDevice};
    return NotOffered;
}

// Copies in the kernel, from the files' current offsets, until `left` bytes
// have moved or the source ends: copy_file_range, else sendfile.
CopyStep CopyInKernel(int source, int target, off_t left)
{
    bool ranges = true;
    while (left > 0) {
        size_t chunk = left < (1 << 30) ? static_cast<size_t>(left) : (1 << 30);
        ssize_t done = ranges
                           ? HostSystem.copy_file_range(source, nullptr, target, nullptr, chunk, 0)
                           : HostSystem.sendfile(target, source, nullptr, chunk);
        if (done == 0)
            return Copied; // the source became shorter
        if (done > 0) {
            left -= done;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (!IsNotOffered(errno))
            return Failed;
        // Both offsets stand after what has been copied: go on another way.
        if (!ranges)
            return NotOffered;
        ranges = false;
    }
    return Copied;
}
#endif

// Reads and writes, from the files' current offsets to the source's end.
bool CopyThroughBuffer(int source, int target)
{
    static char buffer[1 << 16]; // one thread: see LastError
    for (;;) {
        ssize_t got = HostSystem.read(source, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!WriteAll(target, buffer, static_cast<size_t>(got)))
            return false;
    }
}

// Copies the data of one open file into a new, empty one by the fastest means
// the host offers: a shared clone, an in-kernel copy, or reads and writes.
bool CopyData(int source, int target, const struct stat &sourceStatus, dev_t targetDevice)
{
#if defined(__linux__)
    CopyStep step = CloneData(source, target, sourceStatus, targetDevice);
    if (step != NotOffered)
        return step == Copied;
    // A size of 0 may hide data that only reading shows (as in /proc).
    if (sourceStatus.st_size > 0) {
        step = CopyInKernel(source, target, sourceStatus.st_size);
        if (step != NotOffered)
            return step == Copied;
    }
#else
    (void)sourceStatus;
    (void)targetDevice;
#endif
    return CopyThroughBuffer(source, target);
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

// Whether the open source changed while it was copied: its size, its time of
// last modification or of last change is no longer `before` (a write, a
// truncation, a change of its attributes). On Windows the copy shares no
// writes with other processes on its source, so that another writer is
// refused (ERROR_SHARING_VIOLATION); here one is not stopped, and a copy that
// may mix what it wrote with what was there fails instead. A status that
// cannot be read counts as changed.
bool SourceChanged(int source, const struct stat &before)
{
    struct stat after;
    if (HostSystem.fstat(source, &after) != 0)
        return true;
    struct timespec modifiedBefore = ModificationTime(before),
                    modifiedAfter = ModificationTime(after);
    struct timespec changedBefore = ChangeTime(before), changedAfter = ChangeTime(after);
    return after.st_size != before.st_size || after.st_mode != before.st_mode ||
           modifiedAfter.tv_sec != modifiedBefore.tv_sec ||
           modifiedAfter.tv_nsec != modifiedBefore.tv_nsec ||
           changedAfter.tv_sec != changedBefore.tv_sec ||
           changedAfter.tv_nsec != changedBefore.tv_nsec;
}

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

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES)
{
    static ResolvedPath path; // one thread: see LastError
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
    static ResolvedPath source; // one thread: see LastError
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
    static ResolvedPath resolved; // one thread: see LastError
    DWORD error = ResolveAnsiPath(path, resolved);
    if (error == ERROR_SUCCESS && (resolved.trailingSeparator || resolved.isRoot))
        error = ERROR_INVALID_NAME;
    if (error == ERROR_SUCCESS && !resolved.exists)
        error = ERROR_FILE_NOT_FOUND;
    if (error != ERROR_SUCCESS) {
        LastError = error;
        return nullptr;
    }
    // A folder, a named pipe or a device is not a file that can be read.
    if (!IsOrdinaryFile(resolved.status)) {
        LastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    struct stat status;
    int file = OpenOrdinaryFile(resolved.host, &status, &error);
    if (file < 0) {
        LastError = error;
        return nullptr;
    }
    FILE *stream = fdopen(file, "rb");
    if (!stream) {
        LastError = WindowsErrorOf(errno, ERROR_FILE_NOT_FOUND);
        HostSystem.close(file);
    }
    return stream;
}

void CloseFile(FILE *file)
{
    if (file)
        fclose(file);
}

int WINAPI lstrlenA(LPCSTR text)
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

UINT WINAPI GetACP()
{
    PrefixFolder(); // its settings name the code page
    return AnsiCodePage();
}

BOOL WINAPI IsDBCSLeadByte(BYTE testChar)
{
    PrefixFolder(); // its settings name the code page
    return IsAnsiLeadByte(testChar) ? TRUE : FALSE;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount,
                               LPWSTR wideChar, int wideCharCount)
{
    // The ANSI code page, whichever way it is named.
    if (codePage != CP_ACP && codePage != GetACP()) {
        LastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    if ((flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) {
        LastError = ERROR_INVALID_FLAGS;
        return 0;
    }
    if (!multiByte || multiByteCount == 0 || multiByteCount < -1 || wideCharCount < 0 ||
        (!wideChar && wideCharCount > 0) ||
        (wideChar && static_cast<const void *>(wideChar) == static_cast<const void *>(multiByte))) {
        LastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    // -1: the whole text and its terminating zero.
    size_t count =
        multiByteCount == -1 ? strlen(multiByte) + 1 : static_cast<size_t>(multiByteCount);
    size_t room = static_cast<size_t>(wideCharCount);
    size_t units = 0;
    GetACP();
    for (size_t at = 0; at < count;) {
        char32_t character;
        at += Ansi().Decode(multiByte + at, count - at, &character);
        if (character == 0xFFFD && (flags & MB_ERR_INVALID_CHARS)) {
            LastError = ERROR_NO_UNICODE_TRANSLATION;
            return 0;
        }
        // Every character of these code pages is one UTF-16 unit.
        if (room > 0 && units < room)
            wideChar[units] = static_cast<WCHAR>(character);
        units++;
    }
    if (room > 0 && units > room) {
        LastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    return static_cast<int>(units); // with no room given, the room needed
}
