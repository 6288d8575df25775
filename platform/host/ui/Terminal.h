// The terminal front end: shows the dialogs and message boxes and reads the
// user's answers. On a terminal (standard input and output both terminals)
// the windows are drawn on the full screen and keys are read one by one
// (ScreenDialogs.h); where the terminal cannot show them, or is too small
// for a window, and off a terminal, windows are printed as text and answers
// read as lines (AnswerLines.h, docs/terminal.md).
#pragma once

#include "platform/WinApiExtras.h"

#include <stdio.h>

// The streams of the front end; standard input and output unless a test or
// a driver chooses others. Ends the full screen and forgets what was shown.
void TerminalUseStreams(FILE *input, FILE *output);

// Ends the full screen, if it is on: the terminal gets its modes and its
// screen back. Done at exit in any case.
void TerminalEnd();

namespace HostUi
{

// The most times one run's program brings the full screen up to date (a
// window shown, changed or gone, a message box): each draw writes at most a
// screenful, and the installer's whole run draws about a hundred times at
// most. The keys the user types redraw besides, as fast as the user types.
// Past it the output ends (AnswerLines.h).
const int ScreenUpdateBound = 10000;

struct UserAction {
    enum Kind { Command, CloseBox, EndOfInput } kind;
    int id; // Command: the control id
};

// Waits for the user's next action in a modal dialog; the user's typing
// reaches the edit control through UserSetsText before this returns.
UserAction ReadDialogAction(int dialog);

// Shows a message box and waits for its answer: the button's identifier.
// At the end of input the close box answers (MessageBoxRules.h).
int AskMessageBox(const char *text, const char *caption, UINT style);

// What the window manager tells the front end.
void WindowShown(int dialog);
void WindowTextChanged(int window);
void WindowGone(int dialog);

} // namespace HostUi
