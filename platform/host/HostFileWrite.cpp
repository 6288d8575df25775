// The host's file writes (see HostFileWrite.h).
#include "platform/host/HostFileWrite.h"

#include "platform/host/EndingSignals.h"
#include "platform/host/HostSystemCalls.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// The named temporary that exists now, if any: set and cleared with the
// ending signals blocked, so a handler never sees half a name.
char PendingTemporary[HostPathRoom];
volatile sig_atomic_t TemporaryPending = 0;

void RemovePendingTemporary()
{
    if (TemporaryPending)
        unlink(PendingTemporary); // not through the table: a signal handler's call
    TemporaryPending = 0;
}

// A temporary's name: the prefix and six letters of TemporaryLetters.
const char TemporaryPrefix[] = ".zarquel-write-";
const char TemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
enum { TemporarySuffixLength = 6 };

bool IsTemporaryName(const char *name)
{
    size_t prefixLength = sizeof TemporaryPrefix - 1;
    if (strncmp(name, TemporaryPrefix, prefixLength) != 0 ||
        strlen(name) != prefixLength + TemporarySuffixLength)
        return false;
    for (const char *letter = name + prefixLength; *letter; letter++)
        if (!strchr(TemporaryLetters, *letter))
            return false;
    return true;
}

// A name for a temporary in `folder`, a new one at every call; false when it
// does not fit.
bool TemporaryName(const char *folder, char *name, size_t room)
{
    static unsigned counter;
    unsigned long seed = static_cast<unsigned long>(getpid()) * 7919ul + counter++ * 104729ul;
    char suffix[TemporarySuffixLength + 1];
    for (int i = 0; i < TemporarySuffixLength; i++, seed /= 36)
        suffix[i] = TemporaryLetters[seed % 36];
    suffix[TemporarySuffixLength] = '\0';
    int written = snprintf(name, room, "%s/%s%s", folder, TemporaryPrefix, suffix);
    if (written < 0 || static_cast<size_t>(written) >= room) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// Removes the temporary `path` that a run which ended before it could
// (SIGKILL, a power cut) left: only a regular file of ours under that name,
// and only when no live run holds its lock (BeginFileWrite), taken here
// without waiting. The name must still lead to the locked file when it is
// removed; a run that makes a temporary checks that it still has its name
// once it holds the lock.
void RemoveLeftTemporary(const char *path)
{
    struct stat named, opened;
    if (HostSystem.lstat(path, &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != geteuid())
        return;
    int file = HostSystem.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (file < 0)
        return;
    if (HostSystem.fstat(file, &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && HostSystem.flock(file, LOCK_EX | LOCK_NB) == 0 &&
        HostSystem.lstat(path, &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino)
        HostSystem.unlink(path);
    HostSystem.close(file);
}

// Removes the temporaries left in `folder` by runs that ended before they
// could: the next write in a folder after an interrupted one leaves no
// temporary behind.
void RemoveLeftTemporaries(const char *folder)
{
    ForEachEntry(folder, [&](const char *name) {
        char path[HostPathRoom];
        int length = snprintf(path, sizeof path, "%s/%s", folder, name);
        if (IsTemporaryName(name) && length > 0 && static_cast<size_t>(length) < sizeof path)
            RemoveLeftTemporary(path);
        return true;
    });
}

// Takes the lock that keeps another run's RemoveLeftTemporaries from removing
// the named temporary just made and opened as `descriptor`: EEXIST when that
// run has it already (removed, or about to be), so that another name is
// tried. Where the file system has no locks, nobody removes it.
int LockTemporary(int descriptor)
{
    if (HostSystem.flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EEXIST : 0;
    struct stat status;
    if (HostSystem.fstat(descriptor, &status) == 0 && status.st_nlink == 0)
        return EEXIST;
    return 0;
}

// Makes a named temporary in `folder` by `create` (0 or errno, given the
// name), registered for removal on the ending signals. 0 or the host error.
template <typename Create>
int MakeNamedTemporary(const char *folder, char *name, size_t room, Create create)
{
    OnEndingSignal(RemovePendingTemporary);
    for (int attempt = 0; attempt < 100; attempt++) {
        if (!TemporaryName(folder, name, room))
            return errno;
        sigset_t previous;
        BlockEndingSignals(&previous);
        int result = create(name);
        if (result == 0) {
            memcpy(PendingTemporary, name, strlen(name) + 1);
            TemporaryPending = 1;
        }
        UnblockEndingSignals(previous);
        if (result != EEXIST)
            return result;
    }
    return EEXIST;
}

// Renames the named temporary over `target`, or removes it when `target` is
// null or the rename fails; its registration ends in the same step.
int PutNamedTemporary(const char *temporary, const char *target)
{
    sigset_t previous;
    BlockEndingSignals(&previous);
    int result = target != nullptr && HostSystem.rename(temporary, target) == 0 ? 0 : errno;
    if (target == nullptr || result != 0)
        HostSystem.unlink(temporary);
    TemporaryPending = 0;
    UnblockEndingSignals(previous);
    return target == nullptr ? 0 : result;
}

// Gives up the lock of a named temporary whose name is gone.
void ReleaseLock(HostFileWrite &file)
{
    if (file.lock >= 0)
        HostSystem.close(file.lock);
    file.lock = -1;
}

#if defined(O_TMPFILE)
// An unnamed file is given a name through its entry in /proc.
bool ProcessFilesVisible()
{
    static int visible = -1;
    if (visible < 0)
        visible = access("/proc/self/fd", X_OK) == 0;
    return visible == 1;
}

// Whether an error from opening an unnamed file says that the file system
// (or the kernel) does not offer them.
bool UnnamedNotOffered(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Links the unnamed file under `target`. A target that exists is replaced by
// a rename from a named temporary that lives only between two calls made
// with the ending signals blocked.
int LinkUnnamed(const HostFileWrite &file, const char *target)
{
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", file.descriptor);
    if (HostSystem.linkat(AT_FDCWD, self, AT_FDCWD, target, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    // Locked before it has a name, so that no other run takes it for a
    // temporary left behind; the lock lasts until the descriptor is closed.
    HostSystem.flock(file.descriptor, LOCK_EX | LOCK_NB);
    char temporary[HostPathRoom];
    sigset_t previous;
    BlockEndingSignals(&previous);
    int result =
        MakeNamedTemporary(file.folder, temporary, sizeof temporary, [&](const char *name) {
            return HostSystem.linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        });
    if (result == 0)
        result = PutNamedTemporary(temporary, target);
    UnblockEndingSignals(previous);
    return result;
}
#endif

} // namespace

int BeginFileWrite(HostFileWrite &file, const char *folder, mode_t mode, FileWriteWay way)
{
    file.descriptor = -1;
    file.lock = -1;
    file.named = false;
    file.temporary[0] = '\0';
    if (snprintf(file.folder, sizeof file.folder, "%s", folder) >=
        static_cast<int>(sizeof file.folder))
        return ENAMETOOLONG;
    RemoveLeftTemporaries(file.folder);
#if defined(O_TMPFILE)
    if (way == UnnamedWhereOffered && ProcessFilesVisible()) {
        file.descriptor = HostSystem.open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (file.descriptor >= 0)
            return 0;
        if (!UnnamedNotOffered(errno))
            return errno;
    }
#endif
    file.named = true;
    return MakeNamedTemporary(folder, file.temporary, sizeof file.temporary, [&](const char *name) {
        file.descriptor = HostSystem.open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (file.descriptor < 0)
            return errno;
        int result = LockTemporary(file.descriptor);
        // The lock outlives the descriptor closed at the end, until the rename.
        if (result == 0) {
            file.lock = HostSystem.fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0);
            if (file.lock < 0) {
                result = errno;
                HostSystem.unlink(name);
            }
        }
        if (result != 0) {
            HostSystem.close(file.descriptor);
            file.descriptor = -1;
        }
        return result;
    });
}

int FinishFileWrite(HostFileWrite &file, const char *target)
{
    if (file.named) {
        int result = HostSystem.close(file.descriptor) == 0 ? 0 : errno;
        file.descriptor = -1;
        if (result != 0)
            PutNamedTemporary(file.temporary, nullptr);
        else
            result = PutNamedTemporary(file.temporary, target);
        ReleaseLock(file);
        return result;
    }
    int result = 0;
#if defined(O_TMPFILE)
    result = LinkUnnamed(file, target);
#endif
    // A file whose last writes the file system reports as failed at the close
    // may be incomplete: it does not stay under the target's name.
    if (HostSystem.close(file.descriptor) != 0 && result == 0) {
        result = errno;
        HostSystem.unlink(target);
    }
    file.descriptor = -1;
    return result;
}

void AbandonFileWrite(HostFileWrite &file)
{
    if (file.descriptor >= 0)
        HostSystem.close(file.descriptor);
    file.descriptor = -1;
    if (file.named)
        PutNamedTemporary(file.temporary, nullptr);
    ReleaseLock(file);
}

bool WriteAll(int descriptor, const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t done = HostSystem.write(descriptor, bytes, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

bool IsReadOnly(const struct stat &status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

struct timespec AccessTime(const struct stat &status)
{
#if defined(__APPLE__)
    return status.st_atimespec;
#else
    return status.st_atim;
#endif
}

struct timespec ModificationTime(const struct stat &status)
{
#if defined(__APPLE__)
    return status.st_mtimespec;
#else
    return status.st_mtim;
#endif
}

struct timespec ChangeTime(const struct stat &status)
{
#if defined(__APPLE__)
    return status.st_ctimespec;
#else
    return status.st_ctim;
#endif
}
