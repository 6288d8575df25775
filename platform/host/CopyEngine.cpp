// The host's data copy (CopyEngine.h): a shared clone, else copy_file_range,
// else sendfile, else reads and writes, each next means taken where the host
// does not offer the one before; and the check that the source did not change
// while it was read.
#include "platform/host/CopyEngine.h"

#include "platform/host/HostFileWrite.h"
#include "platform/host/HostSystemCalls.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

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
    static char buffer[1 << 16]; // one thread: see HostKernel.cpp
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

} // namespace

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
