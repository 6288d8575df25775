// The host's own system calls behind the platform's table (HostSystemCalls.h).
#include "platform/host/HostSystemCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#endif

namespace
{

// The variadic calls, with the arguments the platform passes.
int OpenFile(const char *path, int flags, mode_t mode)
{
    return open(path, flags, mode);
}

int ControlFile(int descriptor, int command, long argument)
{
    return fcntl(descriptor, command, argument);
}

#if defined(__linux__)
int CloneFile(int target, int source)
{
    return ioctl(target, FICLONE, source);
}
#endif

} // namespace

// Each entry by its name, so that two calls of one type (stat and lstat, mkdir
// and chmod, symlink and rename) cannot trade places unseen; an entry left out
// is a compile error under GCC (-Wmissing-field-initializers).
constexpr HostSystemCalls HostSystemDefaults = {
    .open = OpenFile,
    .close = close,
    .read = read,
    .write = write,
    .stat = stat,
    .lstat = lstat,
    .fstat = fstat,
    .fcntl = ControlFile,
    .futimens = futimens,
    .mkdir = mkdir,
    .chmod = chmod,
    .symlink = symlink,
    .rename = rename,
    .linkat = linkat,
    .unlink = unlink,
    .flock = flock,
    .getcwd = getcwd,
    .realpath = realpath,
    .readlink = readlink,
#if defined(__linux__)
    .clone = CloneFile,
    .copy_file_range = copy_file_range,
    .sendfile = sendfile,
    .getdents64 = getdents64,
#endif
};

HostSystemCalls HostSystem = HostSystemDefaults;

void ResetHostSystemCalls()
{
    HostSystem = HostSystemDefaults;
}
