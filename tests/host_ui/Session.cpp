#include "Session.h"

#include "StandIns.h"
#include "installer/InstallerState.h"
#include "platform/host/ProgramResources.h"
#include "platform/host/ui/Terminal.h"
#include "platform/host/ui/Trace.h"
#include "platform/host/ui/WindowManager.h"

#include <fstream>
#include <unistd.h>
#include <utility>

namespace
{

// The test program carries the installer's compiled resource file as the host
// program does (CMakeLists.txt), and hands its dialog templates to the window
// manager before any test, as the host's start does.
class ProgramDialogTemplates : public testing::Environment
{
  public:
    void SetUp() override { UseProgramDialogTemplates(); }
};

[[maybe_unused]] const testing::Environment *const Templates =
    testing::AddGlobalTestEnvironment(new ProgramDialogTemplates);

} // namespace

void HostUiSession::SetUp()
{
    InstallerState = InstallerStateRecord();
    StandIn::Reset();
    SetFocus(nullptr);
    static int sessions = 0;
    tracePath_ = testing::TempDir() + "host_ui_trace_" + std::to_string(getpid()) + "_" +
                 std::to_string(++sessions) + ".jsonl";
    TraceUseFile(tracePath_.c_str());
    Answer("");
}

void HostUiSession::TearDown()
{
    // A window that a failed test left open does not reach the next test.
    for (int i = 0; i < HostUi::MaxWindows; i++)
        if (HostUi::WindowTable[i].kind == HostUi::DialogKind)
            DestroyWindow(HostUi::HandleOf(i));
    TraceUseFile(nullptr);
    unlink(tracePath_.c_str());
    static FILE *nothingIn = fopen("/dev/null", "r");
    static FILE *nothingOut = fopen("/dev/null", "w");
    TerminalUseStreams(nothingIn, nothingOut);
    if (input_ != nullptr)
        fclose(input_);
    if (output_ != nullptr)
        fclose(output_);
    free(outputBuffer_);
    input_ = output_ = nullptr;
    outputBuffer_ = nullptr;
}

void HostUiSession::Answer(const std::string &lines)
{
    if (input_ != nullptr)
        fclose(input_);
    input_ = tmpfile();
    ASSERT_NE(input_, nullptr);
    fwrite(lines.data(), 1, lines.size(), input_);
    rewind(input_);
    if (output_ == nullptr)
        output_ = open_memstream(&outputBuffer_, &outputSize_);
    ASSERT_NE(output_, nullptr);
    TerminalUseStreams(input_, output_);
}

std::string HostUiSession::Transcript()
{
    fflush(output_);
    return std::string(outputBuffer_, outputSize_);
}

testing::AssertionResult ReadTraceLine(const std::string &line, nlohmann::json *event)
{
    // The library's defaults read strictly: invalid UTF-8, a raw control
    // character in a string and anything after the value are parse errors.
    try {
        *event = nlohmann::json::parse(line);
    } catch (const nlohmann::json::parse_error &error) {
        return testing::AssertionFailure() << error.what() << " in: " << line;
    }
    if (!event->is_object())
        return testing::AssertionFailure() << "not an object: " << line;
    const auto kind = event->find("event");
    if (kind == event->end() || !kind->is_string() || kind->get_ref<const std::string &>().empty())
        return testing::AssertionFailure() << "no event kind: " << line;
    return testing::AssertionSuccess();
}

std::vector<nlohmann::json> HostUiSession::TraceEvents()
{
    std::vector<nlohmann::json> events;
    std::ifstream file(tracePath_);
    std::string line;
    while (std::getline(file, line)) {
        nlohmann::json event;
        const testing::AssertionResult read = ReadTraceLine(line, &event);
        EXPECT_TRUE(read);
        if (read)
            events.push_back(std::move(event));
    }
    return events;
}

std::vector<nlohmann::json> HostUiSession::TraceEvents(const std::string &event)
{
    std::vector<nlohmann::json> chosen;
    for (const nlohmann::json &each : TraceEvents())
        if (each.at("event") == event)
            chosen.push_back(each);
    return chosen;
}
