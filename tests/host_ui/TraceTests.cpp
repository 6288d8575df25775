// ZARQUEL_TRACE: every line a JSON object, the events of a dialog session in
// order, texts escaped and in UTF-8.
#include "Session.h"
#include "StandIns.h"

#include "installer/InstallerState.h"
#include "platform/declarations/Codepage.h"
#include "ui/SetupBox.h"
#include "ui/ShowBox.h"
#include "ui/resources/ResourceIds.h"

#include <gmock/gmock.h>

#include <fstream>

using testing::ElementsAre;

namespace
{

class TraceTest : public HostUiSession
{
};

std::string Summary(const nlohmann::json &event, long long firstWindow);

// The events in short: each with its kind and the fields that tell it apart;
// windows are numbered from the first in the trace, "w1".
std::vector<std::string> Summaries(const std::vector<nlohmann::json> &events)
{
    long long first = -1;
    std::vector<std::string> summaries;
    for (const nlohmann::json &event : events) {
        if (first < 0 && event.contains("window"))
            first = event.at("window").get<long long>();
        summaries.push_back(Summary(event, first));
    }
    return summaries;
}

std::string Summary(const nlohmann::json &event, long long firstWindow)
{
    const std::string kind = event.at("event").get<std::string>();
    std::string summary = kind;
    if (event.contains("window"))
        summary += " w" + std::to_string(event.at("window").get<long long>() - firstWindow + 1);
    if (event.contains("control"))
        summary += " c" + std::to_string(event.at("control").get<long long>());
    if (kind == "text" || kind == "input" || kind == "status")
        summary += " \"" + event.at("text").get<std::string>() + "\"";
    if (kind == "messagebox")
        summary += " " + event.at("caption").get<std::string>() + " " +
                   std::to_string(event.at("style").get<long long>()) + " -> " +
                   std::to_string(event.at("answer").get<long long>());
    if (kind == "end")
        summary += " = " + std::to_string(event.at("value").get<long long>());
    if (kind == "window")
        summary += " " + event.at("template").get<std::string>();
    return summary;
}

} // namespace

TEST_F(TraceTest, RecordsADialogSessionInOrder)
{
    StandIn::AddFolder("D:\\Data");
    strcpy(InstallerState.ProgramsFolder, "C:\\WINDOWS\\Start Menu\\Programs\\");
    Answer("text D:\\Data\nok\nok\n");
    ASSERT_EQ(DialogBoxParamA(nullptr, "SetupBox", nullptr, SetupBoxProc, 0), 1);

    std::vector<std::string> events = Summaries(TraceEvents());
    EXPECT_THAT(events,
                ElementsAre("text w1 c101 \"C:\\Zarquel\\\"",
                            "text w1 c102 \"C:\\WINDOWS\\Start Menu\\Programs\\\"",
                            "window w1 SETUPBOX", "input w1 c101 \"D:\\Data\"", "command w1 c1",
                            "messagebox PROCEED? 4129 -> 1", "end w1 = 1", "destroy w1"));

    const nlohmann::json window = TraceEvents("window").at(0);
    EXPECT_EQ(window.at("modal"), true);
    const nlohmann::json &controls = window.at("controls");
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_EQ(controls[1],
              nlohmann::json(
                  {{"control", DestFolderEdit}, {"class", "edit"}, {"text", "C:\\Zarquel\\"}}));
    EXPECT_EQ(controls[5],
              nlohmann::json({{"control", IDCANCEL}, {"class", "button"}, {"text", "Cancel"}}));

    const nlohmann::json box = TraceEvents("messagebox").at(0);
    EXPECT_EQ(box.at("text"), "A folder with that name already exists.\nUse that folder?");
    EXPECT_EQ(box.at("buttons"), nlohmann::json::array({"OK", "Cancel"}));
}

TEST_F(TraceTest, RecordsTheProgressWindowsStatusLine)
{
    HWND window = CreateDialogParamA(nullptr, "ShowBox", nullptr, ShowBoxProc, 0);
    ASSERT_NE(window, nullptr);
    SetWindowTextA(InstallerState.StatusLine, "  Copying Zarquel.TXT");
    SendMessageA(window, WM_CLOSE, 0, 0);

    std::vector<std::string> events = Summaries(TraceEvents());
    EXPECT_THAT(events, ElementsAre("text w1 \"Zarquel Software Installation Status\"",
                                    "status w1 c201 \"  Please wait...\"", "window w1 SHOWBOX",
                                    "status w1 c201 \"  Copying Zarquel.TXT\"", "destroy w1"));
    EXPECT_EQ(TraceEvents("window").at(0).at("modal"), false);
}

TEST_F(TraceTest, EscapesTextsAndWritesThemInUtf8)
{
    struct Case {
        const char *ansi;
        const char *utf8;
    };
    const Case cases[] = {
        {"quote \" and backslash \\", "quote \" and backslash \\"},
        {"line\nbreak, tab\t, return\r", "line\nbreak, tab\t, return\r"},
        {"controls \x01\x1f and \x7f", "controls \x01\x1f and \x7f"},
        {"Gr\xF6\xDF"
         "e \x80 \x9F \xFF",
         "Größe € Ÿ ÿ"},
        {"undefined \x81 \x8D", "undefined \xC2\x81 \xC2\x8D"},
        {"", ""},
    };
    HWND window = CreateDialogParamA(nullptr, "ShowBox", nullptr, nullptr, 0);
    ASSERT_NE(window, nullptr);
    HWND status = GetDlgItem(window, StatusText);
    for (const Case &each : cases) {
        SetWindowTextA(status, each.ansi);
        EXPECT_EQ(TraceEvents().back().at("text"), each.utf8) << each.ansi;
    }
    DestroyWindow(window);

    // The raw lines hold no control character and name the escapes.
    std::ifstream file(TracePath());
    std::string all{std::istreambuf_iterator<char>(file), {}};
    for (size_t i = 0; i < all.size(); i++) {
        if (static_cast<unsigned char>(all[i]) < 0x20) {
            EXPECT_EQ(all[i], '\n') << "at " << i;
        }
    }
    EXPECT_NE(all.find("\\u0001\\u001f"), std::string::npos);
    EXPECT_NE(all.find("line\\nbreak, tab\\t, return\\r"), std::string::npos);
}

// In a double-byte code page a character's trail byte is never escaped, nor
// taken for a quote or a backslash: 表 is 95 5C in 932.
TEST_F(TraceTest, WritesDoubleByteCharactersWhole)
{
    ASSERT_TRUE(UseAnsiCodePage(932));
    HWND window = CreateDialogParamA(nullptr, "ShowBox", nullptr, nullptr, 0);
    ASSERT_NE(window, nullptr);
    SetWindowTextA(GetDlgItem(window, StatusText),
                   "  Copying C:\\Zarquel\x95\x5C\\\x83\x5C\x95\"\"");
    DestroyWindow(window);
    UseAnsiCodePage(1252);
    EXPECT_EQ(TraceEvents("status").back().at("text"),
              "  Copying C:\\Zarquel\xE8\xA1\xA8\\\xE3\x82\xBD\xEF\xBF\xBD\"");
}

TEST_F(TraceTest, RecordsMessageBoxesAndTheirAnswers)
{
    Answer("retry\n\n");
    MessageBoxA(nullptr, "Disk \"2\"\nnot found", "WARNING", MB_RETRYCANCEL | MB_ICONWARNING);
    MessageBoxA(nullptr, "Done.", "INFORMATION", MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL);
    std::vector<nlohmann::json> boxes = TraceEvents("messagebox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].at("caption"), "WARNING");
    EXPECT_EQ(boxes[0].at("text"), "Disk \"2\"\nnot found");
    EXPECT_EQ(boxes[0].at("style"), 0x35);
    EXPECT_EQ(boxes[0].at("answer"), IDRETRY);
    EXPECT_EQ(boxes[1].at("style"), 0x1040);
    EXPECT_EQ(boxes[1].at("answer"), IDOK);
}

// The tests read every trace line through ReadTraceLine: a line that is not
// one object in valid UTF-8 with its kind must fail them, quoting the line.
TEST(TraceLineTest, TakesOnlyOneObjectWithItsKindInValidUtf8)
{
    struct Case {
        const char *what;
        std::string line;
        bool taken;
    };
    const Case cases[] = {
        {"an event", R"({"event":"close","window":1})", true},
        {"UTF-8 and escapes",
         "{\"event\":\"text\",\"text\":\"Gr\xC3\xB6\xC3\x9F \\u20ac \\ud83d\\ude00\"}", true},
        {"blanks around the object", R"(  {"event":"destroy"}  )", true},
        {"an empty line", "", false},
        {"a cut object", R"({"event":"close")", false},
        {"two objects", R"({"event":"close"}{"event":"close"})", false},
        {"a comma after the object", R"({"event":"close"},)", false},
        {"a word after the object", R"({"event":"close"} x)", false},
        {"a comma before the brace", R"({"event":"close",})", false},
        {"a comment", R"(/* note */ {"event":"close"})", false},
        {"single quotes", R"({'event':'close'})", false},
        {"an array", R"(["event","close"])", false},
        {"a string", R"("close")", false},
        {"no kind", R"({"window":1})", false},
        {"an empty kind", R"({"event":""})", false},
        {"a number for the kind", R"({"event":7})", false},
        {"Windows-1252 left as it was", "{\"event\":\"text\",\"text\":\"Gr\xF6\xDF\"}", false},
        {"an overlong form", "{\"event\":\"text\",\"text\":\"\xC0\xAF\"}", false},
        {"a surrogate in UTF-8", "{\"event\":\"text\",\"text\":\"\xED\xA0\x80\"}", false},
        {"beyond U+10FFFF", "{\"event\":\"text\",\"text\":\"\xF4\x90\x80\x80\"}", false},
        {"a cut sequence", "{\"event\":\"text\",\"text\":\"\xE2\x82\"}", false},
        {"an unpaired surrogate escape", R"({"event":"text","text":"\ud800"})", false},
        {"an unknown escape", R"({"event":"text","text":"\x41"})", false},
        {"a raw tab", "{\"event\":\"text\",\"text\":\"tab\there\"}", false},
        {"a raw line break", "{\"event\":\"text\",\"text\":\"line\nbreak\"}", false},
        {"a leading zero", R"({"event":"end","value":01})", false},
    };
    for (const Case &each : cases) {
        nlohmann::json event;
        const testing::AssertionResult read = ReadTraceLine(each.line, &event);
        EXPECT_EQ(static_cast<bool>(read), each.taken) << each.what;
        if (!each.taken) {
            EXPECT_THAT(read.message(), testing::HasSubstr(each.line)) << each.what;
        }
    }
}
