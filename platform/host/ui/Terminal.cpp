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

// Whether the windows go to the full screen; a terminal that cannot show it
// is told of once.
bool UseScreen()
{
    if (!Interactive || ScreenRefused || OutputStopped())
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
    char note[200];
    snprintf(note, sizeof note,
             "(This terminal (TERM=%.40s) cannot show the program's windows: they are printed "
             "as text and answered by lines. An empty line presses the default button.)",
             type == nullptr ? "" : type);
    PrintLine("", note);
    return false;
}

// Leaves the full screen for the lines of a window that does not fit; the
// note that says so, printed below the window.
const char *FallBackToLines(const char *answers)
{
    int lines, columns;
    ScreenSize(&lines, &columns);
    ScreenPause();
    static char note[200];
    snprintf(note, sizeof note,
             "(The terminal, %d x %d, is too small for this window: answer by lines. An empty "
             "line presses the default button; also %s.)",
             columns, lines, answers);
    return note;
}

} // namespace

UserAction ReadDialogAction(int dialog)
{
    Prepare();
    const char *note = nullptr;
    if (UseScreen()) {
        UserAction action = {UserAction::EndOfInput, 0};
        if (ReadDialogKeys(dialog, &action))
            return action;
        note = FallBackToLines("ok, cancel, close or text FOLDER");
    }
    return ReadDialogLines(dialog, note);
}

int AskMessageBox(const char *text, const char *caption, UINT style)
{
    Prepare();
    const char *note = nullptr;
    if (UseScreen()) {
        int answer = 0;
        if (AskByKeys(text, caption, style, &answer))
            return answer;
        int ids[MessageBoxMaxButtons];
        int count = MessageBoxButtons(style, ids);
        char answers[64] = "";
        for (int i = 0; i < count; i++) {
            strncat(answers, ButtonWord(ids[i]), sizeof answers - strlen(answers) - 1);
            strncat(answers, i + 1 < count ? ", " : "", sizeof answers - strlen(answers) - 1);
        }
        note = FallBackToLines(answers);
    }
    return AskByLines(text, caption, style, note);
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
        ScreenPause();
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
