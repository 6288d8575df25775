// The full screen of a terminal, as the terminal dialog programs use it
// (ncurses): the alternate screen, windows drawn in place and centred over a
// background, a status line of key hints at the bottom, keys read one by one,
// the window size followed. The terminal gets its modes and its screen back
// when the program ends, also by SIGTERM, SIGHUP, SIGINT or SIGQUIT.
#pragma once

#include "platform/host/ui/BoxLayout.h"

#include <stdio.h>

namespace HostUi
{

// Starts (or resumes) the full screen on a terminal; false when the terminal
// cannot show it (no TERM, a terminal without cursor addressing).
bool ScreenStart(FILE *input, FILE *output);
bool ScreenRunning();
// Gives the terminal back its modes and its screen, as at the end; the next
// ScreenStart resumes.
void ScreenPause();
// Ends the full screen for good (at exit; before the streams change).
void ScreenEnd();

// The terminal's size in lines and columns, as it was when the screen last
// followed it.
void ScreenSize(int *lines, int *columns);
// Makes the screen follow the terminal's size now, if it changed: done
// before each picture is laid out, since the program may not have read a key
// since the change (the copy).
void ScreenFollowSize();

// Waits until the terminal's input has something to read (true) or the
// terminal's size is no longer `lines` x `columns` (false, at once if it
// is not now). Nothing is read.
bool WaitForInput(int lines, int columns);

// One window to draw: its picture and caption; the active window shows its
// focus, the others are drawn dimmed.
struct ScreenWindow {
    const Canvas *canvas;
    const char *caption;
};

// Whether a window of this picture fits on the screen with the status line.
bool ScreenFits(const Canvas &canvas);

// Draws the background, the windows in order, each centred (later ones on
// top), and the status line. The caret stands at a cell of the last window's
// picture, or is hidden (caretRow -1).
void ScreenDraw(const ScreenWindow *windows, int count, int caretRow, int caretColumn,
                const char *hints);

enum KeyKind {
    KeyCharacter,
    KeyEnter,
    KeyEscape,
    KeyTab,
    KeyBackTab,
    KeyLeft,
    KeyRight,
    KeyHome,
    KeyEnd,
    KeyBackspace,
    KeyDelete,
    KeyKillLine,
    KeySpace,
    KeyEndOfInput,
    KeyResize,
    KeyIgnored,
};

struct Key {
    KeyKind kind;
    char ansi[3]; // KeyCharacter, KeySpace: the character in the ANSI code page, 1 or 2 bytes
};

// A window opens for input: what was typed before it is dropped, and until
// ScreenEndWait every key, Ctrl-C included, is read as a key.
void ScreenBeginWait();
void ScreenEndWait();
Key ScreenReadKey();

} // namespace HostUi
