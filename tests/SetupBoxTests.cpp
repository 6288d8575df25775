// The destination folder dialog: opening, the entry's normalisation and
// validation, the folder creation outcomes, Cancel and the copy decision.
#include "double/TestDouble.h"
#include "installer/InstallerState.h"
#include "installer/PathText.h"
#include "ui/SetupBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// These three strings are the records the double keeps for MessageBoxA, compared whole; a change
// to a box's text, caption or flags in the dialog breaks every comparison that uses them.
const char InvalidSpecification[] = "MessageBoxA(null, \"Invalid specification for destination "
                                    "folder.\", \"ERROR\", 0x1010)";
const char InvalidPath[] =
    "MessageBoxA(null, \"Invalid path to specified destination folder.\", \"ERROR\", 0x1010)";
const char UseExisting[] = "MessageBoxA(null, \"A folder with that name already exists.\\nUse "
                           "that folder?\", \"PROCEED?\", 0x1021)";

// Each test, and each pass of a looping test, calls Open again; the single-element call checks in
// those loops rely on Start beginning a fresh call record.
class SetupBox : public testing::Test
{
  protected:
    // Open creates the dialog without sending WM_INITDIALOG, so OK is pressed on a field holding
    // only what PressOkWith typed; the opening test sends WM_INITDIALOG itself.
    void Open(Double::Scenario scenario = {})
    {
        Double::Start(scenario);
        // The setup folder is what the own-folder test compares the accepted entry against, so
        // "E:\Plots" needs copying here; tests that want another setup folder overwrite it after
        // Open, before pressing OK.
        strcpy(InstallerState.SetupFolder, "D:\\DISK1\\");
        strcpy(InstallerState.ProgramsFolder, "C:\\WINDOWS\\Start Menu\\Programs\\");
        dialog = Double::MakeDialog("SetupBox", SetupBoxProc);
    }

    // The user types `entry` and presses OK; returns the procedure's result.
    INT_PTR PressOkWith(const std::string &entry)
    {
        // Control 101 is the destination field that the procedure reads on OK.
        SetDlgItemTextA(dialog, 101, entry.c_str());
        return Command(IDOK);
    }

    INT_PTR Command(int id)
    {
        // Remembering the number of calls so far lets CommandCalls leave out the setup calls, such
        // as the SetDlgItemTextA above, and return only what this command caused.
        calls = Double::Calls().size();
        // The identifier goes in the low word and 0 in the high word; the procedure ignores the
        // high word, as the last SetupBox test shows.
        return SetupBoxProc(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    }

    // The calls made since the last command.
    std::vector<std::string> CommandCalls() const
    {
        // The slice starts at the index saved by Command, so no Start may come between the command
        // and this call.
        return {Double::Calls().begin() + static_cast<long>(calls), Double::Calls().end()};
    }

    HWND dialog = nullptr;
    // Index into the double's call record at the start of the latest command.
    size_t calls = 0;
};

} // namespace

TEST_F(SetupBox, OpensCentredWithTheFoldersAndTheFocusOnOk)
{
    Open();
    // Returning 0 tells the platform that the procedure has set the focus itself, to OK, rather
    // than leaving it on the first control.
    EXPECT_EQ(SetupBoxProc(dialog, WM_INITDIALOG, 0, 0), 0);
    // 301 x 150 in the middle of the 640 x 480 desktop.
    RECT place = Double::WindowRect(dialog);
    // The dialog is 301 x 150 on a 640 x 480 desktop: (640 - 301) / 2 = 169 and (480 - 150) / 2 =
    // 165, giving right 169 + 301 = 470 and bottom 165 + 150 = 315.
    EXPECT_THAT((std::vector<LONG>{place.left, place.top, place.right, place.bottom}),
                ElementsAre(169, 165, 470, 315));
    EXPECT_EQ(Double::WindowText(Double::Window("SetupBox.101")), "C:\\Zarquel\\");
    EXPECT_EQ(Double::WindowText(Double::Window("SetupBox.102")),
              "C:\\WINDOWS\\Start Menu\\Programs\\");
    // The limit of 260 pairs with the 260-byte read on OK, which leaves room for the terminator,
    // so at most 259 characters arrive.
    EXPECT_THAT(Double::CallsTo("SendMessageA"),
                ElementsAre("SendMessageA(SetupBox.101, EM_LIMITTEXT, 260, 0)"));
    // Control 1 is IDOK.
    EXPECT_THAT(Double::CallsTo("SetFocus"), ElementsAre("SetFocus(SetupBox.1)"));
}

TEST_F(SetupBox, AcceptsACreatedFolderInTheOrderTheCallsMatter)
{
    Open();
    EXPECT_EQ(PressOkWith("E:\\Plots"), 1);
    // SetLastError(0) must come right before CreateDirectoryA so that the GetLastError after it
    // reports this creation and not an older failure.
    EXPECT_THAT(CommandCalls(),
                ElementsAre("GetDlgItemTextA(SetupBox, 101, 260)", "SetLastError(0)",
                            "CreateDirectoryA(\"E:\\Plots\\\", null)", "GetLastError()",
                            "EndDialog(SetupBox, 1)"));
    // The stored folder is the entry with a backslash added.
    EXPECT_STREQ(InstallerState.DestFolder, "E:\\Plots\\");
    // Only zero versus nonzero matters; "E:\Plots\" is not the setup folder.
    EXPECT_NE(InstallerState.CopyNeeded, 0);
}

TEST_F(SetupBox, NormalisesTheEntryBeforeCreatingIt)
{
    // "C:\" and 255 letters make 258 characters.
    const std::string folder258 = "C:\\" + std::string(255, 'd');
    const std::string folder259 = folder258 + "e";
    const struct {
        std::string entry;
        std::string created; // the folder CreateDirectoryA gets
    } cases[] = {
        {"", "C:\\Zarquel\\"},
        {"   ", "C:\\Zarquel\\"},
        {"D:\\Data  ", "D:\\Data\\"},
        {"D:\\Data\\\t", "D:\\Data\\"},
        {"D:\\Data\r\n", "D:\\Data\\"},
        {"D:\\Data\\", "D:\\Data\\"},
        // Letters of the code page beyond ASCII are kept, at either end.
        {"\xC4:\\Daten\xA0", "\xC4:\\Daten\xA0\\"},
        // 258 characters take the backslash; the 259th fills the field exactly.
        {folder258, folder258 + "\\"},
        {folder258 + "\\", folder258 + "\\"},
        // Only 259 characters of a 260-character entry are read.
        {folder258 + "\\x", folder258 + "\\"},
    };
    // Every case reopens the dialog, so the call checks see only that case's calls; an empty or
    // blank entry falls back to the default folder.
    for (const auto &c : cases) {
        Open();
        EXPECT_EQ(PressOkWith(c.entry), 1);
        // Exactly one creation, of the normalised path.
        EXPECT_THAT(Double::CallsTo("CreateDirectoryA"),
                    ElementsAre("CreateDirectoryA(" + Double::Quote(c.created.c_str()) + ", null)"))
            << Double::Quote(c.entry.c_str());
        EXPECT_EQ(InstallerState.DestFolder, c.created);
        EXPECT_THAT(Double::CallsTo("EndDialog"), ElementsAre("EndDialog(SetupBox, 1)"));
    }
}

TEST_F(SetupBox, RefusesAMalformedEntryWithoutCreatingAnything)
{
    // 3 + 256 = 259 characters fill the field, so the added backslash would go past it; the entry
    // is refused instead of being cut.
    const std::string folder259 = "C:\\" + std::string(256, 'd');
    const std::string entries[] = {
        " D:\\Data",
        "\tD:\\Data",
        // No room for the backslash: refused rather than cut to another folder.
        folder259,
        folder259 + "x",
    };
    // Leading blanks are not trimmed, so " D:\Data" is refused rather than being cleaned up.
    for (const std::string &entry : entries) {
        Open();
        EXPECT_EQ(PressOkWith(entry), 1) << Double::Quote(entry.c_str());
        EXPECT_THAT(Double::CallsTo("CreateDirectoryA"), IsEmpty());
        // Only the message appears and EndDialog is not called, so the dialog stays open for a
        // correction.
        EXPECT_THAT(Double::CallsTo("MessageBoxA"), ElementsAre(InvalidSpecification));
        EXPECT_THAT(Double::CallsTo("EndDialog"), IsEmpty());
        // Even a refused entry must leave DestFolder terminated inside its array.
        EXPECT_LT(strlen(InstallerState.DestFolder), sizeof InstallerState.DestFolder);
    }
}

TEST_F(SetupBox, TheLastErrorAfterCreationDecides)
{
    const struct {
        DWORD lastError;
        std::deque<int> answers;
        std::vector<std::string> messages;
        bool accepted;
    } cases[] = {
        {ERROR_SUCCESS, {}, {}, true},
        {ERROR_ALREADY_EXISTS, {IDOK}, {UseExisting}, true},
        {ERROR_ALREADY_EXISTS, {IDCANCEL}, {UseExisting}, false},
        {ERROR_ALREADY_EXISTS, {0}, {UseExisting}, false}, // the box could not be shown
        {ERROR_PATH_NOT_FOUND, {}, {InvalidPath}, false},
        {ERROR_ACCESS_DENIED, {}, {InvalidSpecification}, false},
        {ERROR_INVALID_NAME, {}, {InvalidSpecification}, false},
    };
    for (const auto &c : cases) {
        Double::Scenario scenario;
        // The error is keyed by the path CreateDirectoryA receives, which is the entry with its
        // backslash.
        scenario.directoryErrors["E:\\Plots\\"] = c.lastError;
        scenario.messageBoxAnswers = c.answers;
        Open(scenario);
        // 7 is a marker: any other value afterwards shows that the copy decision ran. Only IDOK on
        // the question accepts; IDCANCEL and 0 refuse. Of the other errors, only
        // ERROR_PATH_NOT_FOUND gets its own message.
        InstallerState.CopyNeeded = 7;

        EXPECT_EQ(PressOkWith("E:\\Plots"), 1);

        EXPECT_EQ(Double::CallsTo("MessageBoxA"), c.messages) << "last error " << c.lastError;
        EXPECT_EQ(Double::CallsTo("EndDialog").size(), c.accepted ? 1u : 0u)
            << "last error " << c.lastError;
        // The copy decision is made only on acceptance.
        EXPECT_EQ(InstallerState.CopyNeeded != 7, c.accepted) << "last error " << c.lastError;
    }
}

TEST_F(SetupBox, AStaleLastErrorDoesNotLeakIntoTheOutcome)
{
    Open();
    // A successful creation can leave the last error untouched, so without the procedure's own
    // SetLastError(0) this value would be read as "already exists" and ask a needless question.
    SetLastError(ERROR_ALREADY_EXISTS); // left by some earlier call
    EXPECT_EQ(PressOkWith("E:\\New"), 1);
    EXPECT_THAT(Double::CallsTo("MessageBoxA"), IsEmpty());
    EXPECT_THAT(Double::CallsTo("EndDialog"), ElementsAre("EndDialog(SetupBox, 1)"));
}

TEST_F(SetupBox, ARefusedEntryCanBeCorrectedAndTheNextOkReadsTheFieldAgain)
{
    Double::Scenario scenario;
    scenario.directoryErrors["D:\\No\\Such\\Place\\"] = ERROR_PATH_NOT_FOUND;
    Open(scenario);

    EXPECT_EQ(PressOkWith("D:\\No\\Such\\Place"), 1);
    // DestFolder is written before the creation is tried, so even a refused entry is already
    // stored.
    EXPECT_STREQ(InstallerState.DestFolder, "D:\\No\\Such\\Place\\");
    EXPECT_EQ(PressOkWith("D:\\Place"), 1);

    // Across both presses there is one message and one EndDialog, and the final folder comes from
    // the second read of the field.
    EXPECT_THAT(Double::CallsTo("MessageBoxA"), ElementsAre(InvalidPath));
    EXPECT_THAT(Double::CallsTo("EndDialog"), ElementsAre("EndDialog(SetupBox, 1)"));
    EXPECT_STREQ(InstallerState.DestFolder, "D:\\Place\\");
}

TEST_F(SetupBox, CopyingIsSkippedOnlyForTheInstallersOwnFolder)
{
    const struct {
        const char *setupFolder;
        const char *entry;
        bool copyNeeded;
    } cases[] = {
        {"D:\\DISK1\\", "d:\\disk1", false},
        {"D:\\DISK1\\", "D:\\DISK1\\", false},
        {"D:\\DISK1\\", "D:\\DISK2", true},
        {"D:\\DISK1\\", "D:\\DISK1\\SUB", true},
        // Only A to Z fold: an accented capital differs from its small letter.
        {"D:\\\xC4RGER\\", "d:\\\xE4rger", true},
        {"D:\\\xC4RGER\\", "d:\\\xC4rger", false},
    };
    for (const auto &c : cases) {
        Open();
        // Overwriting after Open works because the decision is made only when OK is pressed.
        strcpy(InstallerState.SetupFolder, c.setupFolder);
        PressOkWith(c.entry);
        EXPECT_EQ(InstallerState.CopyNeeded != 0, c.copyNeeded) << c.entry;
    }
}

TEST_F(SetupBox, UnderCodePage932AFinalTrailByte5CIsNoBackslash)
{
    // 3 + 253 = 256 bytes; adding one pair makes 258 bytes, and the backslash makes 259.
    const std::string folder256 = "C:\\" + std::string(253, 'd');
    const struct {
        std::string entry;
        std::string created;
    } cases[] = {
        // "C:\Zarquel" hyo (95 5C), so (83 5C), "Program Files\" kinou (8B 40 94 5C)
        {"C:\\Zarquel\x95\x5C", "C:\\Zarquel\x95\x5C\\"},
        {"C:\\\x83\x5C", "C:\\\x83\x5C\\"},
        {"C:\\Program Files\\\x8B\x40\x94\x5C", "C:\\Program Files\\\x8B\x40\x94\x5C\\"},
        {"C:\\Zarquel\x95\x5C\\", "C:\\Zarquel\x95\x5C\\"},
        {"C:\\Zarquel\x95\x5C  ", "C:\\Zarquel\x95\x5C\\"},
        // 258 bytes ending in a pair take the backslash.
        {folder256 + "\x95\x5C", folder256 + "\x95\x5C\\"},
    };
    for (const auto &c : cases) {
        Double::Scenario scenario;
        // With this table, a 5C after a lead byte is a trail byte, so whether the entry already
        // ends in a backslash has to be worked out by walking from the start, not by looking at
        // the last byte alone.
        scenario.leadBytes = Double::CodePage932LeadBytes();
        Open(scenario);
        EXPECT_EQ(PressOkWith(c.entry), 1);
        EXPECT_THAT(Double::CallsTo("CreateDirectoryA"),
                    ElementsAre("CreateDirectoryA(" + Double::Quote(c.created.c_str()) + ", null)"))
            << Double::Quote(c.entry.c_str());
    }

    // Refused: 259 bytes ending in a pair leave no room for the backslash; a
    // lone lead byte at the end would take the backslash as its trail byte.
    for (const std::string &entry : {folder256 + "e\x95\x5C", std::string("C:\\Data\x95")}) {
        Double::Scenario scenario;
        scenario.leadBytes = Double::CodePage932LeadBytes();
        Open(scenario);
        EXPECT_EQ(PressOkWith(entry), 1);
        // Contains is used here because only the message's presence is checked, not the full
        // sequence of calls.
        EXPECT_THAT(CommandCalls(), testing::Contains(InvalidSpecification))
            << Double::Quote(entry.c_str());
        EXPECT_THAT(Double::CallsTo("CreateDirectoryA"), IsEmpty());
    }
}

TEST_F(SetupBox, UnderCodePage932OnlySingleByteLettersFoldInTheOwnFolderTest)
{
    // kitto (83 4C 83 62 83 67) and netto (83 6C 83 62 83 67) differ in a trail
    // byte that is 'L' or 'l' when read alone.
    const struct {
        const char *setupFolder;
        const char *entry;
        bool copyNeeded;
    } cases[] = {
        {"D:\\\x83\x4C\x83\x62\x83\x67\\", "D:\\\x83\x6C\x83\x62\x83\x67", true},
        {"D:\\\x83\x6C\x83\x62\x83\x67\\", "D:\\\x83\x4C\x83\x62\x83\x67", true},
        {"D:\\\x83\x4C\x83\x62\x83\x67\\", "d:\\\x83\x4C\x83\x62\x83\x67", false},
        {"D:\\KIT\x83\x4C\\", "d:\\kit\x83\x4C", false},
        {"D:\\\x83\x5C\\", "D:\\\x83\x5C", false},
    };
    for (const auto &c : cases) {
        Double::Scenario scenario;
        scenario.leadBytes = Double::CodePage932LeadBytes();
        Open(scenario);
        strcpy(InstallerState.SetupFolder, c.setupFolder);
        PressOkWith(c.entry);
        EXPECT_EQ(InstallerState.CopyNeeded != 0, c.copyNeeded) << Double::Quote(c.entry);
    }
}

// The results are byte differences, checked in both argument orders; each swap must negate the
// result.
TEST(CompareIgnoringAsciiCase, UnderCodePage932ComparesTwoByteCharactersAsTheyAre)
{
    Double::Scenario scenario;
    scenario.leadBytes = Double::CodePage932LeadBytes();
    Double::Start(scenario);
    const struct {
        const char *first;
        const char *second;
        int result;
    } cases[] = {
        {"\x83\x4C", "\x83\x6C", 0x4C - 0x6C},
        {"\x83\x6C", "\x83\x4C", 0x6C - 0x4C},
        {"ab\x83\x4Cz", "AB\x83\x4CZ", 0},
        // A lead byte before the end is one byte; after a pair, letters fold again.
        {"\x83", "\x83", 0},
        {"\x83", "\x83\x61", -0x61},
        {"\x83\x61q", "\x83\x61Q", 0},
        // The pair and a lone lead byte: the trail byte against the end.
        {"a\x83z", "A\x83", 'z'},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CompareIgnoringAsciiCase(c.first, c.second), c.result)
            << Double::Quote(c.first) << " against " << Double::Quote(c.second);
        EXPECT_EQ(CompareIgnoringAsciiCase(c.second, c.first), -c.result);
    }
}

TEST(CompareIgnoringAsciiCase, GivesTheDifferenceOfTheFirstDifferingBytes)
{
    const struct {
        const char *first;
        const char *second;
        int result;
    } cases[] = {
        {"abc", "ABC", 0},     {"", "", 0},
        {"a", "B", 'A' - 'B'}, {"ab", "a", 'B'},
        {"a", "ab", -'B'},     {"\xFF", "", 255},
        {"", "\xFF", -255},    {"\xE4", "\xC4", 0xE4 - 0xC4},
        {"[", "{", '[' - '{'}, // brackets are not letters
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareIgnoringAsciiCase(c.first, c.second), c.result)
            << Double::Quote(c.first) << " against " << Double::Quote(c.second);
}

TEST_F(SetupBox, CancelEndsWithZeroAndTouchesNothing)
{
    Open();
    InstallerState.CopyNeeded = 1;
    // Cancel is handled, so the result is 1, but ends with 0, reads no field and keeps the folder
    // and copy flag it had before.
    EXPECT_EQ(Command(IDCANCEL), 1);
    EXPECT_THAT(CommandCalls(), ElementsAre("EndDialog(SetupBox, 0)"));
    EXPECT_EQ(InstallerState.CopyNeeded, 1);
    EXPECT_STREQ(InstallerState.DestFolder, "C:\\Zarquel\\");
}

TEST_F(SetupBox, LeavesOtherCommandsAndMessagesToThePlatform)
{
    Open();
    // Unhandled commands and messages return 0, so the dialog manager does its default processing
    // for them.
    EXPECT_EQ(Command(101), 0);
    EXPECT_EQ(Command(102), 0);
    EXPECT_EQ(SetupBoxProc(dialog, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(SetupBoxProc(dialog, WM_SETTEXT, 0, 0), 0);
    // The notification code in the high word is not looked at.
    EXPECT_EQ(SetupBoxProc(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 1), 0), 1);
    EXPECT_THAT(Double::CallsTo("EndDialog"), ElementsAre("EndDialog(SetupBox, 0)"));
}

TEST(TrimTrailingBlanks, RemovesBlanksAndControlCharactersAtTheEndOnly)
{
    const struct {
        const char *text;
        const char *trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"D:\\Data \x01\x1F", "D:\\Data"},
        {" D:\\My Data ", " D:\\My Data"},
        {"D:\\Data\x7F", "D:\\Data\x7F"},
        {"D:\\Data\xA0", "D:\\Data\xA0"},
    };
    for (const auto &c : cases) {
        // 64 bytes hold every case's text and its terminator.
        char text[64];
        strcpy(text, c.text);
        TrimTrailingBlanks(text);
        EXPECT_STREQ(text, c.trimmed) << Double::Quote(c.text);
    }
}
