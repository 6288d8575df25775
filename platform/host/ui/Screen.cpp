// The full screen of a terminal (see Screen.h), through ncurses.
#define NCURSES_WIDECHAR 1
#include "platform/host/ui/Screen.h"

#include "platform/host/EndingSignals.h"
#include "platform/host/ui/AnsiText.h"
#include "platform/declarations/Codepage.h"

#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

namespace HostUi
{
namespace
{

enum {
    // How long the rest of an escape sequence may take to arrive, in milliseconds.
    EscapeSequenceWait = 50,
    RestoreRoom = 256,
    LastLine = 999,
};

enum ColourPair : short { BackgroundPair = 1, WindowPair, FocusPair, FieldPair, StatusPair };

SCREEN *Terminal = nullptr;
FILE *Output = nullptr;
int InputFd = -1;
int OutputFd = -1;
bool Paused = false;
bool Colours = false;
// Whether the locale's character set is UTF-8: else a character is shown
// only where the character set has it.
bool Utf8 = false;
// A window waits for keys (ScreenBeginWait).
bool Waiting = false;
// The terminal's size as it said it last (ScreenFollowSize), and as it was
// when the screen was drawn last: a wait for keys ends when it is no longer so.
int SeenLines = 0;
int SeenColumns = 0;
int DrawnLines = 0;
int DrawnColumns = 0;

// What a signal that ends the process restores, with calls that are safe
// in a signal handler: the modes from before and the sequence that leaves
// the full screen (or, without an alternate screen, puts the cursor on the
// last line). Composed once, when the screen starts.
termios SavedModes;
char RestoreSequence[RestoreRoom];
size_t RestoreLength = 0;
volatile sig_atomic_t RestoreNeeded = 0;

void RestoreTerminal()
{
    if (RestoreNeeded) {
        tcsetattr(InputFd, TCSANOW, &SavedModes);
        ssize_t written = write(OutputFd, RestoreSequence, RestoreLength);
        (void)written;
        RestoreNeeded = 0;
    }
}

const char *Capability(const char *name)
{
    char *value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<char *>(-1) ? nullptr : value;
}

void AppendRestore(const char *sequence)
{
    if (sequence == nullptr)
        return;
    size_t length = strlen(sequence);
    if (RestoreLength + length < RestoreRoom) {
        memcpy(RestoreSequence + RestoreLength, sequence, length);
        RestoreLength += length;
    }
}

void PrepareRestoreSequence()
{
    RestoreLength = 0;
    AppendRestore(Capability("sgr0"));
    AppendRestore(Capability("cnorm"));
    const char *leave = Capability("rmcup");
    if (leave != nullptr) {
        AppendRestore(leave);
    } else {
        // Beyond the last line, whatever the size then: terminals stop the
        // cursor at the last one.
        AppendRestore(tiparm(Capability("cup"), LastLine, 0));
        AppendRestore("\r\n");
    }
}

// Texts and lines are shown in the user's locale: UTF-8 where it is UTF-8,
// else its own character set and the terminal's line-drawing characters.
void FollowLocale()
{
    setlocale(LC_CTYPE, "");
    Utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// A character the locale's character set lacks shows as a question mark.
wchar_t InLocale(char32_t character)
{
    wchar_t wide = static_cast<wchar_t>(character);
    if (Utf8 || character < 0x80)
        return wide;
    char bytes[MB_LEN_MAX];
    mbstate_t state = {};
    return wcrtomb(bytes, wide, &state) == static_cast<size_t>(-1) ? L'?' : wide;
}

// The terminal's size as the terminal says it now; false when it does not.
bool SizeNow(int *lines, int *columns)
{
    winsize size = {};
    if (ioctl(OutputFd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return false;
    *lines = size.ws_row;
    *columns = size.ws_col;
    return true;
}

// Does nothing: a change of size only has to end a wait (WaitForInput).
void NoteResize(int) {}

// A change of the terminal's size ends a wait for input (ncurses' handler
// of SIGWINCH, or this one where ncurses has none) but no other call: a slow
// call of the copy (an open that waits for a lease, a network file) goes on
// as if nothing happened. A wait for input in ppoll ends whatever the flag.
void FollowResizes()
{
    struct sigaction action = {};
    sigaction(SIGWINCH, nullptr, &action);
    if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) {
        action = {};
        action.sa_handler = NoteResize;
        sigemptyset(&action.sa_mask);
    }
    action.sa_flags |= SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

// Keys as the common terminals send them, whether or not they are in the
// keypad mode that the terminal description assumes.
void DefineCommonKeys()
{
    static const struct {
        const char *sequence;
        int key;
    } Keys[] = {
        {"\x1b[D", KEY_LEFT}, {"\x1bOD", KEY_LEFT}, {"\x1b[C", KEY_RIGHT}, {"\x1bOC", KEY_RIGHT},
        {"\x1b[H", KEY_HOME}, {"\x1bOH", KEY_HOME}, {"\x1b[1~", KEY_HOME}, {"\x1b[7~", KEY_HOME},
        {"\x1b[F", KEY_END},  {"\x1bOF", KEY_END},  {"\x1b[4~", KEY_END},  {"\x1b[8~", KEY_END},
        {"\x1b[3~", KEY_DC},  {"\x1b[Z", KEY_BTAB}, {"\x1b[A", KEY_UP},    {"\x1b[B", KEY_DOWN},
    };
    for (const auto &entry : Keys)
        define_key(entry.sequence, entry.key);
}

// Colours where the terminal has them, unless NO_COLOR is set (to anything
// but the empty text: no-color.org).
void PrepareColours()
{
    const char *noColour = getenv("NO_COLOR");
    Colours = has_colors() && (noColour == nullptr || noColour[0] == '\0');
    if (!Colours)
        return;
    start_color();
    init_pair(BackgroundPair, COLOR_WHITE, COLOR_BLUE);
    init_pair(WindowPair, COLOR_BLACK, COLOR_WHITE);
    init_pair(FocusPair, COLOR_WHITE, COLOR_RED);
    init_pair(FieldPair, COLOR_BLACK, COLOR_CYAN);
    init_pair(StatusPair, COLOR_BLACK, COLOR_WHITE);
}

attr_t Look(ColourPair pair, attr_t plain)
{
    return Colours ? COLOR_PAIR(pair) : plain;
}

// Writes ANSI text at the cursor, each character (one or two bytes, by the
// code page) as the terminal shows it.
void AddAnsi(const char *text, size_t length, attr_t attributes)
{
    for (size_t i = 0; i < length;) {
        char32_t character;
        i += Ansi().Decode(text + i, length - i, &character);
        wchar_t wide[2] = {InLocale(ShownUnicode(character)), L'\0'};
        cchar_t cell;
        setcchar(&cell, wide, attributes & ~A_COLOR, static_cast<short>(PAIR_NUMBER(attributes)),
                 nullptr);
        add_wch(&cell);
    }
}

void DrawWindow(const ScreenWindow &window, int top, int left)
{
    const Canvas &canvas = *window.canvas;
    int height = canvas.rows + 2;
    int width = canvas.columns + 4;
    attr_t plain = Look(WindowPair, A_NORMAL);
    attrset(plain);
    for (int row = 0; row < height; row++)
        mvhline(top + row, left, ' ', width);
    mvaddch(top, left, ACS_ULCORNER);
    mvhline(top, left + 1, ACS_HLINE, width - 2);
    mvaddch(top, left + width - 1, ACS_URCORNER);
    mvvline(top + 1, left, ACS_VLINE, height - 2);
    mvvline(top + 1, left + width - 1, ACS_VLINE, height - 2);
    mvaddch(top + height - 1, left, ACS_LLCORNER);
    mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
    mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
    if (window.caption != nullptr) {
        size_t room = static_cast<size_t>(width > 6 ? width - 6 : 0);
        move(top, left + 2);
        addch(' ');
        AddAnsi(window.caption, strnlen(window.caption, room), plain | A_BOLD);
        addch(' ');
    }
    for (int row = 0; row < canvas.rows; row++) {
        move(top + 1 + row, left + 2);
        for (int column = 0; column < canvas.columns; column++) {
            attr_t look = plain;
            if (canvas.marks[row][column] == FocusCell)
                look = Look(FocusPair, A_REVERSE) | A_BOLD;
            else if (canvas.marks[row][column] == FieldCell)
                look = Look(FieldPair, A_UNDERLINE);
            AddAnsi(&canvas.cells[row][column], 1, look);
        }
    }
}

int Top(const Canvas &canvas)
{
    int top = (LINES - 1 - (canvas.rows + 2)) / 2;
    return top < 0 ? 0 : top;
}

int Left(const Canvas &canvas)
{
    int left = (COLS - (canvas.columns + 4)) / 2;
    return left < 0 ? 0 : left;
}

} // namespace

bool ScreenStart(FILE *input, FILE *output)
{
    // Resumed, the screen stays paused until it is drawn (ScreenDraw).
    if (Terminal != nullptr)
        return true;
    const char *type = getenv("TERM");
    if (type == nullptr || type[0] == '\0' || strcmp(type, "dumb") == 0)
        return false;
    InputFd = fileno(input);
    OutputFd = fileno(output);
    if (tcgetattr(InputFd, &SavedModes) != 0)
        return false;
    FollowLocale();
    // Before ncurses starts, so that it installs no handlers of its own for these.
    OnEndingSignal(RestoreTerminal);
    Output = output;
    Terminal = newterm(nullptr, output, input);
    if (Terminal == nullptr)
        return false;
    set_term(Terminal);
    FollowResizes();
    if (Capability("cup") == nullptr) {
        endwin();
        delscreen(Terminal);
        Terminal = nullptr;
        return false;
    }
    set_escdelay(EscapeSequenceWait);
    noecho();
    cbreak();
    nonl();
    keypad(stdscr, TRUE);
    DefineCommonKeys();
    PrepareColours();
    PrepareRestoreSequence();
    RestoreNeeded = 1;
    static bool endRegistered = false;
    if (!endRegistered)
        atexit(ScreenEnd);
    endRegistered = true;
    Paused = false;
    return true;
}

bool ScreenRunning()
{
    return Terminal != nullptr && !Paused;
}

void ScreenPause()
{
    if (!ScreenRunning())
        return;
    endwin();
    fflush(Output);
    Paused = true;
}

void ScreenEnd()
{
    if (Terminal == nullptr)
        return;
    if (!Paused)
        endwin();
    fflush(Output);
    RestoreNeeded = 0;
    delscreen(Terminal);
    Terminal = nullptr;
    Paused = false;
}

void ScreenSize(int *lines, int *columns)
{
    *lines = SeenLines;
    *columns = SeenColumns;
}

void ScreenFollowSize()
{
    if (Terminal == nullptr)
        return;
    if (!SizeNow(&SeenLines, &SeenColumns)) {
        SeenLines = LINES;
        SeenColumns = COLS;
    } else if (is_term_resized(SeenLines, SeenColumns)) {
        resizeterm(SeenLines, SeenColumns);
        clearok(curscr, TRUE);
    }
}

bool WaitForInput(int lines, int columns)
{
    // The change of size is looked at with SIGWINCH held back, and the wait
    // lets it through: a change after the look ends the wait at once.
    sigset_t resize, previous;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigprocmask(SIG_BLOCK, &resize, &previous);
    sigset_t during = previous;
    sigdelset(&during, SIGWINCH);
    bool ready = false;
    for (;;) {
        int nowLines, nowColumns;
        if (SizeNow(&nowLines, &nowColumns) && (nowLines != lines || nowColumns != columns))
            break;
        pollfd input = {InputFd, POLLIN, 0};
        int result = ppoll(&input, 1, nullptr, &during);
        // Ready, at its end, or failing: the read that follows tells which.
        if (result > 0 || (result < 0 && errno != EINTR)) {
            ready = true;
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ready;
}

bool ScreenFits(const Canvas &canvas)
{
    return canvas.rows + 2 <= LINES - 1 && canvas.columns + 4 <= COLS;
}

void ScreenDraw(const ScreenWindow *windows, int count, int caretRow, int caretColumn,
                const char *hints)
{
    if (Paused) {
        // Back from the plain lines: everything is drawn anew, and keys are
        // read raw again if a window waits.
        Paused = false;
        clearok(curscr, TRUE);
        if (Waiting) {
            flushinp();
            raw();
        }
    }
    DrawnLines = SeenLines;
    DrawnColumns = SeenColumns;
    bkgdset(Look(BackgroundPair, A_NORMAL) | ' ');
    attrset(Look(BackgroundPair, A_NORMAL));
    erase();
    for (int i = 0; i < count; i++)
        DrawWindow(windows[i], Top(*windows[i].canvas), Left(*windows[i].canvas));
    attrset(Look(StatusPair, A_REVERSE));
    mvhline(LINES - 1, 0, ' ', COLS);
    move(LINES - 1, 1);
    AddAnsi(hints, strnlen(hints, static_cast<size_t>(COLS > 2 ? COLS - 2 : 0)),
            Look(StatusPair, A_REVERSE));
    attrset(A_NORMAL);
    if (count > 0 && caretRow >= 0) {
        const Canvas &last = *windows[count - 1].canvas;
        move(Top(last) + 1 + caretRow, Left(last) + 2 + caretColumn);
        curs_set(1);
    } else {
        move(LINES - 1, 0);
        curs_set(0);
    }
    refresh();
}

void ScreenBeginWait()
{
    Waiting = true;
    if (ScreenRunning()) {
        flushinp();
        raw();
    }
}

void ScreenEndWait()
{
    // Paused, the terminal keeps the modes of the plain lines.
    if (ScreenRunning())
        cbreak();
    Waiting = false;
}

Key ScreenReadKey()
{
    // What ncurses holds already or the terminal has sent; else a wait that
    // a change of the terminal's size ends as a key of its own.
    wint_t character = 0;
    timeout(0);
    int kind = get_wch(&character);
    if (kind == ERR) {
        if (!WaitForInput(DrawnLines, DrawnColumns))
            return {KeyResize, {}};
        timeout(-1);
        kind = get_wch(&character);
    }
    if (kind == ERR)
        return {KeyEndOfInput, {}};
    if (kind == KEY_CODE_YES) {
        switch (character) {
        case KEY_RESIZE:
            return {KeyResize, {}};
        case KEY_ENTER:
            return {KeyEnter, {}};
        case KEY_LEFT:
            return {KeyLeft, {}};
        case KEY_RIGHT:
            return {KeyRight, {}};
        case KEY_HOME:
            return {KeyHome, {}};
        case KEY_END:
            return {KeyEnd, {}};
        case KEY_BACKSPACE:
            return {KeyBackspace, {}};
        case KEY_DC:
            return {KeyDelete, {}};
        case KEY_BTAB:
            return {KeyBackTab, {}};
        }
        return {KeyIgnored, {}};
    }
    switch (character) {
    case 0x04: // Ctrl-D
        return {KeyEndOfInput, {}};
    case '\r':
    case '\n':
        return {KeyEnter, {}};
    case 0x1B:
    case 0x03: // Ctrl-C counts as Escape
        return {KeyEscape, {}};
    case 0x7F:
    case 0x08:
        return {KeyBackspace, {}};
    case '\t':
        return {KeyTab, {}};
    case 0x01: // Ctrl-A
        return {KeyHome, {}};
    case 0x05: // Ctrl-E
        return {KeyEnd, {}};
    case 0x15: // Ctrl-U
        return {KeyKillLine, {}};
    case ' ':
        return {KeySpace, {' ', '\0', '\0'}};
    }
    if (character < 0x20)
        return {KeyIgnored, {}};
    Key key = {KeyCharacter, {'?', '\0', '\0'}};
    EncodeAnsi(static_cast<char32_t>(character), key.ansi); // else '?', the default character
    return key;
}

} // namespace HostUi
