// The terminal front end (see Terminal.h): chooses, for each window, between
// the full screen and the answer lines, and says so when a terminal has to
// fall back to the lines.
#include "platform/host/ui/Terminal.h"

#include "platform/host/ui/AnswerLines.h"
#include "platform/host/ui/MessageBoxRules.h"
#include "platform/host/ui/Screen.h"
#include "platform/host/ui/ScreenDialogs.h"
#include "platform/host/ui/WindowManager.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace HostUi
{
namespace
{

FILE *Input = nullptr;
FILE *Output = nullptr;
bool Ready = false;
bool Interactive = false;
// The terminal cannot show the full screen (said once).
bool ScreenRefused = false;
// The times the program has brought the full screen up to date (Terminal.h).
int ScreenUpdates = 0;

void Prepare()
{
    if (!Ready)
        TerminalUseStreams(stdin, stdout);
}

// Whether the windows go to the full screen. A run that cannot have it
// opens the answer lines with the line that says why.
bool UseScreen()
{
    if (!Interactive) {
        OpenAnswerLines("Standard input and output are not both a terminal: the windows are "
                        "printed as text and answered by lines.");
        return false;
    }
    if (ScreenRefused || OutputStopped())
        return false;
    if (++ScreenUpdates > ScreenUpdateBound) {
        ScreenEnd();
        char line[200];
        snprintf(line, sizeof line,
                 "(The output ends here: this run has brought the screen up to date %d times, "
                 "the most one run may. Its windows are still answered by lines.)",
                 ScreenUpdateBound);
        StopOutput(line);
        return false;
    }
    if (ScreenStart(Input, Output))
        return true;
    ScreenRefused = true;
    const char *type = getenv("TERM");
    char cause[160];
    snprintf(cause, sizeof cause,
             "This terminal (TERM=%.40s) cannot show the program's windows: they are printed "
             "as text and answered by lines.",
             type == nullptr ? "" : type);
    OpenAnswerLines(cause);
    return false;
}

// Leaves the full screen for the lines of a window that does not fit: the
// note that says so, printed below the window, names the window's answers.
TooSmall FallBackToLines(const char *answers)
{
    TooSmall tooSmall = {nullptr, 0, 0};
    ScreenSize(&tooSmall.lines, &tooSmall.columns);
    ScreenPause();
    static char note[300];
    snprintf(note, sizeof note,
             "(The terminal, %d x %d, is too small for this window: answer by lines. An empty "
             "line presses the default button; also %s.)",
             tooSmall.columns, tooSmall.lines, answers);
    tooSmall.note = note;
    return tooSmall;
}

} // namespace

// A window waits for its answer on the full screen while it fits, by lines
// while it does not; a change of the terminal's size shows it afresh, the
// one way or the other, and it goes on waiting.
UserAction ReadDialogAction(int dialog)
{
    Prepare();
    for (;;) {
        UserAction action = {UserAction::EndOfInput, 0};
        if (!UseScreen()) {
            ReadDialogLines(dialog, nullptr, &action);
            return action;
        }
        if (ReadDialogKeys(dialog, &action))
            return action;
        TooSmall tooSmall = FallBackToLines(DialogAnswers);
        if (ReadDialogLines(dialog, &tooSmall, &action))
            return action;
    }
}

int AskMessageBox(const char *text, const char *caption, UINT style)
{
    Prepare();
    for (;;) {
        int answer = 0;
        if (!UseScreen()) {
            AskByLines(text, caption, style, nullptr, &answer);
            return answer;
        }
        if (AskByKeys(text, caption, style, &answer))
            return answer;
        char answers[64];
        MessageBoxAnswers(style, answers, sizeof answers);
        TooSmall tooSmall = FallBackToLines(answers);
        if (AskByLines(text, caption, style, &tooSmall, &answer))
            return answer;
    }
}

void WindowShown(int dialog)
{
    Prepare();
    if (UseScreen()) {
        // A modal dialog is drawn when it waits for keys, after what was
        // typed before it is dropped.
        if (WindowTable[dialog].modal || ShowWindowsOnScreen(-1))
            return;
        ScreenPause();
    }
    PrintWindowShown(dialog);
}

void WindowTextChanged(int window)
{
    Prepare();
    int dialog = WindowTable[window].kind == ControlKind ? WindowTable[window].parent : window;
    if (UseScreen()) {
        // A modal dialog is drawn again before it waits; a modeless one (the
        // progress window) shows each text at once.
        if (WindowTable[dialog].modal || ShowWindowsOnScreen(-1))
            return;
        // Leaving the screen (the terminal is now too small for it), the
        // window is printed whole with its new text.
        bool wasOnScreen = ScreenRunning();
        ScreenPause();
        if (wasOnScreen) {
            PrintWindowShown(dialog);
            return;
        }
    }
    PrintWindowTextChanged(window);
}

void WindowGone(int dialog)
{
    Prepare();
    // On the screen the window is gone from the picture at once.
    if (UseScreen() && ShowWindowsOnScreen(dialog))
        return;
    PrintWindowGone(dialog);
}

} // namespace HostUi

void TerminalUseStreams(FILE *input, FILE *output)
{
    using namespace HostUi;
    ScreenEnd();
    Input = input;
    Output = output;
    Ready = true;
    ScreenRefused = false;
    ScreenUpdates = 0;
    int inputFd = fileno(input);
    int outputFd = fileno(output);
    Interactive = inputFd >= 0 && outputFd >= 0 && isatty(inputFd) && isatty(outputFd);
    AnswerLinesUseStreams(input, output);
}

void TerminalEnd()
{
    HostUi::ScreenEnd();
}
