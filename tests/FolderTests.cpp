// The two folder derivations and the bounded composition of paths.
#include "double/TestDouble.h"
#include "installer/InstallerState.h"
#include "installer/PathText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using testing::ElementsAre;

TEST(DeriveSetupFolder, KeepsTheNameUpToItsLastBackslashOrColon)
{
    const std::string longFolder = "C:\\" + std::string(240, 'k') + "\\";
    const struct {
        std::string moduleFileName;
        std::string setupFolder;
    } cases[] = {
        {"D:\\DISK1\\INSTALL.EXE", "D:\\DISK1\\"},
        {"A:\\INSTALL.EXE", "A:\\"},
        {"A:INSTALL.EXE", "A:"},
        {"\\\\SERVER\\KIT\\INSTALL.EXE", "\\\\SERVER\\KIT\\"},
        {"INSTALL.EXE", ""},
        {"", ""},
        // Multi-byte characters are not looked at: 0x5C is a backslash wherever it stands.
        {"D:\\\x83\x5C\\INSTALL.EXE", "D:\\\x83\x5C\\"},
        // A name of 259 characters, the most the field takes.
        {longFolder + std::string(259 - longFolder.size(), 'e'), longFolder},
    };
    for (const auto &c : cases) {
        Double::Scenario scenario;
        scenario.moduleFileName = c.moduleFileName;
        Double::Start(scenario);

        DeriveSetupFolder(Double::Module);

        EXPECT_EQ(InstallerState.SetupFolder, c.setupFolder) << c.moduleFileName;
        EXPECT_THAT(Double::Calls(), ElementsAre("GetModuleFileNameA(module, 260)"));
    }
}

TEST(DeriveSetupFolder, UnderCodePage932ATrailByte5CIsPartOfAName)
{
    const struct {
        std::string moduleFileName;
        std::string setupFolder;
    } cases[] = {
        // The kit's folder ends in a trail byte 0x5C: hyo (95 5C), so (83 5C).
        {"D:\\\x95\x5C\\INSTALL.EXE", "D:\\\x95\x5C\\"},
        {"D:\\Zarquel\x83\x5C\\INSTALL.EXE", "D:\\Zarquel\x83\x5C\\"},
        // The installer renamed "sofuto.EXE" (83 5C 83 74 83 67): its name is no folder.
        {"D:\\KIT\\\x83\x5C\x83\x74\x83\x67.EXE", "D:\\KIT\\"},
        {"D:\\\x83\x5C", "D:\\"},
        // A lead byte before the terminating zero is a byte of its own.
        {"D:\\KIT\\A\x83", "D:\\KIT\\"},
        {"D:\\KIT\\\x83", "D:\\KIT\\"},
        // ASCII separators between two-byte characters still count.
        {"D:\\\x8B\x40\x94\x5C\\A:B\\\x94\x5C.EXE", "D:\\\x8B\x40\x94\x5C\\A:B\\"},
    };
    for (const auto &c : cases) {
        Double::Scenario scenario;
        scenario.moduleFileName = c.moduleFileName;
        scenario.leadBytes = Double::CodePage932LeadBytes();
        Double::Start(scenario);

        DeriveSetupFolder(Double::Module);

        EXPECT_EQ(InstallerState.SetupFolder, c.setupFolder)
            << Double::Quote(c.moduleFileName.c_str());
        // What was cut off is zeroed, as far as the name went.
        for (size_t i = c.setupFolder.size(); i < c.moduleFileName.size(); i++)
            ASSERT_EQ(InstallerState.SetupFolder[i], '\0') << "at " << i;
    }
}

TEST(DeriveSetupFolder, AnOverlongModuleNameIsCutByTheCallNotWrittenPastTheField)
{
    Double::Scenario scenario;
    scenario.moduleFileName = "C:\\" + std::string(300, 'n') + "\\INSTALL.EXE";
    Double::Start(scenario);

    DeriveSetupFolder(Double::Module);

    // The call hands over 259 characters, none of them a separator after C:\.
    EXPECT_STREQ(InstallerState.SetupFolder, "C:\\");
}

TEST(DeriveProgramsFolder, AppendsTheStartMenuProgramsFolder)
{
    const std::string windows239 = "C:\\" + std::string(236, 'w');
    const struct {
        std::string windowsDirectory;
        std::string programsFolder;
    } cases[] = {
        {"C:\\WINDOWS", "C:\\WINDOWS\\Start Menu\\Programs\\"},
        // Nothing removes a doubled separator.
        {"C:\\", "C:\\\\Start Menu\\Programs\\"},
        {"", "\\Start Menu\\Programs\\"},
        // 239 characters, the most the call may give, make 260.
        {windows239, windows239 + "\\Start Menu\\Programs\\"},
    };
    for (const auto &c : cases) {
        Double::Scenario scenario;
        scenario.windowsDirectory = c.windowsDirectory;
        Double::Start(scenario);

        DeriveProgramsFolder();

        EXPECT_EQ(InstallerState.ProgramsFolder, c.programsFolder) << c.windowsDirectory;
        EXPECT_THAT(Double::Calls(), ElementsAre("GetWindowsDirectoryA(240)"));
    }
    EXPECT_EQ(strlen(InstallerState.ProgramsFolder), 260u);
}

TEST(DeriveProgramsFolder, AWindowsDirectoryThatDoesNotFitStaysWithinTheField)
{
    Double::Scenario scenario;
    scenario.windowsDirectory = "C:\\" + std::string(400, 'w');
    Double::Start(scenario);

    DeriveProgramsFolder();

    // Whatever the call left in the buffer is cut at 239 characters.
    EXPECT_EQ(strlen(InstallerState.ProgramsFolder), 260u);
}

TEST(ComposeText, RefusesAPathOfTheFullRoomAndEmptiesTheField)
{
    char field[PathRoom];
    const std::string folder = "C:\\" + std::string(242, 'f') + "\\"; // 246 characters

    EXPECT_TRUE(ComposeText(field, folder.c_str(), "Zarquel32.exe")); // 259
    EXPECT_EQ(strlen(field), 259u);

    EXPECT_FALSE(ComposeText(field, folder.c_str(), "Zarquel32.EXE_")); // 260
    EXPECT_STREQ(field, "");
}

TEST(ComposeText, AppendsToTheFieldItself)
{
    char field[PathRoom] = "C:\\WINDOWS";
    EXPECT_TRUE(ComposeText(field, field, "\\Start Menu\\"));
    EXPECT_STREQ(field, "C:\\WINDOWS\\Start Menu\\");
}
