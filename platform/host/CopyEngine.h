// The host's data copy, apart from the file operations that use it
// (HostFiles.cpp): they decide what may be copied, where and under which
// name; this moves the bytes of one open file into another, by the fastest
// means the host offers, and tells whether the source changed meanwhile.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Copies the data of one open file into a new, empty one by the fastest means
// the host offers: a shared clone, an in-kernel copy, or reads and writes.
// `sourceStatus` is the source's status when it was opened; `targetDevice`
// the device of the target's folder, where the data goes. False with errno
// set when the copy failed.
bool CopyData(int source, int target, const struct stat &sourceStatus, dev_t targetDevice);

// Whether the open source changed while it was copied: its size, its time of
// last modification or of last change is no longer `before` (a write, a
// truncation, a change of its attributes). On Windows the copy shares no
// writes with other processes on its source, so that another writer is
// refused (ERROR_SHARING_VIOLATION); here one is not stopped, and a copy that
// may mix what it wrote with what was there fails instead. A status that
// cannot be read counts as changed.
bool SourceChanged(int source, const struct stat &before);
