// The real host program on a terminal, as a person meets it: run in a tmux
// pane (a pseudo-terminal with a screen that can be read back), from drive D:
// of a fresh prefix, with keys typed and signals sent while it runs. Each
// case is a fault a person met: keys that went to the field while a button
// had the focus, old pictures left on the screen like a log, a terminal too
// small for the windows, a resize that ended the installation or garbled the
// progress window, answer lines that waited without a word, type-ahead
// answering a box, a signal leaving the terminal's modes and cursor behind,
// and a file left in the destination by Ctrl-C.
//
// Nothing here races the program: a test that acts during the copy holds the
// copy first (HeldFile) and checks, with the program stopped, that it is still
// where the test wants it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string Quoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Run(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

std::string ReadWhole(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t Count(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// An installer to run: the host program, or the i686 product run by Win32Run.
struct Program {
    const char *what;
    std::string installer;
    std::string runner; // empty: the installer runs itself
};

const Program HostProgram = {"the host program", INSTALL_EXE, ""};

// The host program, and the product by Win32Run where the build has both.
std::vector<Program> EveryProgram()
{
    std::vector<Program> programs = {HostProgram};
#ifdef WIN32_RUN
    programs.push_back({"the product by Win32Run", WIN32_INSTALLER, WIN32_RUN});
#endif
    return programs;
}

// A kit with the program as its installer, mapped as D: of a fresh
// prefix, and the program running in a tmux pane of the given size. The pane
// runs a shell that notes the terminal's modes before and after the program,
// its exit status and its process id, and then stays.
class ProgramOnTerminal
{
  public:
    // `pipe` is a command that the program's output goes through, or empty.
    ProgramOnTerminal(int columns, int lines, const std::string &kitOptions = "",
                      const std::string &terminalType = "tmux-256color",
                      const std::string &pipe = "", const Program &program = HostProgram)
    {
        char folder[] = "/tmp/zarquel-screen-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        work_ = folder;
        socket_ =
            "zarquel-screen-" + std::to_string(getpid()) + "-" + work_.substr(work_.size() - 6);
        std::string kit = work_ + "/kit";
        Run(std::string(SOURCE_DIR) + "/tools/make-kit --installer " + Quoted(program.installer) +
            " " + kitOptions + " " + Quoted(kit) + " >/dev/null 2>&1");
        chmod((kit + "/Install.EXE").c_str(), 0755);
        mkdir((work_ + "/prefix").c_str(), 0755);
        mkdir((work_ + "/prefix/dosdevices").c_str(), 0755);
        symlink(kit.c_str(), (work_ + "/prefix/dosdevices/d:").c_str());
        std::string script = "cd " + Quoted(kit) +
                             " && export LANG=C.UTF-8 TERM=" + Quoted(terminalType) +
                             " ZARQUEL_PREFIX=" + Quoted(work_ + "/prefix") +
                             // Ctrl-C reaches the shell too: it stays to note what it found.
                             "; trap : INT; stty -g > ../before; sh -c 'echo $$ > ../pid; exec " +
                             (program.runner.empty() ? "" : "\"" + program.runner + "\" ") +
                             "./Install.EXE" + (pipe.empty() ? "" : " | " + pipe) +
                             "'; echo \"(status $?)\" > ../status; stty -g > ../after; " +
                             "echo '(ended)'; exec sleep 600";
        Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(lines) +
             " -s run " + Quoted(script));
    }
    ~ProgramOnTerminal()
    {
        Tmux("kill-server");
        if (!work_.empty())
            Run("rm -rf " + Quoted(work_));
    }

    // What the pane shows now, lines that the terminal wrapped joined.
    std::string Screen() { return Tmux("capture-pane -p -J -t run"); }

    // All the pane has shown that is still there: the lines scrolled off its
    // top, then the screen.
    std::string History() { return Tmux("capture-pane -p -J -S - -t run"); }

    // Waits until the pane has shown `text`; false when it never does (a
    // guard against a hung program only; nothing is timed).
    bool WaitFor(const std::string &text)
    {
        for (int round = 0; round < 2000; round++) {
            if (History().find(text) != std::string::npos)
                return true;
            usleep(10000);
        }
        return false;
    }

    // Waits until the screen (not what scrolled off it) passes `check`: the
    // whole of a picture, which the terminal may show a part at a time.
    template <typename Check> bool WaitUntil(Check check)
    {
        for (int round = 0; round < 2000; round++) {
            if (check(Screen()))
                return true;
            usleep(10000);
        }
        return false;
    }
    bool WaitForScreen(const std::string &text)
    {
        return WaitUntil(
            [&](const std::string &screen) { return screen.find(text) != std::string::npos; });
    }

    // Waits until the screen no longer shows `text`.
    bool WaitUntilGone(const std::string &text)
    {
        for (int round = 0; round < 2000; round++) {
            if (Screen().find(text) == std::string::npos)
                return true;
            usleep(10000);
        }
        return false;
    }

    // Keys by tmux's names ("Tab", "Enter", "C-u") or, literally, text.
    void Keys(const std::string &names) { Tmux("send-keys -t run " + names); }
    void Text(const std::string &text) { Tmux("send-keys -t run -l " + Quoted(text)); }

    // Resizes the window, and waits until the pane's terminal has the size:
    // tmux gives it to the terminal after the command has returned. The
    // program then has its SIGWINCH (pending, if it is stopped).
    void Resize(int columns, int lines)
    {
        Tmux("resize-window -t run -x " + std::to_string(columns) + " -y " + std::to_string(lines));
        for (int round = 0; round < 2000; round++) {
            winsize size = {};
            int terminal = OpenPaneTerminal();
            bool got = terminal >= 0 && ioctl(terminal, TIOCGWINSZ, &size) == 0;
            if (terminal >= 0)
                close(terminal);
            if (got && size.ws_col == columns && size.ws_row == lines)
                return;
            usleep(10000);
        }
        ADD_FAILURE() << "the pane never became " << columns << " x " << lines;
    }

    void Signal(int number)
    {
        pid_t pid = Pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, number), 0);
    }

    // Whether `number` waits to be acted on by the (stopped) program: the
    // terminal sends its signals to the whole process.
    bool SignalPending(int number)
    {
        std::ifstream status("/proc/" + std::to_string(Pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("ShdPnd:", 0) == 0)
                return (strtoull(line.c_str() + 7, nullptr, 16) >> (number - 1)) & 1;
        return false;
    }

    // The bytes typed on the terminal that the program has not read yet.
    int InputWaiting()
    {
        int terminal = OpenPaneTerminal();
        int waiting = -1;
        if (terminal >= 0 && ioctl(terminal, FIONREAD, &waiting) != 0)
            waiting = -1;
        if (terminal >= 0)
            close(terminal);
        return waiting;
    }

    // Waits until the program has stopped (state T); false when it does not.
    bool WaitUntilStopped()
    {
        for (int round = 0; round < 2000; round++) {
            std::string stat = ReadWhole("/proc/" + std::to_string(Pid()) + "/stat");
            size_t name = stat.rfind(") ");
            if (name != std::string::npos && stat.compare(name + 2, 1, "T") == 0)
                return true;
            usleep(10000);
        }
        return false;
    }

    bool CursorShown() { return Tmux("display -p -t run '#{cursor_flag}'").rfind("1", 0) == 0; }
    int CursorLine() { return atoi(Tmux("display -p -t run '#{cursor_y}'").c_str()); }

    // Waits for the program's end: its status line, "(status N)".
    std::string Finish()
    {
        if (!WaitFor("(ended)"))
            return "(not ended)";
        std::string status = ReadWhole(work_ + "/status");
        return status.substr(0, status.find('\n'));
    }
    bool ModesRestored()
    {
        std::string before = ReadWhole(work_ + "/before");
        return !before.empty() && before == ReadWhole(work_ + "/after");
    }

    std::string Prefix() const { return work_ + "/prefix"; }
    std::string Kit() const { return work_ + "/kit"; }
    bool Started() const { return !work_.empty(); }

  private:
    int OpenPaneTerminal()
    {
        std::string tty = Tmux("display -p -t run '#{pane_tty}'");
        tty = tty.substr(0, tty.find('\n'));
        return open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }

    pid_t Pid() { return static_cast<pid_t>(atoi(ReadWhole(work_ + "/pid").c_str())); }

    std::string Tmux(const std::string &arguments)
    {
        return Run("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
    }

    std::string work_;
    std::string socket_;
};

// Every name in a folder, hidden ones included.
std::vector<std::string> Listing(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *directory = opendir(folder.c_str());
    if (directory == nullptr)
        return names;
    while (dirent *entry = readdir(directory))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    closedir(directory);
    return names;
}

// Whether the window whose top left corner is on the screen stands centred
// across `columns`: as many columns free on its left as on its right, give or
// take one.
bool Centred(const std::string &screen, int columns)
{
    std::istringstream lines(screen);
    std::string line;
    while (std::getline(lines, line)) {
        size_t corner = line.find("\xE2\x94\x8C");
        if (corner == std::string::npos)
            continue;
        int left = static_cast<int>(corner);
        line.erase(line.find_last_not_of(' ') + 1);
        int width = 0;
        for (size_t i = corner; i < line.size(); i++)
            width += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        int right = columns - left - width;
        return right >= 0 && abs(left - right) <= 1;
    }
    return false;
}

// The line of the screen that shows `text`, or empty.
std::string LineWith(const std::string &screen, const std::string &text)
{
    std::istringstream lines(screen);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(text) != std::string::npos)
            return line;
    return "";
}

// The top of a window with this caption on the full screen (its frame's
// corner and line), not in the plain lines' frame of + and -.
std::string FrameTop(const std::string &caption)
{
    return "\xE2\x94\x8C\xE2\x94\x80 " + caption + " \xE2\x94\x80";
}

// A line of a window's picture: the text from the frame's left side on, and
// nothing after it but blanks up to its right side.
bool WholeLine(const std::string &screen, const std::string &text)
{
    const std::string side = "\xE2\x94\x82";
    std::string line = LineWith(screen, side + text);
    if (line.empty())
        return false;
    size_t end = line.find(side + text) + side.size() + text.size();
    size_t right = line.find(side, end);
    return right != std::string::npos && line.find_first_not_of(' ', end) == right;
}

std::string TooSmallFor(int columns, int lines)
{
    return "(The terminal, " + std::to_string(columns) + " x " + std::to_string(lines) +
           ", is too small for this window";
}

const char Dialog[] = "Zarquel Software Installation ";
const char FinalBox[] = "INFORMATION";
const char TooSmall[] = "is too small for this window";

// Enters a folder on a drive that does not exist: an error box opens over
// the dialog.
void OpenAnErrorBox(ProgramOnTerminal &terminal)
{
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    terminal.Keys("BTab C-u");
    terminal.Text("Q:\\Zarquel");
    terminal.Keys("Enter");
    ASSERT_TRUE(terminal.WaitFor(" ERROR ")) << terminal.Screen();
}

// Answers the closing box on the full screen: the program ends with status
// 0, the terminal as it was, the 35 files in the folder of drive C:.
void EndAtTheClosingBox(ProgramOnTerminal &terminal, const std::string &folder)
{
    ASSERT_TRUE(terminal.WaitForScreen(FrameTop(FinalBox))) << terminal.Screen();
    terminal.Keys("Enter");
    EXPECT_EQ(terminal.Finish(), "(status 0)");
    EXPECT_TRUE(terminal.ModesRestored());
    EXPECT_EQ(Listing(terminal.Prefix() + "/drive_c/" + folder).size(), 35u);
}

} // namespace

TEST(ProgramOnTerminal, KeysGoToTheFocusedControl)
{
    ProgramOnTerminal terminal(100, 40);
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    // The focus on OK: the field shows no caret, typing does not reach it.
    EXPECT_FALSE(terminal.CursorShown());
    terminal.Text("x");
    terminal.Keys("Tab");
    ASSERT_TRUE(terminal.WaitFor("[>Cancel<]")) << terminal.Screen();
    EXPECT_FALSE(terminal.CursorShown());
    terminal.Keys("C-u");
    terminal.Text("C:\\Other\\");
    // Tab on to the field: the caret shows there, no button has the marker.
    terminal.Keys("Tab");
    ASSERT_TRUE(terminal.WaitFor("[ Cancel ]")) << terminal.Screen();
    std::string screen = terminal.Screen();
    EXPECT_EQ(Count(screen, "[>"), 0u) << screen;
    EXPECT_NE(screen.find("[C:\\Zarquel\\ "), std::string::npos) << screen;
    EXPECT_TRUE(terminal.CursorShown());
    std::istringstream lines(screen);
    std::string line;
    for (int i = 0; i <= terminal.CursorLine() && std::getline(lines, line); i++) {
    }
    EXPECT_NE(line.find("[C:\\Zarquel\\"), std::string::npos) << "caret on: " << line;
    // Back to Cancel, the control before the field in the tab order: Enter
    // presses it, and the installer ends untouched.
    terminal.Keys("BTab");
    ASSERT_TRUE(terminal.WaitFor("[>Cancel<]")) << terminal.Screen();
    terminal.Keys("Enter");
    EXPECT_EQ(terminal.Finish(), "(status 0)");
    EXPECT_TRUE(terminal.ModesRestored());
    EXPECT_EQ(Listing(terminal.Prefix() + "/drive_c"), std::vector<std::string>{"WINDOWS"});
}

TEST(ProgramOnTerminal, AnAnsweredBoxLeavesOnlyTheDialog)
{
    ProgramOnTerminal terminal(100, 40);
    ASSERT_NO_FATAL_FAILURE(OpenAnErrorBox(terminal));
    std::string screen = terminal.Screen();
    EXPECT_EQ(Count(screen, Dialog), 1u) << screen;
    EXPECT_EQ(Count(screen, "[>OK<]"), 1u) << screen; // the box's button
    terminal.Keys("Enter");
    ASSERT_TRUE(terminal.WaitUntilGone(" ERROR ")) << terminal.Screen();
    // The dialog again, once, as it was left: the caret in the field.
    screen = terminal.Screen();
    EXPECT_EQ(Count(screen, Dialog), 1u) << screen;
    EXPECT_EQ(Count(screen, "[>"), 0u) << screen;
    EXPECT_NE(screen.find("[Q:\\Zarquel "), std::string::npos) << screen;
    EXPECT_TRUE(terminal.CursorShown());
    terminal.Keys("Escape");
    EXPECT_EQ(terminal.Finish(), "(status 0)");
    EXPECT_TRUE(terminal.ModesRestored());
}

TEST(ProgramOnTerminal, SmallTerminalsShowOnePictureOrSayTheyAreTooSmall)
{
    for (auto size : {std::pair<int, int>{50, 20}, std::pair<int, int>{30, 8}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        ProgramOnTerminal terminal(size.first, size.second);
        ASSERT_TRUE(terminal.Started());
        // The dialog is 70 columns wide: too wide for both.
        ASSERT_TRUE(terminal.WaitFor(TooSmall)) << terminal.Screen();
        terminal.Keys("Enter");
        // The closing box: alone on the screen, whole, or announced as too small.
        ASSERT_TRUE(terminal.WaitFor(FinalBox)) << terminal.History();
        std::string screen = terminal.Screen();
        if (Count(screen, TooSmall) == 0) {
            EXPECT_EQ(Count(screen, "\xE2\x94\x8C"), 1u) << screen; // one top left corner
            EXPECT_EQ(Count(screen, "\xE2\x94\x98"), 1u) << screen; // one bottom right corner
            EXPECT_EQ(Count(screen, Dialog), 0u) << screen;
        }
        terminal.Keys("Enter");
        EXPECT_EQ(terminal.Finish(), "(status 0)");
        EXPECT_TRUE(terminal.ModesRestored());
    }
}

TEST(ProgramOnTerminal, WindowFollowsTheTerminalSize)
{
    ProgramOnTerminal terminal(100, 40);
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    EXPECT_TRUE(Centred(terminal.Screen(), 100)) << terminal.Screen();
    // Narrower, still wide enough: drawn again, once, centred in 80 columns.
    terminal.Resize(80, 30);
    ASSERT_TRUE(terminal.WaitFor("\n      \xE2\x94\x8C")) << terminal.Screen();
    std::string screen = terminal.Screen();
    EXPECT_EQ(Count(screen, Dialog), 1u) << screen;
    EXPECT_TRUE(Centred(screen, 80)) << screen;
    // Too narrow: the plain lines, said so.
    terminal.Resize(40, 30);
    ASSERT_TRUE(terminal.WaitFor(TooSmall)) << terminal.Screen();
    terminal.Text("cancel");
    terminal.Keys("Enter");
    EXPECT_EQ(terminal.Finish(), "(status 0)");
    EXPECT_TRUE(terminal.ModesRestored());
}

// Types a folder into the dialog, changes the terminal's size again and
// again, and answers OK: the installation goes to the folder typed.
void ResizeTheDialogAndAnswerIt(const Program &program)
{
    ProgramOnTerminal terminal(100, 40, "", "tmux-256color", "", program);
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    terminal.Keys("BTab C-u");
    terminal.Text("C:\\Kept");
    ASSERT_TRUE(terminal.WaitForScreen("[C:\\Kept ")) << terminal.Screen();
    // Smaller and smaller, then large, small again and larger: each size
    // shows the dialog afresh, on the full screen where it fits, as lines
    // where it does not, and it waits on with what was typed.
    const struct {
        int columns, lines;
        bool fits;
    } sizes[] = {{40, 12, false}, {30, 10, false}, {80, 24, true},
                 {36, 14, false}, {200, 60, true}, {120, 30, true}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.lines));
        terminal.Resize(size.columns, size.lines);
        if (size.fits) {
            // Until it is drawn again the terminal shows the old picture, cut or moved.
            EXPECT_TRUE(terminal.WaitUntil([&](const std::string &screen) {
                return Count(screen, FrameTop("Zarquel Software Installation")) == 1 &&
                       Centred(screen, size.columns) && Count(screen, TooSmall) == 0 &&
                       screen.find("[C:\\Kept ") != std::string::npos;
            })) << terminal.Screen();
        } else {
            // The dialog printed as lines, with what was typed, and the note below it.
            std::string note = TooSmallFor(size.columns, size.lines);
            ASSERT_TRUE(terminal.WaitFor(note)) << terminal.History();
            std::string history = terminal.History();
            size_t window = history.rfind("+- Zarquel Software Installation -");
            ASSERT_NE(window, std::string::npos) << history;
            EXPECT_NE(history.find("[C:\\Kept ", window), std::string::npos) << history;
            EXPECT_EQ(history.find(note), history.find("+\n(The", window) + 2) << history;
        }
    }
    EXPECT_EQ(Count(terminal.History(), "(end of input)"), 0u) << terminal.History();
    // The answer the dialog waited for all along: OK, with the folder typed.
    terminal.Keys("Enter");
    EndAtTheClosingBox(terminal, "Kept");
}

TEST(ProgramOnTerminal, ResizesInTheDialogKeepItWaitingForTheSameAnswer)
{
    for (const Program &program : EveryProgram()) {
        SCOPED_TRACE(program.what);
        ASSERT_NO_FATAL_FAILURE(ResizeTheDialogAndAnswerIt(program));
    }
}

TEST(ProgramOnTerminal, ResizesInAMessageBoxKeepItWaitingForTheSameAnswer)
{
    ProgramOnTerminal terminal(100, 40);
    ASSERT_NO_FATAL_FAILURE(OpenAnErrorBox(terminal));
    ASSERT_TRUE(terminal.WaitForScreen(FrameTop("ERROR"))) << terminal.Screen();
    // Too small even for the box, then large again, in both orders.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        int columns = 20 - round, lines = 6 - round;
        terminal.Resize(columns, lines);
        ASSERT_TRUE(terminal.WaitFor(TooSmallFor(columns, lines))) << terminal.History();
        EXPECT_NE(
            LineWith(terminal.History(), TooSmallFor(columns, lines)).find("also OK or close.)"),
            std::string::npos)
            << terminal.History();
        // The box over the dialog, both drawn afresh for the new size.
        columns = 100 - 10 * round;
        terminal.Resize(columns, 40);
        EXPECT_TRUE(terminal.WaitUntil([&](const std::string &screen) {
            return Count(screen, FrameTop("ERROR")) == 1 && Count(screen, Dialog) == 1 &&
                   Centred(screen, columns) && Count(screen, TooSmall) == 0;
        })) << terminal.Screen();
    }
    // The box is still the one that waits: OK closes it, the dialog stays.
    terminal.Keys("Enter");
    ASSERT_TRUE(terminal.WaitUntilGone(" ERROR ")) << terminal.Screen();
    std::string screen = terminal.Screen();
    EXPECT_NE(screen.find(FrameTop("Zarquel Software Installation")), std::string::npos) << screen;
    EXPECT_NE(screen.find("[Q:\\Zarquel "), std::string::npos) << screen;
    EXPECT_EQ(Count(terminal.History(), "(end of input)"), 0u) << terminal.History();
    terminal.Keys("Escape");
    EXPECT_EQ(terminal.Finish(), "(status 0)");
    EXPECT_TRUE(terminal.ModesRestored());
}

// The answer lines open with one line that says why and names every answer
// they take, whatever brought them.
TEST(ProgramOnTerminal, TheAnswerLinesOpenWithTheAnswersTheyTake)
{
    const struct {
        const char *cause;
        int columns, lines;
        const char *terminalType;
        const char *pipe;
        const char *opening;
    } cases[] = {
        {"output piped", 100, 40, "tmux-256color", "cat",
         "(Standard input and output are not both a terminal"},
        {"a terminal without the full screen", 100, 40, "dumb", "",
         "(This terminal (TERM=dumb) cannot show the program's windows"},
        {"a terminal too small", 30, 8, "tmux-256color", "", "(The terminal, 30 x 8, is too small"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.cause);
        ProgramOnTerminal terminal(each.columns, each.lines, "", each.terminalType, each.pipe);
        ASSERT_TRUE(terminal.Started());
        ASSERT_TRUE(terminal.WaitFor(each.opening)) << terminal.History();
        std::string line = LineWith(terminal.History(), each.opening);
        for (const char *answer : {"empty line", "ok", "cancel", "close", "press N", "text FOLDER"})
            EXPECT_NE(line.find(answer), std::string::npos) << answer << " in " << line;
        EXPECT_EQ(Count(terminal.History(), each.opening), 1u) << terminal.History();
        terminal.Text("cancel");
        terminal.Keys("Enter");
        EXPECT_EQ(terminal.Finish(), "(status 0)");
        EXPECT_TRUE(terminal.ModesRestored());
    }
}

TEST(ProgramOnTerminal, ATerminalWithoutTheFullScreenAnswersByLines)
{
    ProgramOnTerminal terminal(100, 40, "", "dumb");
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("cannot show the program's windows")) << terminal.History();
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.History();
    terminal.Keys("Enter");
    ASSERT_TRUE(terminal.WaitFor(FinalBox)) << terminal.History();
    terminal.Keys("Enter");
    EXPECT_EQ(terminal.Finish(), "(status 0)");
    EXPECT_TRUE(terminal.ModesRestored());
    EXPECT_EQ(Count(terminal.History(), "cannot show"), 1u) << terminal.History();
}

// A kit file that no other process can open until the test lets it: a lease
// (fcntl F_SETLEASE) makes every open of it by another process wait in the
// kernel until the lease is given up. The kernel gives a lease up by itself
// /proc/sys/fs/lease-break-time seconds (45) after an open began to wait: a
// test stops the waiting program before it acts and checks that it is still
// where the lease held it.
class HeldFile
{
  public:
    explicit HeldFile(const std::string &path)
    {
        // The lease's holder is told of a waiting open by SIGIO, which would
        // end this process: the test asks instead (WaitUntilWanted).
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGIO, &ignore, &previous_);
        file_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        held_ = file_ >= 0 && fcntl(file_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~HeldFile()
    {
        Release();
        sigaction(SIGIO, &previous_, nullptr);
    }
    bool Held() const { return held_; }

    // Waits until another process waits to open the file; false when none
    // does (a guard against a program that never gets there; nothing is timed).
    bool WaitUntilWanted()
    {
        for (int round = 0; round < 2000; round++) {
            // A reader waiting: the lease is to become a read lease.
            if (fcntl(file_, F_GETLEASE) == F_RDLCK)
                return true;
            usleep(10000);
        }
        return false;
    }

    void Release()
    {
        if (file_ < 0)
            return;
        fcntl(file_, F_SETLEASE, F_UNLCK);
        close(file_);
        file_ = -1;
    }

  private:
    int file_ = -1;
    bool held_ = false;
    struct sigaction previous_;
};

// Accepts the default folder and holds the copy of the installation's first
// file: the program is stopped while the progress window says so and that
// file is not in the destination yet. The caller lets it go on with SIGCONT.
void StartAndHoldTheCopy(ProgramOnTerminal &terminal)
{
    ASSERT_TRUE(terminal.Started());
    // The program has looked for its main program by now: the file is not open.
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    HeldFile first(terminal.Kit() + "/Zarquel32.EXE");
    ASSERT_TRUE(first.Held()) << strerror(errno);
    terminal.Keys("Enter");
    ASSERT_TRUE(first.WaitUntilWanted()) << terminal.Screen();
    terminal.Signal(SIGSTOP);
    ASSERT_TRUE(terminal.WaitUntilStopped());
    // Stopped, it stays where it is after the lease has gone.
    first.Release();
    ASSERT_TRUE(terminal.WaitFor("Copying Zarquel32.EXE")) << terminal.Screen();
    ASSERT_EQ(Listing(terminal.Prefix() + "/drive_c/Zarquel"), std::vector<std::string>{});
}

// A resize while the program is held in the copy, at the open of
// `heldFiles[i]`: the terminal becomes `sizes[i]` with the program stopped, and
// the program goes on until it waits to open the next held file, where it is
// stopped again. The picture then is that of the status text that names it.
TEST(ProgramOnTerminal, ResizesDuringTheCopyShowTheProgressWindowWhole)
{
    ProgramOnTerminal terminal(100, 40);
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    // The first rows of the file list, each name shorter than the one before
    // or as long: a text drawn over the last without clearing shows its end.
    const char *heldFiles[] = {"Zarquel32.EXE", "Zarquel32.HLP", "Mirtan.EXE", "Zarquel.TXT"};
    const struct {
        int columns, lines;
        bool fits;
    } sizes[] = {{30, 8, false}, {200, 60, true}, {80, 24, true}};
    const std::string kit = terminal.Kit() + "/";
    HeldFile held[] = {HeldFile(kit + heldFiles[0]), HeldFile(kit + heldFiles[1]),
                       HeldFile(kit + heldFiles[2]), HeldFile(kit + heldFiles[3])};
    for (const HeldFile &each : held)
        ASSERT_TRUE(each.Held()) << strerror(errno);
    terminal.Keys("Enter");
    for (size_t i = 0; i < sizeof held / sizeof held[0]; i++) {
        SCOPED_TRACE(heldFiles[i]);
        ASSERT_TRUE(held[i].WaitUntilWanted()) << terminal.Screen();
        terminal.Signal(SIGSTOP);
        ASSERT_TRUE(terminal.WaitUntilStopped());
        held[i].Release();
        // Held: this file is not copied yet, the one before it is.
        std::vector<std::string> copied = Listing(terminal.Prefix() + "/drive_c/Zarquel");
        ASSERT_EQ(copied.size(), i) << heldFiles[i];
        std::string status = std::string("    Copying ") + heldFiles[i];
        if (i == 0 || sizes[i - 1].fits) {
            // On the full screen, the window centred, its status line whole.
            int columns = i == 0 ? 100 : sizes[i - 1].columns;
            EXPECT_TRUE(terminal.WaitUntil([&](const std::string &screen) {
                return Count(screen, FrameTop("Zarquel Software Installation Status")) == 1 &&
                       Count(screen, "Copying ") == 1 && WholeLine(screen, status) &&
                       Centred(screen, columns);
            })) << terminal.Screen();
        } else {
            // Too small: the window printed whole as plain lines, its status in it.
            ASSERT_TRUE(terminal.WaitFor("|" + status)) << terminal.History();
            std::string history = terminal.History();
            EXPECT_EQ(Count(history, "+- Zarquel Software Installation Status -"), 1u) << history;
            EXPECT_EQ(Count(terminal.Screen(), "\xE2\x94\x8C"), 0u) << terminal.Screen();
        }
        if (i < sizeof sizes / sizeof sizes[0])
            terminal.Resize(sizes[i].columns, sizes[i].lines);
        terminal.Signal(SIGCONT);
    }
    EndAtTheClosingBox(terminal, "Zarquel");
}

TEST(ProgramOnTerminal, KeysTypedDuringTheCopyAnswerNoLaterBox)
{
    ProgramOnTerminal terminal(100, 40);
    ASSERT_NO_FATAL_FAILURE(StartAndHoldTheCopy(terminal));
    terminal.Text("abc");
    terminal.Keys("Enter");
    // All four keys wait on the terminal before the copy goes on.
    for (int round = 0; round < 2000 && terminal.InputWaiting() < 4; round++)
        usleep(10000);
    ASSERT_EQ(terminal.InputWaiting(), 4);
    terminal.Signal(SIGCONT);
    ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
    std::string screen = terminal.Screen();
    EXPECT_NE(screen.find(FinalBox), std::string::npos) << screen;
    EXPECT_EQ(screen.find("abc"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("(ended)"), std::string::npos) << screen;
    terminal.Keys("Enter");
    EXPECT_EQ(terminal.Finish(), "(status 0)");
    EXPECT_TRUE(terminal.ModesRestored());
}

TEST(ProgramOnTerminal, EndingSignalsGiveTheTerminalBack)
{
    for (int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        ProgramOnTerminal terminal(100, 40);
        ASSERT_TRUE(terminal.Started());
        ASSERT_TRUE(terminal.WaitFor("[>OK<]")) << terminal.Screen();
        terminal.Keys("BTab");
        ASSERT_TRUE(terminal.WaitFor("[ OK ]")) << terminal.Screen();
        terminal.Signal(number);
        EXPECT_EQ(terminal.Finish(), "(status " + std::to_string(128 + number) + ")");
        EXPECT_TRUE(terminal.ModesRestored());
        // The picture is gone with the full screen: what the shell writes
        // next (its note of the signal, then its own line) stands on lines of
        // its own on the terminal as it was, and the cursor below them.
        std::string screen = terminal.Screen();
        EXPECT_EQ(screen.find("\xE2\x94"), std::string::npos) << screen; // no frame
        EXPECT_NE(screen.find("\n(ended)\n"), std::string::npos) << screen;
        EXPECT_EQ(terminal.CursorLine(), 2) << screen;
        EXPECT_TRUE(terminal.CursorShown());
    }
}

TEST(ProgramOnTerminal, InterruptDuringTheCopyLeavesNoFile)
{
    ProgramOnTerminal terminal(100, 40);
    ASSERT_NO_FATAL_FAILURE(StartAndHoldTheCopy(terminal));
    terminal.Keys("C-c");
    for (int round = 0; round < 2000 && !terminal.SignalPending(SIGINT); round++)
        usleep(10000);
    ASSERT_TRUE(terminal.SignalPending(SIGINT));
    // Acted on as the program goes on, before anything more is copied.
    terminal.Signal(SIGCONT);
    EXPECT_EQ(terminal.Finish(), "(status 130)");
    EXPECT_TRUE(terminal.ModesRestored());
    // The destination exists and holds nothing: no file, no hidden temporary.
    EXPECT_EQ(Listing(terminal.Prefix() + "/drive_c/Zarquel"), std::vector<std::string>{});
    struct stat status;
    EXPECT_EQ(stat((terminal.Prefix() + "/drive_c/Zarquel").c_str(), &status), 0);
}
