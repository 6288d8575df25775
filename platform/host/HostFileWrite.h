// The host's file writes: a new file (a copy, a link file) is written where
// no name shows it and takes its target's name in one step when complete, so
// the target is whole or not there, and no temporary file of a run outlives
// the next write into its folder.
//
// Where the file system offers unnamed files (O_TMPFILE), the data goes into
// one and is linked under the target's name at the end: a run that ends in
// between, however it ends, leaves nothing. Elsewhere a named temporary
// (.zarquel-write-XXXXXX) beside the target is used and removed on every
// failure and on the signals that end the process and can be caught. A
// named temporary is locked (flock) while its run lives; the first write in
// a folder removes those that runs which ended otherwise (SIGKILL, a power
// cut) left there, ours and unlocked.
#pragma once

#include "platform/host/HostPrefix.h"

#include <stddef.h>
#include <sys/stat.h>
#include <time.h>

struct HostFileWrite {
    int descriptor;
    // A second descriptor of a named temporary that holds its lock until the
    // temporary's name is gone.
    int lock;
    // A named temporary holds the data (no unnamed file on this file system).
    bool named;
    char folder[HostPathRoom];
    char temporary[HostPathRoom];
};

// How the data is held until it is complete: in an unnamed file where the
// file system offers one (always, but for the tests of the other way), or in
// a named temporary.
enum FileWriteWay { UnnamedWhereOffered, NamedTemporary };

// Opens a new file for writing in the host folder `folder`, with the
// permission bits `mode` less the umask. 0, or the host error.
int BeginFileWrite(HostFileWrite &file, const char *folder, mode_t mode,
                   FileWriteWay way = UnnamedWhereOffered);

// Closes the file and puts it in place under the host path `target`,
// replacing a file of that name. 0, or the host error; then nothing is left.
int FinishFileWrite(HostFileWrite &file, const char *target);

// Closes the file and removes it.
void AbandonFileWrite(HostFileWrite &file);

// Writes all of `data`; false with errno set when the file system refuses.
bool WriteAll(int descriptor, const void *data, size_t size);

// Windows' read-only attribute on the host: nobody may write. Permission bits
// alone would stop no one on a machine that runs as root.
bool IsReadOnly(const struct stat &status);

// A file's times of last access and last modification.
struct timespec AccessTime(const struct stat &status);
struct timespec ModificationTime(const struct stat &status);
// Its time of last change: of its data or of its attributes.
struct timespec ChangeTime(const struct stat &status);
