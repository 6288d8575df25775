// File attributes on the host: read-only is a file that nobody may write;
// clearing it gives the owner write permission within the umask.
#include "HostFixture.h"

#include <sys/stat.h>

namespace
{

const DWORD ReadOnly = FILE_ATTRIBUTE_READONLY;
const DWORD Archive = FILE_ATTRIBUTE_ARCHIVE;
const DWORD Folder = FILE_ATTRIBUTE_DIRECTORY;

class FileAttributes : public HostTest
{
  protected:
    void SetUp() override
    {
        HostTest::SetUp();
        SavedUmask = umask(022);
        MakeFolder(DriveC + "/Zarquel");
    }
    void TearDown() override
    {
        umask(SavedUmask);
        HostTest::TearDown();
    }

    // A file of C:\Zarquel\ with the permission bits `mode`.
    std::string File(const char *name, mode_t mode)
    {
        std::string path = WriteFile(DriveC + "/Zarquel/" + name, name);
        EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
        return path;
    }

    mode_t SavedUmask = 0;
};

mode_t ModeOf(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(FileAttributes, ReadOnlyIsAFileThatNobodyMayWrite)
{
    const struct {
        const char *name;
        mode_t mode;
        DWORD attributes;
    } rows[] = {
        {"Plain.TXT", 0644, Archive},
        {"Medium.TXT", 0444, ReadOnly | Archive},
        {"Owner.TXT", 0400, ReadOnly | Archive},
        // Someone may write it: not read-only, whoever that is.
        {"Others.TXT", 0442, Archive},
        {"Program.EXE", 0555, ReadOnly | Archive},
    };
    for (const auto &row : rows) {
        File(row.name, row.mode);
        std::string path = std::string("C:\\zarquel\\") + row.name;
        EXPECT_EQ(GetFileAttributesA(path.c_str()), row.attributes) << row.name;
    }
    MakeFolder(DriveC + "/Zarquel/Locked");
    ASSERT_EQ(chmod((DriveC + "/Zarquel/Locked").c_str(), 0555), 0);
    EXPECT_EQ(GetFileAttributesA("C:\\Zarquel"), Folder);
    EXPECT_EQ(GetFileAttributesA("C:\\Zarquel\\"), Folder);
    EXPECT_EQ(GetFileAttributesA("C:\\Zarquel\\LOCKED"), Folder | ReadOnly);
    EXPECT_EQ(GetFileAttributesA("C:\\"), Folder);
}

TEST_F(FileAttributes, FailuresGiveWindowsCodes)
{
    File("Zarquel.TXT", 0644);
    const struct {
        const char *path;
        DWORD lastError;
    } rows[] = {
        {"C:\\Zarquel\\Missing.TXT", ERROR_FILE_NOT_FOUND},
        {"C:\\NoFolder\\Zarquel.TXT", ERROR_PATH_NOT_FOUND},
        {"C:\\Zarquel\\Zarquel.TXT\\Inside.TXT", ERROR_PATH_NOT_FOUND},
        {"Q:\\Zarquel.TXT", ERROR_PATH_NOT_FOUND},
        {"C:\\Zarquel\\Zarquel.TXT\\", ERROR_INVALID_NAME},
        {"C:\\Zarquel\\Zar|quel.TXT", ERROR_INVALID_NAME},
        {nullptr, ERROR_PATH_NOT_FOUND},
    };
    for (const auto &row : rows) {
        const char *shown = row.path ? row.path : "(null)";
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(row.path), INVALID_FILE_ATTRIBUTES) << shown;
        EXPECT_EQ(GetLastError(), row.lastError) << shown;
        SetLastError(0);
        EXPECT_EQ(SetFileAttributesA(row.path, FILE_ATTRIBUTE_NORMAL), FALSE) << shown;
        EXPECT_EQ(GetLastError(), row.lastError) << shown;
    }
    EXPECT_EQ(ModeOf(DriveC + "/Zarquel/Zarquel.TXT"), 0644u);
}

TEST_F(FileAttributes, SettingReadOnlyTakesEveryWritePermission)
{
    const struct {
        mode_t before;
        mode_t after;
    } rows[] = {{0644, 0444}, {0666, 0444}, {0755, 0555}, {0600, 0400}, {0444, 0444}};
    for (const auto &row : rows) {
        std::string path = File("Zarquel.TXT", row.before);
        EXPECT_NE(SetFileAttributesA("C:\\Zarquel\\zarquel.txt", ReadOnly | Archive), FALSE);
        EXPECT_EQ(ModeOf(path), row.after) << std::oct << row.before;
        EXPECT_EQ(GetFileAttributesA("C:\\Zarquel\\Zarquel.TXT"), ReadOnly | Archive);
    }
}

// Clearing gives the owner write permission, as a file created now gets it:
// not more, and not what the umask refuses. A file that someone may write
// already keeps its permissions.
TEST_F(FileAttributes, ClearingReadOnlyLetsTheOwnerWriteWithinTheUmask)
{
    const struct {
        mode_t before;
        mode_t umask;
        DWORD attributes;
        mode_t after;
    } rows[] = {
        {0444, 022, Archive, 0644},
        {0444, 0, Archive, 0644},
        {0555, 077, Archive, 0755},
        {0400, 022, FILE_ATTRIBUTE_NORMAL, 0600},
        // Hidden and system have no form here.
        {0444, 022, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | Archive, 0644},
        {0444, 0200, Archive, 0444},
        {0664, 022, Archive, 0664},
        {0602, 022, Archive, 0602},
    };
    for (const auto &row : rows) {
        std::string path = File("Zarquel.TXT", row.before);
        umask(row.umask);
        EXPECT_NE(SetFileAttributesA("C:\\Zarquel\\Zarquel.TXT", row.attributes), FALSE);
        EXPECT_EQ(ModeOf(path), row.after)
            << std::oct << row.before << " with the umask " << row.umask;
    }
}

TEST_F(FileAttributes, AFolderKeepsItsPermissions)
{
    std::string folder = DriveC + "/Zarquel";
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_NE(SetFileAttributesA("C:\\Zarquel\\", ReadOnly | Folder), FALSE);
    EXPECT_EQ(ModeOf(folder), 0755u);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_NE(SetFileAttributesA("C:\\Zarquel", Folder), FALSE);
    EXPECT_EQ(ModeOf(folder), 0555u);
    EXPECT_NE(SetFileAttributesA("C:\\", FILE_ATTRIBUTE_NORMAL), FALSE);
}

// The installer's repair: a copy from read-only media is read-only, its
// attribute cleared, and the next copy replaces it.
TEST_F(FileAttributes, AClearedCopyIsReplacedByTheNextCopy)
{
    WriteFile(Scratch + "/kit/Zarquel.TXT", "from the medium");
    ASSERT_EQ(chmod((Scratch + "/kit/Zarquel.TXT").c_str(), 0444), 0);
    MapDrive('d', Scratch + "/kit");
    ASSERT_NE(CopyFileA("D:\\Zarquel.TXT", "C:\\Zarquel\\Zarquel.TXT", FALSE), FALSE);
    EXPECT_EQ(CopyFileA("D:\\Zarquel.TXT", "C:\\Zarquel\\Zarquel.TXT", FALSE), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    DWORD attributes = GetFileAttributesA("C:\\Zarquel\\Zarquel.TXT");
    ASSERT_EQ(attributes, ReadOnly | Archive);
    EXPECT_NE(SetFileAttributesA("C:\\Zarquel\\Zarquel.TXT", attributes & ~ReadOnly), FALSE);
    EXPECT_NE(CopyFileA("D:\\Zarquel.TXT", "C:\\Zarquel\\Zarquel.TXT", FALSE), FALSE);
    EXPECT_EQ(ReadFile(DriveC + "/Zarquel/Zarquel.TXT"), "from the medium");
    EXPECT_EQ(ModeOf(Scratch + "/kit/Zarquel.TXT"), 0444u);
}

} // namespace
