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

// Waits for the answer lines of a dialog or a message box. A `note` (or
// null) is printed below the window, before the first line is read.
UserAction ReadDialogLines(int dialog, const char *note);
int AskByLines(const char *text, const char *caption, UINT style, const char *note);

// What the window manager tells the front end, in this mode.
void PrintWindowShown(int dialog);
void PrintWindowTextChanged(int window);
void PrintWindowGone(int dialog);

} // namespace HostUi
