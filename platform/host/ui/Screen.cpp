// The full screen of a terminal (see Screen.h), through ncurses.
#define NCURSES_WIDECHAR 1
#include "platform/host/ui/Screen.h"

#include "platform/host/EndingSignals.h"
#include "platform/host/ui/AnsiText.h"
#include "platform/declarations/Codepage.h"

#include <curses.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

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

// Texts are shown in UTF-8: the user's locale when it is one, else C.UTF-8.
void ChooseUtf8Locale()
{
    setlocale(LC_CTYPE, "");
    if (strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");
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

void PrepareColours()
{
    Colours = has_colors();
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
        wchar_t wide[2] = {static_cast<wchar_t>(ShownUnicode(character)), L'\0'};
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
    if (Terminal != nullptr) {
        Paused = false;
        return true;
    }
    const char *type = getenv("TERM");
    if (type == nullptr || type[0] == '\0' || strcmp(type, "dumb") == 0)
        return false;
    InputFd = fileno(input);
    OutputFd = fileno(output);
    if (tcgetattr(InputFd, &SavedModes) != 0)
        return false;
    ChooseUtf8Locale();
    // Before ncurses starts, so that it installs no handlers of its own for these.
    OnEndingSignal(RestoreTerminal);
    Output = output;
    Terminal = newterm(nullptr, output, input);
    if (Terminal == nullptr)
        return false;
    set_term(Terminal);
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
    *lines = LINES;
    *columns = COLS;
}

bool ScreenFits(const Canvas &canvas)
{
    return canvas.rows + 2 <= LINES - 1 && canvas.columns + 4 <= COLS;
}

void ScreenDraw(const ScreenWindow *windows, int count, int caretRow, int caretColumn,
                const char *hints)
{
    if (Paused) {
        // Back from the plain lines: everything is drawn anew.
        Paused = false;
        clearok(curscr, TRUE);
    }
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
    flushinp();
    raw();
}

void ScreenEndWait()
{
    cbreak();
}

Key ScreenReadKey()
{
    wint_t character = 0;
    int kind = get_wch(&character);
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
