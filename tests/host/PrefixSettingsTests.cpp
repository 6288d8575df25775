// The prefix's settings: the Windows directory that GetWindowsDirectoryA
// gives and that a fresh prefix is set up with, and every bad settings file
// leaving the default with a message that names the file, the line and the fault.
#include "HostFixture.h"

#include "platform/host/PrefixSettings.h"

#include <gmock/gmock.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testing::HasSubstr;

namespace
{

// A fresh prefix folder holding only `settings`; GetWindowsDirectoryA's
// answer in `windows` and what the platform said on standard error.
struct Outcome {
    std::string windows;
    std::string message;
    UINT codePage; // GetACP
};

class PrefixSettingsTest : public HostTest
{
  protected:
    Outcome Run(const std::string &settings, const std::string &name = "with-settings")
    {
        std::string prefix = Scratch + "/" + name;
        WriteFile(prefix + "/settings", settings);
        UsePrefix(prefix.c_str());
        testing::internal::CaptureStderr();
        char folder[MAX_PATH];
        UINT length = GetWindowsDirectoryA(folder, sizeof folder);
        Outcome outcome{std::string(folder, length < sizeof folder ? length : 0),
                        testing::internal::GetCapturedStderr(), GetACP()};
        return outcome;
    }
};

} // namespace

TEST_F(PrefixSettingsTest, AChosenWindowsDirectoryIsTheOneGivenAndSetUp)
{
    // 247 characters, the longest folder Windows can create, in Windows-1252.
    std::string windows = "C:\\Syst\xC3\xA8me\\" + std::string(236, 'W');
    Outcome outcome = Run("# the machine\n\n  WindowsDirectory = " + windows + " \r\n");
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(outcome.windows, "C:\\Syst\xE8me\\" + std::string(236, 'W'));
    EXPECT_EQ(outcome.windows.size(), 247u);
    std::string programs = Scratch + "/with-settings/drive_c/Syst\xC3\xA8me/" +
                           std::string(236, 'W') + "/Start Menu/Programs";
    EXPECT_TRUE(Exists(programs)) << programs;
    EXPECT_FALSE(Exists(Scratch + "/with-settings/drive_c/WINDOWS"));

    // Too small a buffer: the room needed, the buffer untouched.
    char small[247] = "untouched";
    EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), 248u);
    EXPECT_STREQ(small, "untouched");
}

// The ANSI code page: GetACP gives it, and the Windows directory is written
// in it, the setting's line before or after the directory's.
TEST_F(PrefixSettingsTest, AChosenCodePageIsGivenAndWritesTheWindowsDirectory)
{
    const struct {
        const char *settings;
        UINT codePage;
        const char *windows; // ANSI, in that code page
        const char *folder;  // below drive_c
    } cases[] = {
        {"AnsiCodePage=932\nWindowsDirectory=C:\\\xE8\xA1\xA8", 932, "C:\\\x95\x5C",
         "\xE8\xA1\xA8"}, // 表, whose trail byte is the backslash
        {"WindowsDirectory=C:\\\xE8\xA1\xA8\r\n AnsiCodePage = 932 ", 932, "C:\\\x95\x5C",
         "\xE8\xA1\xA8"},
        {"AnsiCodePage=936\nWindowsDirectory=C:\\\xE8\xBF\x90", 936, "C:\\\xD4\xCB",
         "\xE8\xBF\x90"}, // 运
        {"AnsiCodePage=950\nWindowsDirectory=C:\\\xE5\x8A\x9F", 950, "C:\\\xA5\x5C",
         "\xE5\x8A\x9F"}, // 功
        {"AnsiCodePage=949\nWindowsDirectory=C:\\\xEC\x9C\x88", 949, "C:\\\xC0\xA9",
         "\xEC\x9C\x88"}, // 윈
        {"AnsiCodePage=1252", 1252, "C:\\WINDOWS", "WINDOWS"},
        {"AnsiCodePage=1251\nWindowsDirectory=C:\\\xD0\x9E\xD0\xA1", 1251, "C:\\\xCE\xD1",
         "\xD0\x9E\xD0\xA1"}, // ОС
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.settings);
        std::string prefix = "prefix" + std::to_string(&each - cases);
        Outcome outcome = Run(each.settings, prefix);
        EXPECT_EQ(outcome.message, "");
        EXPECT_EQ(outcome.codePage, each.codePage);
        EXPECT_EQ(outcome.windows, each.windows);
        EXPECT_TRUE(
            Exists(Scratch + "/" + prefix + "/drive_c/" + each.folder + "/Start Menu/Programs"));
    }
}

TEST_F(PrefixSettingsTest, NoSettingsFileIsTheDefault)
{
    std::string prefix = Scratch + "/plain";
    UsePrefix(prefix.c_str());
    testing::internal::CaptureStderr();
    char folder[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryA(folder, sizeof folder), 10u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(folder, "C:\\WINDOWS");
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_TRUE(Exists(prefix + "/drive_c/WINDOWS/Start Menu/Programs"));
}

TEST_F(PrefixSettingsTest, ABadFileLeavesTheDefaultAndSaysWhy)
{
    struct Case {
        std::string settings;
        const char *line; // the place named in the message
        const char *fault;
    };
    const Case cases[] = {
        {"WindowsDirectory=C:\\" + std::string(245, 'W'), "line 1", "too long"},
        {"WindowsDirectory=WINDOWS", "line 1", "full path on drive C:"},
        {"WindowsDirectory=\\WINDOWS", "line 1", "full path on drive C:"},
        {"WindowsDirectory=D:\\WINDOWS", "line 1", "full path on drive C:"},
        {"WindowsDirectory=C:WINDOWS", "line 1", "full path on drive C:"},
        {"WindowsDirectory=C:\\", "line 1", "root of drive C:"},
        {"WindowsDirectory=C:\\WIN\x1b[2JDOWS", "line 1", "control character"},
        {"WindowsDirectory=C:\\WIN\tDOWS", "line 1", "control character"},
        {"\nWindowsDirectory=C:\\WINDOWS\\", "line 2", "empty name"},
        {"WindowsDirectory=C:\\A\\\\B", "line 1", "empty name"},
        {"WindowsDirectory=C:\\A\\..\\B", "line 1", ". or .."},
        {"WindowsDirectory=C:\\WINDOWS.", "line 1", "period or a blank"},
        {"WindowsDirectory=C:\\WIN*", "line 1", "does not allow"},
        {"WindowsDirectory=C:\\WIN/DOWS", "line 1", "does not allow"},
        {"WindowsDirectory=C:\\\xE2\x82", "line 1", "not valid UTF-8"},
        {"WindowsDirectory=C:\\\xE2\x84\xA2\xE2\x86\x92", "line 1", "Windows-1252 cannot"},
        {"# a comment\nWindowsDirectory", "line 2", "without '='"},
        {"SystemRoot=C:\\WINNT", "line 1", "unknown setting"},
        // The code page: a number the platform serves, else the whole file is
        // ignored; the Windows directory is written in it, whichever line comes first.
        {"AnsiCodePage=", "line 1", "must be a number"},
        {"AnsiCodePage=932x", "line 1", "must be a number"},
        {"AnsiCodePage=-1", "line 1", "must be a number"},
        {"AnsiCodePage=99999999999", "line 1", "must be a number"},
        {"WindowsDirectory=C:\\WINNT\nAnsiCodePage=65001", "line 2", "cannot serve"},
        {"AnsiCodePage=437", "line 1", "cannot serve"}, // an OEM code page, never ANSI
        {"AnsiCodePage=12", "line 1", "cannot serve"},
        {"WindowsDirectory=C:\\Syst\xC3\xA8me\nAnsiCodePage=932", "line 1", "code page 932 cannot"},
        {std::string("WindowsDirectory=C:\\WIN\0DOWS", 28), "settings", "zero byte"},
        {std::string(PrefixSettingsRoom + 1, '#'), "settings", "larger than 4096 bytes"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.settings.substr(0, 60));
        Outcome outcome = Run(each.settings);
        EXPECT_EQ(outcome.windows, "C:\\WINDOWS");
        EXPECT_EQ(outcome.codePage, 1252u);
        EXPECT_THAT(outcome.message, HasSubstr(Scratch + "/with-settings/settings"));
        EXPECT_THAT(outcome.message, HasSubstr(each.line));
        EXPECT_THAT(outcome.message, HasSubstr(each.fault));
        EXPECT_THAT(outcome.message, HasSubstr("the Windows directory is C:\\WINDOWS\n"));
        // One line: a control character of the file is never shown raw.
        EXPECT_EQ(outcome.message.find('\x1b'), std::string::npos);
        EXPECT_EQ(outcome.message.find('\n'), outcome.message.size() - 1);
    }
}

TEST_F(PrefixSettingsTest, ASettingsNameThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    std::string prefix = Scratch + "/piped";
    MakeFolder(prefix);
    ASSERT_EQ(mkfifo((prefix + "/settings").c_str(), 0600), 0);
    UsePrefix(prefix.c_str());
    testing::internal::CaptureStderr();
    char folder[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryA(folder, sizeof folder), 10u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("not a regular file"));
    EXPECT_STREQ(folder, "C:\\WINDOWS");
}
