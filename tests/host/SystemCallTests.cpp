// The host platform's system-call table: stand-ins put in place at run time
// reach the Windows operations, and the host's calls come back on reset.
// Faults that a test machine cannot make (a full disk at a mkdir, a kernel
// without in-kernel copies, a read error in the middle of a copy) are made here.
#include "HostFixture.h"

#include "platform/host/HostSystemCalls.h"

#include <errno.h>
#include <limits.h>
#include <string.h>

namespace
{

class SystemCalls : public HostTest
{
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        WriteFile(Scratch + "/kit/Zarquel.DOC", Content());
        MapDrive('d', Scratch + "/kit");
        MakeFolder(DriveC + "/Zarquel");
    }
    void TearDown() override
    {
        ResetHostSystemCalls();
        HostTest::TearDown();
    }

    // 1 MiB and a few bytes: more than one read takes, whatever the copy's buffer.
    static std::string Content()
    {
        std::string content;
        for (uint32_t i = 0; i < 1024 * 1024 + 3; i++)
            content += static_cast<char>((i * 7919u) >> 5);
        return content;
    }
};

int DiskFull(const char *, mode_t)
{
    errno = ENOSPC;
    return -1;
}

// Reads as the host does until `ReadsLeft` reads have been made, then fails.
int ReadsLeft;
ssize_t FailingRead(int descriptor, void *buffer, size_t size)
{
    if (ReadsLeft-- <= 0) {
        errno = EIO;
        return -1;
    }
    return HostSystemDefaults.read(descriptor, buffer, size);
}

} // namespace

TEST_F(SystemCalls, AStandInIsUsedUntilTheHostsCallIsPutBack)
{
    HostSystem.mkdir = DiskFull;
    SetLastError(0);
    EXPECT_FALSE(CreateDirectoryA("C:\\Zarquel\\Full\\", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(ListFolder(DriveC + "/Zarquel"), "");

    // One entry given back by itself.
    HostSystem.mkdir = HostSystemDefaults.mkdir;
    EXPECT_TRUE(CreateDirectoryA("C:\\Zarquel\\Full\\", nullptr));
    EXPECT_EQ(ListFolder(DriveC + "/Zarquel"), "Full");

    // All of them at once.
    HostSystem.mkdir = DiskFull;
    ResetHostSystemCalls();
    EXPECT_TRUE(CreateDirectoryA("C:\\Zarquel\\Again\\", nullptr));
    EXPECT_EQ(ListFolder(DriveC + "/Zarquel"), "Again | Full");
}

TEST_F(SystemCalls, WithoutInKernelCopiesTheDataIsReadAndWritten)
{
    RefuseInKernelCopies();
    ReadsLeft = INT_MAX;
    HostSystem.read = FailingRead;
    EXPECT_TRUE(CopyFileA("D:\\Zarquel.DOC", "C:\\Zarquel\\Zarquel.DOC", FALSE));
    EXPECT_TRUE(ReadFile(DriveC + "/Zarquel/Zarquel.DOC") == Content());
    EXPECT_LT(ReadsLeft, INT_MAX) << "the data did not go through read";
}

TEST_F(SystemCalls, AReadErrorInTheMiddleOfACopyLeavesNothing)
{
    RefuseInKernelCopies();
    // The first read succeeds, the next fails with the file not yet whole.
    ReadsLeft = 1;
    HostSystem.read = FailingRead;
    SetLastError(0);
    EXPECT_FALSE(CopyFileA("D:\\Zarquel.DOC", "C:\\Zarquel\\Zarquel.DOC", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
    // Neither the target's name nor a temporary file.
    EXPECT_EQ(ListFolder(DriveC + "/Zarquel"), "");
}
