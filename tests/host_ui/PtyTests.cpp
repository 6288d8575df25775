// The terminal front end on a pseudo-terminal: the destination dialog and the
// closing message box answered by keys, as a user at a terminal answers them,
// and the terminal's modes as they were before once the dialog is over; the
// bytes it writes in the user's locale and colours.
#include "StandIns.h"

#include "installer/InstallerState.h"
#include "platform/host/ui/Terminal.h"
#include "platform/host/ui/AnswerLines.h"
#include "platform/host/ui/Trace.h"
#include "ui/resources/ResourceIds.h"
#include "ui/SetupBox.h"

#include <gtest/gtest.h>

#include <regex>

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// What the child reports in its exit status.
const int Accepted = 1;   // the dialog ended with 1
const int AnsweredOk = 2; // the closing box was answered with OK
const int ModesKept = 4;  // the terminal's modes are those from before
const int FolderAsWanted = 8;

// The child: the real SetupBoxProc on the terminal, then the closing box.
// By default on a terminal description that every ncurses installation has.
[[noreturn]] void RunOnTerminal(const char *wantedFolder, const char *terminalType = "xterm",
                                const char *programsFolder = "C:\\WINDOWS\\Start Menu\\Programs\\")
{
    setenv("TERM", terminalType, 1);
    TerminalUseStreams(stdin, stdout);
    TraceUseFile(nullptr);
    StandIn::Reset();
    InstallerState = InstallerStateRecord();
    strcpy(InstallerState.ProgramsFolder, programsFolder);
    termios before;
    tcgetattr(STDIN_FILENO, &before);

    int status = 0;
    if (DialogBoxParamA(nullptr, "SetupBox", nullptr, SetupBoxProc, 0) == 1) {
        status |= Accepted;
        if (MessageBoxA(nullptr, "Installation of the Zarquel software has finished.\n",
                        "INFORMATION", MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL) == IDOK)
            status |= AnsweredOk;
    }
    // The full screen stays until the program ends.
    TerminalEnd();
    termios after;
    tcgetattr(STDIN_FILENO, &after);
    if (after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
        after.c_oflag == before.c_oflag && memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) == 0)
        status |= ModesKept;
    if (strcmp(InstallerState.DestFolder, wantedFolder) == 0)
        status |= FolderAsWanted;
    fflush(stdout);
    _exit(status);
}

// The child: a modeless window whose caption and status line carry the
// terminal's control sequences, its status set more often than a run may
// bring the screen up to date. Exits with 1 when the output has ended.
[[noreturn]] void ShowHostileTexts()
{
    setenv("TERM", "xterm", 1);
    TerminalUseStreams(stdin, stdout);
    TraceUseFile(nullptr);
    HWND window = CreateDialogParamA(nullptr, "ShowBox", nullptr, nullptr, 0);
    SetWindowTextA(window, "\x1b]0;caption\x07Title");
    HWND status = GetDlgItem(window, StatusText);
    for (int i = 0; i <= HostUi::ScreenUpdateBound; i++)
        SetWindowTextA(status, "\x1b[2J\x07status");
    DestroyWindow(window);
    TerminalEnd();
    fflush(stdout);
    _exit(HostUi::OutputStopped() ? 1 : 0);
}

class PseudoTerminal
{
  public:
    explicit PseudoTerminal(const char *wantedFolder)
    {
        Fork([&] { RunOnTerminal(wantedFolder); });
    }
    template <typename Child> explicit PseudoTerminal(Child child) { Fork(child); }
    ~PseudoTerminal()
    {
        if (master_ >= 0)
            close(master_);
        if (child_ > 0 && !exited_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    bool Started() const { return child_ > 0; }

    // Reads what the child draws until `text` has appeared since the last
    // wait, in the order drawn. A child that stops drawing for long has hung: false.
    bool WaitFor(const std::string &text)
    {
        for (;;) {
            size_t found = screen_.find(text, searched_);
            if (found != std::string::npos) {
                searched_ = found + text.size();
                return true;
            }
            if (!ReadSome())
                return false;
        }
    }

    void Type(const std::string &keys)
    {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Reads to the end and gives the child's exit status.
    int Finish()
    {
        while (ReadSome()) {
        }
        int status = 0;
        waitpid(child_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string &Screen() const { return screen_; }
    // Every byte the child wrote, escape sequences included.
    const std::string &Raw() const { return raw_; }

  private:
    template <typename Child> void Fork(Child child)
    {
        winsize size = {30, 100, 0, 0};
        child_ = forkpty(&master_, nullptr, nullptr, &size);
        if (child_ == 0)
            child();
    }

    bool ReadSome()
    {
        pollfd ready = {master_, POLLIN, 0};
        // A guard against a hung child only; nothing is measured.
        if (poll(&ready, 1, 20000) <= 0)
            return false;
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0)
            return false; // EIO once the child has closed the terminal
        raw_.append(buffer, static_cast<size_t>(got));
        // What the terminal shows, without the sequences that place the
        // cursor, set colours or switch character sets between the letters.
        for (ssize_t i = 0; i < got; i++) {
            char byte = buffer[i];
            if (escape_ == None && byte == '\x1b') {
                escape_ = Start;
            } else if (escape_ == Start) {
                escape_ = byte == '[' ? Control : byte == '(' || byte == ')' ? Charset : None;
            } else if (escape_ == Control) {
                if (byte >= 0x40 && byte <= 0x7E)
                    escape_ = None;
            } else if (escape_ == Charset) {
                escape_ = None;
            } else {
                screen_ += byte;
            }
        }
        return true;
    }

    int master_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    std::string screen_;
    std::string raw_;
    size_t searched_ = 0;
    enum { None, Start, Control, Charset } escape_ = None;
};

} // namespace

TEST(TerminalFrontEnd, EnterAcceptsTheDefaultFolderAndTheClosingBox)
{
    PseudoTerminal terminal("C:\\Zarquel\\");
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    EXPECT_NE(terminal.Screen().find("[C:\\Zarquel\\"), std::string::npos) << terminal.Screen();
    terminal.Type("\r");
    ASSERT_TRUE(terminal.WaitFor(" INFORMATION ")) << terminal.Screen();
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    terminal.Type("\r");
    EXPECT_EQ(terminal.Finish(), Accepted | AnsweredOk | ModesKept | FolderAsWanted)
        << terminal.Screen();
}

TEST(TerminalFrontEnd, EditsTheFolderInPlace)
{
    PseudoTerminal terminal("D:\\Gr\xF6sse\\");
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    // Shift-Tab brings the focus from OK to the field; Ctrl-U clears it before
    // the cursor; "ö" arrives in UTF-8; the arrow keys and Delete correct a
    // typing error.
    terminal.Type("\x1b[Z\x15"
                  "D:\\Gr\xC3\xB6sxse");
    ASSERT_TRUE(terminal.WaitFor("Gr\xC3\xB6sxse")) << terminal.Screen();
    terminal.Type("\x1b[D\x1b[D\x1b[D");
    terminal.Type("\x1b[3~");
    terminal.Type("\x1b[F\r");
    ASSERT_TRUE(terminal.WaitFor(" INFORMATION ")) << terminal.Screen();
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    terminal.Type("o");
    EXPECT_EQ(terminal.Finish(), Accepted | AnsweredOk | ModesKept | FolderAsWanted)
        << terminal.Screen();
}

TEST(TerminalFrontEnd, EscapeAndTheEndOfInputCancel)
{
    for (const char *key : {"\x1b", "\x03", "\x04"}) {
        PseudoTerminal terminal("C:\\Zarquel\\");
        ASSERT_TRUE(terminal.Started());
        ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
        terminal.Type(key);
        EXPECT_EQ(terminal.Finish(), ModesKept | FolderAsWanted) << "key " << int(key[0]) << "\n"
                                                                 << terminal.Screen();
    }
}

TEST(TerminalFrontEnd, ProgramTextsCannotCommandTheTerminalAndTheUpdatesAreBounded)
{
    PseudoTerminal terminal(ShowHostileTexts);
    ASSERT_TRUE(terminal.Started());
    // ESC and BEL show as middle dots in the caption and the status line.
    ASSERT_TRUE(terminal.WaitFor("\u00b7]0;caption\u00b7Title")) << terminal.Screen();
    ASSERT_TRUE(terminal.WaitFor("\u00b7[2J\u00b7status")) << terminal.Screen();
    EXPECT_EQ(terminal.Finish(), 1) << terminal.Screen();
    EXPECT_EQ(terminal.Raw().find("\x1b]0;caption"), std::string::npos);
    EXPECT_EQ(terminal.Raw().find("\x07"), std::string::npos);
    const std::string stop = "(The output ends here: this run has brought the screen up to "
                             "date 10000 times";
    size_t first = terminal.Screen().find(stop);
    ASSERT_NE(first, std::string::npos) << terminal.Screen().substr(terminal.Screen().size() - 500);
    EXPECT_EQ(terminal.Screen().find(stop, first + 1), std::string::npos);
}

// The screen in the locale's character set, with box lines it has (UTF-8's,
// or the terminal's line-drawing set, or ASCII), and without colours when
// NO_COLOR says so.
TEST(TerminalFrontEnd, FollowsTheLocaleAndNoColour)
{
    const struct {
        const char *what;
        const char *locale;
        const char *noColour; // null: unset
        bool utf8;
        bool colours;
    } cases[] = {
        {"a UTF-8 locale", "C.UTF-8", nullptr, true, true},
        {"the C locale", "C", nullptr, false, true},
        {"NO_COLOR set", "C.UTF-8", "1", true, false},
        {"NO_COLOR empty, as if unset", "C.UTF-8", "", true, true},
        {"NO_COLOR in the C locale", "C", "yes", false, false},
    };
    // The terminal's colour commands: foreground, background, the default pair.
    const std::regex colour("\x1b\\[(3[0-7]|4[0-7]|39;49)m");
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        PseudoTerminal terminal([&] {
            setenv("LC_ALL", each.locale, 1);
            if (each.noColour == nullptr)
                unsetenv("NO_COLOR");
            else
                setenv("NO_COLOR", each.noColour, 1);
            RunOnTerminal("C:\\Zarquel\\", "xterm",
                          "C:\\Gr\xF6\xDF"
                          "e\\");
        });
        ASSERT_TRUE(terminal.Started());
        ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
        terminal.Type("\r");
        ASSERT_TRUE(terminal.WaitFor(" INFORMATION ")) << terminal.Screen();
        ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
        terminal.Type("\r");
        EXPECT_EQ(terminal.Finish(), Accepted | AnsweredOk | ModesKept | FolderAsWanted);
        const std::string &raw = terminal.Raw();
        size_t wide = 0;
        while (wide < raw.size() && static_cast<unsigned char>(raw[wide]) < 0x80)
            wide++;
        if (each.utf8) {
            EXPECT_NE(terminal.Screen().find("C:\\Gr\u00f6\u00dfe\\"), std::string::npos)
                << terminal.Screen();
        } else {
            // Not a byte of UTF-8: the letters the locale lacks are question marks.
            EXPECT_EQ(wide, raw.size()) << raw.substr(wide > 20 ? wide - 20 : 0, 60);
            EXPECT_NE(terminal.Screen().find("C:\\Gr??e\\"), std::string::npos)
                << terminal.Screen();
        }
        EXPECT_EQ(std::regex_search(raw, colour), each.colours) << raw.substr(0, 400);
    }
}
