// Message boxes answered by scripted lines: the answer for each button set,
// the default button, the end of input, and what the box shows.
#include "Session.h"

#include "ui/MessageReporter.h"

namespace
{

class MessageBoxTest : public HostUiSession
{
};

} // namespace

TEST_F(MessageBoxTest, AnswersByTheButtonNamed)
{
    // `style` holds the MessageBoxA button flags, `lines` the scripted input, and `answer` the
    // expected return value.
    struct Case {
        const char *what;
        UINT style;
        const char *lines;
        int answer;
    };
    // Enter takes the default button: the first one, unless MB_DEFBUTTON2 is set. "close" gives
    // Cancel when the box has it, and OK for an OK-only box. Abort/Retry/Ignore and Yes/No boxes
    // have no close box, so "close" is asked again and the end of input returns 0.
    const Case cases[] = {
        {"OK by name", MB_OK, "ok\n", IDOK},
        {"OK by Enter", MB_OK, "\n", IDOK},
        {"names in any case", MB_OKCANCEL, "CANCEL\n", IDCANCEL},
        {"Enter takes the first button", MB_OKCANCEL, "\n", IDOK},
        {"Enter takes the second button when it is the default",
         MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, "\n", IDRETRY},
        {"abort", MB_ABORTRETRYIGNORE, "abort\n", IDABORT},
        {"ignore", MB_ABORTRETRYIGNORE, "ignore\n", IDIGNORE},
        {"retry", MB_RETRYCANCEL, "retry\n", IDRETRY},
        {"yes", 4 /* MB_YESNO */, "yes\n", IDYES},
        {"no", 3 /* MB_YESNOCANCEL */, "no\n", IDNO},
        {"a button the box lacks is asked again", MB_OKCANCEL, "retry\ncancel\n", IDCANCEL},
        {"comments are skipped", MB_OKCANCEL, "# the question\ncancel\n", IDCANCEL},
        {"a line break from another system", MB_OKCANCEL, "cancel\r\n", IDCANCEL},
        {"the close box of a box with Cancel", MB_RETRYCANCEL, "close\n", IDCANCEL},
        {"the close box of an OK box", MB_OK, "close\n", IDOK},
        {"no close box: asked again", MB_ABORTRETRYIGNORE, "close\nignore\n", IDIGNORE},
        {"end of input with Cancel", MB_OKCANCEL, "", IDCANCEL},
        {"end of input with OK alone", MB_OK, "", IDOK},
        {"end of input without a close box", MB_ABORTRETRYIGNORE, "", 0},
        {"end of input without a close box, yes or no", 4, "", 0},
    };
    // All the cases share one session, and each queues its own lines before its box.
    for (const Case &each : cases) {
        Answer(each.lines);
        // MB_SYSTEMMODAL is added to every style and does not change the answer.
        EXPECT_EQ(MessageBoxA(nullptr, "Text", "CAPTION", each.style | MB_SYSTEMMODAL), each.answer)
            << each.what;
    }
}

TEST_F(MessageBoxTest, ShowsCaptionIconTextAndButtons)
{
    Answer("ok\n");
    // MsgProceed with BtnOkCancel gives the caption "PROCEED?", the (?) icon and the buttons OK
    // and Cancel.
    EXPECT_EQ(ReportMessage(MakeMessageCode(MsgProceed, BtnOkCancel),
                            "A folder with that name already exists.\nUse that folder?"),
              IDOK);
    std::string shown = Transcript();
    EXPECT_NE(shown.find("- PROCEED? -"), std::string::npos) << shown;
    EXPECT_NE(shown.find("| (?) A folder with that name already exists."), std::string::npos)
        << shown;
    // The second text line is indented past the icon's room.
    EXPECT_NE(shown.find("|     Use that folder?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[ OK ]  [ Cancel ]"), std::string::npos) << shown;
    // The answer line is echoed on a line of its own.
    EXPECT_NE(shown.find("\n> ok\n"), std::string::npos) << shown;

    struct Case {
        MessageCode code;
        const char *caption;
        const char *icon;
    };
    // Raw codes: each maps to the caption and icon listed with it.
    const Case cases[] = {
        {0, "INFORMATION", "(i)"},
        {12, "WARNING", "(!)"},
        {16, "ERROR", "(X)"},
        {10, "INVALID INPUT", "(X)"},
    };
    for (const Case &each : cases) {
        Answer("\n");
        // Only what this box adds to the transcript is checked.
        size_t before = Transcript().size();
        // The text is formatted printf-style, with the file name in place of %s.
        ReportMessage(each.code, "File %s is missing!", "Zarquel32.EXE");
        std::string box = Transcript().substr(before);
        EXPECT_NE(box.find(std::string("- ") + each.caption + " -"), std::string::npos) << box;
        EXPECT_NE(box.find(std::string("| ") + each.icon + " File Zarquel32.EXE is missing!"),
                  std::string::npos)
            << box;
    }
}

TEST_F(MessageBoxTest, ShowsWindows1252TextsInUtf8AndTakesUtf8Answers)
{
    // "Größe" and the euro sign are single bytes in the installer's texts.
    Answer("  \n"); // not an answer: blanks are no button
    // The bytes are single-byte Windows-1252 and must appear in the transcript as UTF-8.
    int answer = MessageBoxA(nullptr,
                             "C:\\Zarquel Gr\xF6\xDF"
                             "e\\ \x80",
                             "\xC4NDERN?", MB_OK);
    std::string shown = Transcript();
    EXPECT_NE(shown.find("C:\\Zarquel Größe\\ €"), std::string::npos) << shown;
    EXPECT_NE(shown.find("- ÄNDERN? -"), std::string::npos) << shown;
    EXPECT_EQ(answer, IDOK); // the end of input after the refused line
}

TEST_F(MessageBoxTest, WrapsLongLinesAndRefusesUnknownStyles)
{
    // 30 words of 6 or 7 characters each, more than fit in the 72-column wrap width.
    std::string words;
    for (int i = 0; i < 30; i++)
        words += "word" + std::to_string(i) + " ";
    Answer("\n");
    MessageBoxA(nullptr, words.c_str(), "NOTICE", MB_OK);
    std::string shown = Transcript();
    for (int i = 0; i < 30; i++)
        EXPECT_NE(shown.find("word" + std::to_string(i) + " "), std::string::npos) << i;
    // Every line of the box is at most the icon room, the wrap width and the
    // frame; the line that opens the answer lines comes before it.
    ASSERT_EQ(shown.rfind("(Standard input and output are not both a terminal", 0), 0u) << shown;
    // Skips the opening line of the answer lines, which may be longer than a box line.
    size_t start = shown.find('\n') + 1;
    while (start < shown.size()) {
        size_t end = shown.find('\n', start);
        // 80 columns: 4 for the icon room, 72 for the wrap width and 4 for the frame.
        EXPECT_LE(end - start, 4u + 72u + 4u) << shown.substr(start, end - start);
        start = end + 1;
    }

    // Cleared first, so the check below sees the error that MessageBoxA set.
    SetLastError(0);
    // Style 7 is refused: the call returns 0 without asking for an answer.
    EXPECT_EQ(MessageBoxA(nullptr, "Text", "CAPTION", 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MSGBOX_STYLE);
}
