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

constexpr HostSystemCalls HostSystemDefaults = {
    OpenFile,    close,           read,     write,      stat,     lstat,  fstat,
    ControlFile, futimens,        mkdir,    chmod,      symlink,  rename, linkat,
    unlink,      flock,           getcwd,   realpath,   readlink,
#if defined(__linux__)
    CloneFile,   copy_file_range, sendfile, getdents64,
#endif
};

HostSystemCalls HostSystem = HostSystemDefaults;

void ResetHostSystemCalls()
{
    HostSystem = HostSystemDefaults;
}
