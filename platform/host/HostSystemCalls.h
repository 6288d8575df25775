// The system calls through which the host platform's file operations reach
// the host's file system, in one table, in the manner of SQLite's aSyscall[]:
// a test, or a program embedding the platform, may put a call of its own in
// place of any entry at run time (a mkdir that fails with ENOSPC, a copy
// whose kernel offers no copy_file_range, a record of the folders made) and
// put the host's back. Every call by which the host operations read or change
// the file system goes through it: folders, copies, attributes, file writes,
// the path look-up, the program's own path, the prefix's set-up and settings.
// Not through it: the umask, the one look at /proc/self/fd, and the unlink of
// the ending signals' handler, as a stand-in need not be safe in a handler.
//
// Each entry has the host call's own signature, the variadic ones fixed (open
// with its mode, fcntl with one integer, FICLONE's ioctl as `clone`). The
// normal path costs one indirect call. Not safe to change while another
// thread runs a host operation (see HostKernel.cpp: the platform has one).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

struct HostSystemCalls {
    int (*open)(const char *path, int flags, mode_t mode);
    int (*close)(int descriptor);
    ssize_t (*read)(int descriptor, void *buffer, size_t size);
    ssize_t (*write)(int descriptor, const void *data, size_t size);
    int (*stat)(const char *path, struct stat *status);
    int (*lstat)(const char *path, struct stat *status);
    int (*fstat)(int descriptor, struct stat *status);
    int (*fcntl)(int descriptor, int command, long argument);
    int (*futimens)(int descriptor, const struct timespec times[2]);
    int (*mkdir)(const char *path, mode_t mode);
    int (*chmod)(const char *path, mode_t mode);
    int (*symlink)(const char *target, const char *link);
    int (*rename)(const char *from, const char *to);
    int (*linkat)(int fromFolder, const char *from, int toFolder, const char *to, int flags);
    int (*unlink)(const char *path);
    int (*flock)(int descriptor, int operation);
    char *(*getcwd)(char *buffer, size_t size);
    char *(*realpath)(const char *path, char *resolved);
    ssize_t (*readlink)(const char *path, char *target, size_t room);
#if defined(__linux__)
    int (*clone)(int target, int source);
    ssize_t (*copy_file_range)(int source, off_t *sourceOffset, int target, off_t *targetOffset,
                               size_t size, unsigned flags);
    ssize_t (*sendfile)(int target, int source, off_t *offset, size_t size);
    ssize_t (*getdents64)(int folder, void *entries, size_t size);
#endif
};

// The calls the host operations make now: an entry may be replaced (set),
// read (get), or given back its host call from HostSystemDefaults (reset).
extern HostSystemCalls HostSystem;

// The host's own calls.
extern const HostSystemCalls HostSystemDefaults;

// Gives every entry back its host call.
void ResetHostSystemCalls();

// Calls `visit` with the name of every entry of a host folder but "." and
// "..", until it returns false; false when the folder cannot be read. Opened
// without waiting: open(2) of a named pipe waits for a writer before
// O_DIRECTORY is checked.
template <typename Visit> bool ForEachEntry(const char *folder, Visit visit)
{
#if defined(__linux__)
    int directory = HostSystem.open(folder, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    if (directory < 0)
        return false;
    alignas(struct dirent64) char entries[8192];
    bool going = true;
    while (going) {
        ssize_t got = HostSystem.getdents64(directory, entries, sizeof entries);
        if (got <= 0)
            break;
        for (ssize_t at = 0; going && at < got;) {
            const struct dirent64 *entry = reinterpret_cast<const struct dirent64 *>(entries + at);
            at += entry->d_reclen;
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                going = visit(entry->d_name);
        }
    }
    HostSystem.close(directory);
#else
    DIR *directory = opendir(folder);
    if (!directory)
        return false;
    while (const struct dirent *entry = readdir(directory))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0 &&
            !visit(entry->d_name))
            break;
    closedir(directory);
#endif
    return true;
}
