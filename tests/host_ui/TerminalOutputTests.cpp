// What a program's texts can do to the terminal and the trace: no byte of
// theirs reaches the terminal as a control character, and a program that
// shows windows in a loop meets the bounds of the output and of the trace.
#include "Session.h"

#include "platform/host/ui/AnsiText.h"
#include "platform/host/ui/AnswerLines.h"
#include "platform/host/ui/Trace.h"
#include "ui/resources/ResourceIds.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace
{

class TerminalOutputTest : public HostUiSession
{
};

// The first control character (C0 but the line break, DEL, C1 in UTF-8)
// in a UTF-8 text, or npos.
size_t FirstControl(const std::string &text)
{
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F)
            return i;
        unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next < 0xA0)
            return i;
    }
    return std::string::npos;
}

size_t Count(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

} // namespace

TEST(ShownCharacterTest, ControlCharactersShowAsAMiddleDot)
{
    struct Case {
        unsigned char ansi;
        char32_t shown;
    };
    const Case cases[] = {
        {0x1B, 0xB7}, {0x07, 0xB7},   {0x00, 0xB7},   {'\n', 0xB7}, {0x7F, 0xB7}, {0x81, 0xB7},
        {0x9D, 0xB7}, {0x80, 0x20AC}, {0x9B, 0x203A}, {'A', 'A'},   {0xE9, 0xE9}, {0xB7, 0xB7},
    };
    for (const Case &each : cases)
        EXPECT_EQ(HostUi::ShownCharacter(each.ansi), each.shown) << int{each.ansi};
}

TEST_F(TerminalOutputTest, ProgramTextsReachTheAnswerLinesWithoutControlCharacters)
{
    // A message box's caption and text, a window's caption and a modeless
    // window's status line, each with ESC, BEL, DEL and C1 controls.
    Answer("");
    EXPECT_EQ(MessageBoxA(nullptr, "text\x1b[2J\x07\x9d end", "cap\x1b]0;title\x07\x81", MB_OK),
              IDOK);
    HWND window = CreateDialogParamA(nullptr, "ShowBox", nullptr, nullptr, 0);
    ASSERT_NE(window, nullptr);
    SetWindowTextA(window, "caption\x1b[31m\x7f");
    SetWindowTextA(GetDlgItem(window, StatusText), "status\x1b[5m\x07\x8f");
    DestroyWindow(window);

    std::string shown = Transcript();
    EXPECT_EQ(FirstControl(shown), std::string::npos) << shown;
    for (const char *text : {"text\u00b7[2J\u00b7\u00b7 end", "cap\u00b7]0;title\u00b7\u00b7",
                             "caption\u00b7[31m\u00b7", "status\u00b7[5m\u00b7\u00b7"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << " in\n" << shown;
    // The trace keeps the texts, escaped.
    std::ifstream file(TracePath());
    std::string trace{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(FirstControl(trace), std::string::npos) << trace;
    EXPECT_NE(trace.find("status\\u001b[5m\\u0007\\u008f"), std::string::npos) << trace;
}

TEST_F(TerminalOutputTest, AProgramShowingBoxesInALoopMeetsTheBounds)
{
    // Message boxes at the end of input answer at once: a loop of them is
    // the fastest a program can write.
    Answer("");
    const std::string text(8000, 'x');
    const std::string stop = "(The output ends here: this run has written 4 MiB to the terminal";
    std::string shown;
    int boxes = 0;
    for (; boxes < 20000; boxes++) {
        ASSERT_EQ(MessageBoxA(nullptr, text.c_str(), "Loop", MB_OK), IDOK);
        struct stat status;
        ASSERT_EQ(stat(TracePath().c_str(), &status), 0);
        if (static_cast<size_t>(status.st_size) > HostUi::TraceBound)
            break;
    }
    // Both bounds were reached, and the program's boxes still answered.
    for (int more = 0; more < 10; more++)
        ASSERT_EQ(MessageBoxA(nullptr, text.c_str(), "Loop", MB_OK), IDOK);
    shown = Transcript();
    EXPECT_GE(shown.size(), HostUi::AnswerLinesOutputBound);
    EXPECT_LT(shown.size(), HostUi::AnswerLinesOutputBound + 64 * 1024);
    EXPECT_EQ(Count(shown, stop), 1u);
    size_t last = shown.rfind('\n', shown.size() - 2);
    EXPECT_EQ(shown.compare(last + 1, stop.size(), stop), 0) << shown.substr(last + 1);

    std::vector<nlohmann::json> events = TraceEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().at("event"), "limit");
    EXPECT_EQ(TraceEvents("limit").size(), 1u);
    struct stat status;
    ASSERT_EQ(stat(TracePath().c_str(), &status), 0);
    EXPECT_LT(static_cast<size_t>(status.st_size), HostUi::TraceBound + 64 * 1024);
}
