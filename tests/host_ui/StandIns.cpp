// The tests' machine (StandIns.h): a prefix of their own, and a recording
// mkdir put into the host platform's system-call table at run time.
#include "StandIns.h"

#include "platform/declarations/Codepage.h"
#include "platform/host/HostPaths.h"
#include "platform/host/HostPrefix.h"
#include "platform/host/HostSystemCalls.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <ftw.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::vector<std::string> Created;

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void RemoveTree(const std::string &path)
{
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The prefix's folder, named once when the program starts, so that a child
// process of a test uses its parent's, and chosen at once, so that no test
// reaches the user's own prefix; removed when the program ends.
struct TestPrefix {
    std::string path = testing::TempDir() + "host_ui_prefix_" + std::to_string(getpid());
    pid_t owner = getpid();
    TestPrefix() { UsePrefix(path.c_str()); }
    ~TestPrefix()
    {
        if (getpid() == owner)
            RemoveTree(path);
    }
} Prefix;

// The host's mkdir, and a note of the Windows path of every folder it made.
int RecordingMkdir(const char *path, mode_t mode)
{
    int result = HostSystemDefaults.mkdir(path, mode);
    if (result != 0)
        return result;
    int error = errno;
    // The path leads through a drive's link: its Windows path comes from the folder itself.
    char folder[PATH_MAX];
    char windows[HostPathRoom];
    char ansi[HostPathRoom];
    if (realpath(path, folder) && WindowsPathOfHost(folder, windows, sizeof windows) &&
        Utf8ToAnsi(windows, ansi, sizeof ansi, TextFit::WholeOrEmpty))
        Created.push_back(std::string(ansi) + "\\");
    else
        ADD_FAILURE() << "a folder outside the drives: " << path;
    errno = error;
    return 0;
}

std::string HostFolderOf(const std::string &windows)
{
    std::string host = Prefix.path + ((windows[0] | 0x20) == 'c' ? "/drive_c" : "/drive_d");
    for (char c : windows.substr(2))
        host += c == '\\' ? '/' : c;
    return host;
}

} // namespace

namespace StandIn
{

void Reset()
{
    RemoveTree(Prefix.path);
    for (const char *folder : {"", "/drive_c", "/drive_d", "/dosdevices"})
        mkdir((Prefix.path + folder).c_str(), 0777);
    symlink("../drive_c", (Prefix.path + "/dosdevices/c:").c_str());
    symlink("../drive_d", (Prefix.path + "/dosdevices/d:").c_str());
    UsePrefix(Prefix.path.c_str());
    ResetHostSystemCalls();
    HostSystem.mkdir = RecordingMkdir;
    Created.clear();
    SetLastError(0);
}

void AddFolder(const std::string &path)
{
    std::string host = HostFolderOf(path);
    for (size_t slash = host.find('/', Prefix.path.size() + 1); slash != std::string::npos;
         slash = host.find('/', slash + 1))
        mkdir(host.substr(0, slash).c_str(), 0777);
    mkdir(host.c_str(), 0777);
}

const std::vector<std::string> &CreatedFolders()
{
    return Created;
}

} // namespace StandIn
