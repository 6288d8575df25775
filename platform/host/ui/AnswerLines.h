// The answer-line mode: every window is printed as plain text when it
// appears or changes, and the user's answers are read as lines
// (docs/terminal.md). It serves input that is not a terminal, and a terminal
// that cannot show the full screen or is too small for a window.
#pragma once

#include "platform/host/ui/Terminal.h"

#include <stddef.h>
#include <stdio.h>

namespace HostUi
{

// The most one run writes in this mode, in bytes (and one window more): far
// beyond what the installer's whole run writes (a few KiB, under 20 KiB
// with a box for every file), so that a
// program that shows windows in a loop cannot flood the terminal.
const size_t AnswerLinesOutputBound = size_t{4} << 20;

// The streams of the mode; forgets what was printed and what was written.
void AnswerLinesUseStreams(FILE *input, FILE *output);

// Ends the front end's output with one line that says why (the bound of
// this mode, or of the full screen); windows are still answered by lines,
// unseen. Once only.
void StopOutput(const char *line);
bool OutputStopped();

// A line of its own below what is printed: `prefix` as it is, then the ANSI text.
void PrintLine(const char *prefix, const char *ansi);

// The answers a dialog takes as lines, besides the empty line.
extern const char DialogAnswers[];
// The answers a message box of `style` takes as lines, besides the empty
// line: its buttons' names, and close where it has a close box.
void MessageBoxAnswers(UINT style, char *answers, size_t room);

// The line that opens this mode when the whole run is in it: `cause`, a
// sentence, then every answer the mode takes. Printed once, before anything else.
void OpenAnswerLines(const char *cause);

// A window that the full screen cannot show, the terminal being too small:
// the note printed below it, and the terminal's size then. A change of the
// terminal's size ends the wait for its lines, so that it is shown afresh.
struct TooSmall {
    const char *note;
    int lines, columns;
};

// Waits for the answer lines of a dialog or a message box, the window
// printed first (with the note, for a window too large for the screen, or
// null). False when the wait ended by a change of the terminal's size.
bool ReadDialogLines(int dialog, const TooSmall *tooSmall, UserAction *action);
bool AskByLines(const char *text, const char *caption, UINT style, const TooSmall *tooSmall,
                int *answer);

// What the window manager tells the front end, in this mode.
void PrintWindowShown(int dialog);
void PrintWindowTextChanged(int window);
void PrintWindowGone(int dialog);

} // namespace HostUi
