// What an interrupted run leaves, and what another process does meanwhile:
// a prefix whose set-up was killed at any of its steps is made whole by the
// next run; a temporary file left by a killed copy is removed by the next
// write in its folder, never one that a live run is writing; a source that
// changes while it is copied fails that copy. Each kill lands in a child
// process at a step chosen through the system-call table; each change of a
// source is made by the copy's own read, held there by its stand-in.
#include "HostFixture.h"

#include "platform/host/HostFileWrite.h"
#include "platform/host/HostSystemCalls.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits.h>

namespace
{

// The step at which the child is killed: the Nth call of the set-up's
// changing calls (mkdir, symlink, rename), before it or once it is done.
int KillAtCall;
bool KillAfterTheCall;
int CallsMade;

void MaybeKill(bool after)
{
    if (CallsMade == KillAtCall && after == KillAfterTheCall)
        raise(SIGKILL);
}

// The host's call of the table's `Entry`, counted, with the kill before or
// after it.
template <auto Entry, typename... Arguments> int Killed(Arguments... arguments)
{
    CallsMade++;
    MaybeKill(false);
    int result = (HostSystemDefaults.*Entry)(arguments...);
    MaybeKill(true);
    return result;
}

// Runs `work` in a child process; whether the child was killed (by SIGKILL)
// rather than ending by itself with status 0.
bool KilledWhile(const std::function<void()> &work)
{
    pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return false;
}

// Uses the prefix `prefix` as a run of a program does on its first file
// operation.
void UseAsARun(const std::string &prefix)
{
    UsePrefix(prefix.c_str());
    char folder[MAX_PATH];
    GetWindowsDirectoryA(folder, sizeof folder);
}

class Interruption : public HostTest
{
  protected:
    void TearDown() override
    {
        ResetHostSystemCalls();
        HostTest::TearDown();
    }

    // A prefix as the user left it before the first run: their drive D: and
    // a file of their own in it.
    std::string UsersPrefix(const std::string &name)
    {
        std::string prefix = Scratch + "/" + name;
        MakeFolder(prefix + "/dosdevices");
        EXPECT_EQ(symlink("/media/cdrom", (prefix + "/dosdevices/d:").c_str()), 0);
        WriteFile(prefix + "/notes.txt", "the user's");
        return prefix;
    }

    // The prefix as a fresh Windows, with the user's own entries kept.
    void ExpectWhole(const std::string &prefix)
    {
        UseAsARun(prefix);
        struct stat status;
        EXPECT_EQ(stat((prefix + "/drive_c/WINDOWS/Start Menu/Programs").c_str(), &status), 0);
        EXPECT_EQ(ListFolder(prefix), "dosdevices | drive_c | notes.txt");
        EXPECT_EQ(ListFolder(prefix + "/dosdevices"), "c: | d: | z:");
        EXPECT_EQ(LinkTarget(prefix + "/dosdevices/c:"), "../drive_c");
        EXPECT_EQ(LinkTarget(prefix + "/dosdevices/d:"), "/media/cdrom");
        EXPECT_EQ(LinkTarget(prefix + "/dosdevices/z:"), "/");
        EXPECT_EQ(ReadFile(prefix + "/notes.txt"), "the user's");
        // Drive C: reached as a program reaches it.
        SetLastError(0);
        EXPECT_TRUE(CreateDirectoryA("C:\\Zarquel\\", nullptr));
        EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\Start Menu\\Programs"),
                  static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }
};

} // namespace

TEST_F(Interruption, APrefixSetUpKilledAtAnyStepIsMadeWholeByTheNextRun)
{
    int points = 0;
    for (bool after : {false, true}) {
        for (int call = 1;; call++) {
            SCOPED_TRACE("killed " + std::string(after ? "after" : "before") + " call " +
                         std::to_string(call));
            std::string prefix =
                UsersPrefix("killed-" + std::to_string(after) + "-" + std::to_string(call));
            bool killed = KilledWhile([&] {
                KillAtCall = call;
                KillAfterTheCall = after;
                CallsMade = 0;
                HostSystem.mkdir = Killed<&HostSystemCalls::mkdir, const char *, mode_t>;
                HostSystem.symlink = Killed<&HostSystemCalls::symlink, const char *, const char *>;
                HostSystem.rename = Killed<&HostSystemCalls::rename, const char *, const char *>;
                UseAsARun(prefix);
            });
            if (!killed)
                break; // every step of the set-up has been a kill point
            points++;
            // Whatever the kill left, no drive C: that lacks its Start Menu.
            if (Exists(prefix + "/drive_c")) {
                EXPECT_TRUE(Exists(prefix + "/drive_c/WINDOWS/Start Menu/Programs"));
            }
            ExpectWhole(prefix);
        }
    }
    // Seven folders from the prefix to Programs, dosdevices, two links, the
    // rename: each killed before and after.
    EXPECT_GE(points, 2 * 10);
}

TEST_F(Interruption, APrefixLeftHalfMadeIsFinishedAndAUsersChoiceKept)
{
    struct Case {
        const char *name;
        std::vector<const char *> folders; // made under the prefix beforehand
        std::vector<const char *> links;   // in dosdevices, each to "/"
        const char *drives;                // dosdevices afterwards
        bool startMenu;                    // C:\WINDOWS\Start Menu\Programs afterwards
    };
    const Case cases[] = {
        // A set-up cut short before dosdevices or its first link: finished.
        {"drive C: alone", {"drive_c/WINDOWS/Start Menu"}, {}, "c: | z:", true},
        {"empty dosdevices", {"drive_c", "dosdevices"}, {}, "c: | z:", true},
        {"the folder a killed set-up was building",
         {"drive_c.setting-up/WINDOWS", "dosdevices"},
         {"z:"},
         "c: | z:",
         true},
        // A prefix whose user removed a drive, or made the machine as they
        // wanted it: left alone.
        {"drive Z: removed",
         {"drive_c/WINDOWS/Start Menu/Programs", "dosdevices"},
         {"c:"},
         "c:",
         true},
        {"no Start Menu", {"drive_c/WINDOWS", "dosdevices"}, {"c:", "z:"}, "c: | z:", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string prefix = Scratch + "/" + c.name;
        for (const char *folder : c.folders)
            MakeFolder(prefix + "/" + folder);
        for (const char *link : c.links)
            ASSERT_EQ(symlink(strcmp(link, "c:") == 0 ? "../drive_c" : "/",
                              (prefix + "/dosdevices/" + link).c_str()),
                      0);
        // A file of the user's on drive C:, wherever drive C: is.
        bool building = strncmp(c.folders[0], "drive_c.", 8) == 0;
        WriteFile(prefix + (building ? "/drive_c.setting-up" : "/drive_c") + "/Zarquel/keep.txt",
                  "kept");
        UseAsARun(prefix);
        EXPECT_EQ(ListFolder(prefix + "/dosdevices"), c.drives);
        EXPECT_EQ(Exists(prefix + "/drive_c/WINDOWS/Start Menu/Programs"), c.startMenu);
        EXPECT_EQ(ListFolder(prefix), "dosdevices | drive_c");
        EXPECT_EQ(ReadFile(prefix + "/drive_c/Zarquel/keep.txt"), "kept");
    }
}

namespace
{

// The target's name is given to a finished copy by a rename from a named
// temporary (a target that exists, or no unnamed files); the child is
// killed just before it.
int KilledBeforeRename(const char *from, const char *to)
{
    if (strstr(from, "/.zarquel-write-"))
        raise(SIGKILL);
    return HostSystemDefaults.rename(from, to);
}

int NoUnnamedFiles(const char *path, int flags, mode_t mode)
{
#if defined(O_TMPFILE)
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
#endif
    return HostSystemDefaults.open(path, flags, mode);
}

// Killed after the first part of the data is written.
ssize_t KilledAfterAWrite(int descriptor, const void *data, size_t size)
{
    ssize_t written = HostSystemDefaults.write(descriptor, data, size < 4096 ? size : 4096);
    raise(SIGKILL);
    return written;
}

struct KillCase {
    const char *name;
    bool replacing;  // the target exists
    bool noUnnamed;  // the file system offers no unnamed files
    bool duringData; // killed while the data is written, not before the rename
};

const KillCase KillCases[] = {
    {"replacing, killed before the rename", true, false, false},
    {"no unnamed files, killed before the rename", false, true, false},
    {"no unnamed files, replacing, killed before the rename", true, true, false},
    {"no unnamed files, killed while writing", false, true, true},
};

std::string Kit(size_t size)
{
    std::string content(size, '\0');
    for (size_t i = 0; i < size; i++)
        content[i] = static_cast<char>((i * 7919u) >> 5);
    return content;
}

} // namespace

TEST_F(Interruption, ACopyKilledBeforeItsTargetIsNamedLeavesNoTemporaryAfterTheNextRun)
{
    WriteFile(Scratch + "/kit/Zarquel.DOC", Kit(200 * 1024));
    WriteFile(Scratch + "/kit/Zarquel.TXT", "text");
    MapDrive('d', Scratch + "/kit");
    for (const KillCase &c : KillCases) {
        SCOPED_TRACE(c.name);
        std::string folder = DriveC + "/" + c.name;
        MakeFolder(folder);
        std::string windows = std::string("C:\\") + c.name + "\\";
        if (c.replacing)
            WriteFile(folder + "/Zarquel.DOC", "the older copy");
        ASSERT_TRUE(KilledWhile([&] {
            if (c.noUnnamed)
                HostSystem.open = NoUnnamedFiles;
            if (c.duringData) {
                RefuseInKernelCopies();
                HostSystem.write = KilledAfterAWrite;
            } else {
                HostSystem.rename = KilledBeforeRename;
            }
            CopyFileA("D:\\Zarquel.DOC", (windows + "Zarquel.DOC").c_str(), FALSE);
        }));
        // The kill left the temporary, and the target as it was.
        std::string before = ListFolder(folder);
        EXPECT_NE(before.find(".zarquel-write-"), std::string::npos) << before;
        EXPECT_EQ(ReadFile(folder + "/Zarquel.DOC"), c.replacing ? "the older copy" : "<missing>");

        // The next run's first copy into the folder, of another file, removes it.
        UseAsARun(Prefix);
        if (c.noUnnamed)
            HostSystem.open = NoUnnamedFiles;
        EXPECT_TRUE(CopyFileA("D:\\Zarquel.TXT", (windows + "Zarquel.TXT").c_str(), FALSE));
        ResetHostSystemCalls();
        EXPECT_EQ(ListFolder(folder), c.replacing ? "Zarquel.DOC | Zarquel.TXT" : "Zarquel.TXT");
    }
}

TEST_F(Interruption, OnlyOurOwnUnlockedTemporariesAreRemoved)
{
    std::string folder = Scratch + "/out";
    MakeFolder(folder);
    // A live run's temporary, being written (locked), in the same folder.
    HostFileWrite live;
    ASSERT_EQ(BeginFileWrite(live, folder.c_str(), 0644, NamedTemporary), 0);
    std::string liveName = ListFolder(folder);
    ASSERT_EQ(liveName.rfind(".zarquel-write-", 0), 0u) << liveName;
    // Names like a temporary's that are not one of ours, and one that is.
    MakeFolder(folder + "/.zarquel-write-folder");
    WriteFile(folder + "/.zarquel-write-abc", "a shorter name");
    WriteFile(folder + "/.zarquel-write-ABCDEF", "capitals");
    WriteFile(folder + "/.zarquel-write-abcdefg", "a longer name");
    WriteFile(folder + "/zarquel-write-abcdef", "no dot");
    ASSERT_EQ(symlink("nowhere", (folder + "/.zarquel-write-link00").c_str()), 0);
    WriteFile(folder + "/.zarquel-write-left00", "left by a killed run");
    const char *others[] = {".zarquel-write-ABCDEF",  ".zarquel-write-abc",
                            ".zarquel-write-abcdefg", ".zarquel-write-folder",
                            ".zarquel-write-link00",  "zarquel-write-abcdef"};

    // Another run's write into the folder.
    HostFileWrite other;
    ASSERT_EQ(BeginFileWrite(other, folder.c_str(), 0644, NamedTemporary), 0);
    ASSERT_TRUE(WriteAll(other.descriptor, "other", 5));
    ASSERT_EQ(FinishFileWrite(other, (folder + "/Other.txt").c_str()), 0);
    EXPECT_FALSE(Exists(folder + "/.zarquel-write-left00"));
    EXPECT_TRUE(Exists(folder + "/" + liveName));
    for (const char *name : others)
        EXPECT_TRUE(Exists(folder + "/" + name)) << name;
    EXPECT_EQ(ReadFile(folder + "/Other.txt"), "other");

    // The live run finishes normally.
    ASSERT_TRUE(WriteAll(live.descriptor, "live", 4));
    ASSERT_EQ(FinishFileWrite(live, (folder + "/Live.txt").c_str()), 0);
    EXPECT_EQ(ReadFile(folder + "/Live.txt"), "live");
    EXPECT_FALSE(Exists(folder + "/" + liveName));
    for (const char *name : others)
        EXPECT_TRUE(Exists(folder + "/" + name)) << name;
}

namespace
{

// What another process does to the source while the copy reads it.
enum Change { RewrittenInPlace, Truncated, Appended, AttributesChanged };

std::string SourcePath;
Change SourceChange;
bool Changed;

// Changes the source, through a descriptor of its own, at the copy's first
// read of it: the copy is held there until the change is made.
void ChangeTheSourceOnce()
{
    if (Changed)
        return;
    Changed = true;
    int file = open(SourcePath.c_str(), O_WRONLY);
    ASSERT_GE(file, 0);
    switch (SourceChange) {
    case RewrittenInPlace:
        ASSERT_EQ(pwrite(file, "REWRITTEN", 9, 100 * 1024), 9);
        break;
    case Truncated:
        ASSERT_EQ(ftruncate(file, 1000), 0);
        break;
    case Appended:
        ASSERT_EQ(pwrite(file, "MORE", 4, 200 * 1024), 4);
        break;
    case AttributesChanged:
        ASSERT_EQ(fchmod(file, 0444), 0);
        break;
    }
    close(file);
}

ssize_t ChangingRead(int descriptor, void *buffer, size_t size)
{
    ssize_t got = HostSystemDefaults.read(descriptor, buffer, size);
    ChangeTheSourceOnce();
    return got;
}

#if defined(__linux__)
ssize_t ChangingCopy(int source, off_t *sourceOffset, int target, off_t *targetOffset, size_t size,
                     unsigned flags)
{
    size_t part = size < 64 * 1024 ? size : 64 * 1024;
    ssize_t done =
        HostSystemDefaults.copy_file_range(source, sourceOffset, target, targetOffset, part, flags);
    ChangeTheSourceOnce();
    return done;
}
#endif

} // namespace

TEST_F(Interruption, ASourceChangedWhileItIsCopiedFailsThatCopyAsASharingViolation)
{
    const Change changes[] = {RewrittenInPlace, Truncated, Appended, AttributesChanged};
    const char *names[] = {"rewritten in place", "truncated", "appended to", "attributes changed"};
    MapDrive('d', Scratch + "/kit");
    MakeFolder(DriveC + "/Zarquel");
    for (bool inKernel : {false, true}) {
        for (bool replacing : {false, true}) {
            for (size_t i = 0; i < sizeof changes / sizeof changes[0]; i++) {
                SCOPED_TRACE(std::string(names[i]) + (inKernel ? ", in-kernel copy" : ", reads") +
                             (replacing ? ", replacing" : ", new"));
                SourcePath = WriteFile(Scratch + "/kit/Zarquel.DOC", Kit(200 * 1024));
                // The kit's files are older than the run (else a change within
                // the same tick of a coarse clock would keep the same times).
                struct timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
                ASSERT_EQ(utimensat(AT_FDCWD, SourcePath.c_str(), past, 0), 0);
                std::string target = DriveC + "/Zarquel/Zarquel.DOC";
                unlink(target.c_str());
                if (replacing)
                    WriteFile(target, "the older copy");
                SourceChange = changes[i];
                Changed = false;
                RefuseInKernelCopies();
                if (inKernel) {
#if defined(__linux__)
                    HostSystem.copy_file_range = ChangingCopy;
#endif
                } else {
                    HostSystem.read = ChangingRead;
                }
                SetLastError(0);
                EXPECT_FALSE(CopyFileA("D:\\Zarquel.DOC", "C:\\Zarquel\\Zarquel.DOC", FALSE));
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
                EXPECT_TRUE(Changed);
                ResetHostSystemCalls();
                // Nothing torn under the target's name, no temporary.
                EXPECT_EQ(ReadFile(target), replacing ? "the older copy" : "<missing>");
                EXPECT_EQ(ListFolder(DriveC + "/Zarquel"), replacing ? "Zarquel.DOC" : "");
                chmod(SourcePath.c_str(), 0644);
            }
        }
    }
    // Left alone, the same copy succeeds.
    EXPECT_TRUE(CopyFileA("D:\\Zarquel.DOC", "C:\\Zarquel\\Zarquel.DOC", FALSE));
    EXPECT_TRUE(ReadFile(DriveC + "/Zarquel/Zarquel.DOC") == ReadFile(SourcePath));
}
