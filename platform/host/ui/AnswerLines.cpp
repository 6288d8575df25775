// The answer-line mode (see AnswerLines.h). A window is printed in a frame of
// ASCII characters with its caption in the top line; a modal dialog whose
// texts changed is printed again before it waits for the next line.
#include "platform/host/ui/AnswerLines.h"

#include "platform/host/ui/AnsiText.h"
#include "platform/host/ui/BoxLayout.h"
#include "platform/host/ui/MessageBoxRules.h"
#include "platform/host/ui/Screen.h"
#include "platform/host/ui/WindowManager.h"
#include "platform/declarations/Codepage.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace HostUi
{
namespace
{

enum { AnswerLineRoom = 4096 };

FILE *Input = nullptr;
FILE *Output = nullptr;

// The window printed last, when nothing has been printed after it (a
// dialog's serial, a negative number for a message box, 0 for none).
const int NoBox = 0;
int ShownBox = NoBox;
int MessageBoxesShown = 0;
// A modal dialog whose texts changed since it was printed.
int StaleBox = NoBox;

// What this run has written, and whether the output has stopped at its bound.
size_t Written = 0;
bool Stopped = false;
bool Opened = false;

// What a line reads: an answer, the end of input, or a change of the
// terminal's size that the window must be shown for afresh.
enum LineRead { LineAnswer, LineEnd, LineResized };

void Write(const char *text)
{
    size_t length = strlen(text);
    Written += fwrite(text, 1, length, Output);
}

void WriteShown(const char *ansi, size_t length)
{
    Written += WriteShownAnsi(Output, ansi, length);
}

// Whether a window or a line may still be printed: past the bound, the
// output stops with one line that says so. One print is bounded (a canvas, a
// window's text), so a run writes at most the bound and one print more.
bool MayPrint()
{
    if (Stopped)
        return false;
    if (Written < AnswerLinesOutputBound)
        return true;
    char line[200];
    snprintf(line, sizeof line,
             "(The output ends here: this run has written %zu MiB to the terminal, the most "
             "one run may write. Its windows are still answered by lines.)",
             AnswerLinesOutputBound >> 20);
    StopOutput(line);
    return false;
}

// Prints a canvas in a frame with the caption in its top line.
void PrintBox(int identity, const char *caption, const Canvas &canvas)
{
    ShownBox = identity;
    if (!MayPrint())
        return;
    int width = canvas.columns + 2;
    Write("+");
    int used = 0;
    if (caption != nullptr) {
        size_t length = strnlen(caption, static_cast<size_t>(width > 3 ? width - 3 : 0));
        Write("- ");
        WriteShown(caption, length);
        Write(" ");
        used = static_cast<int>(length) + 3;
    }
    for (; used < width; used++)
        Write("-");
    Write("+\n");
    for (int row = 0; row < canvas.rows; row++) {
        Write("| ");
        WriteShown(canvas.cells[row], static_cast<size_t>(canvas.columns));
        Write(" |\n");
    }
    Write("+");
    for (int i = 0; i < width; i++)
        Write("-");
    Write("+\n");
    fflush(Output);
}

void PrintDialog(int dialog)
{
    static Canvas canvas;
    FieldPlace field = {0, 0, 0};
    LayOutDialog(dialog, EditView{-1, "", 0}, true, &canvas, &field);
    const Window &window = WindowTable[dialog];
    bool hasCaption = (window.style & WS_CAPTION) == WS_CAPTION;
    PrintBox(window.serial, hasCaption ? window.text : nullptr, canvas);
    if (StaleBox == window.serial)
        StaleBox = NoBox;
}

// The next answer line, converted to ANSI, without its line break; lines
// that begin with '#' are comments. For a window too large for the screen,
// a change of the terminal's size ends the wait.
LineRead ReadAnswerLine(const TooSmall *tooSmall, char *line, size_t room)
{
    static char raw[AnswerLineRoom];
    for (;;) {
        // The terminal reads whole lines: nothing of the next waits in the
        // stream's buffer once a line has been read.
        if (tooSmall != nullptr && !WaitForInput(tooSmall->lines, tooSmall->columns))
            return LineResized;
        if (fgets(raw, sizeof raw, Input) == nullptr) {
            // A signal handled during the read is not the end of the input.
            if (ferror(Input) && errno == EINTR) {
                clearerr(Input);
                continue;
            }
            return LineEnd;
        }
        size_t length = strlen(raw);
        if (length > 0 && raw[length - 1] == '\n') {
            raw[--length] = '\0';
        } else {
            // The rest of an over-long line is not an answer of its own.
            int next;
            do
                next = fgetc(Input);
            while (next != EOF && next != '\n');
        }
        if (length > 0 && raw[length - 1] == '\r')
            raw[--length] = '\0';
        if (raw[0] == '#')
            continue;
        Utf8ToAnsi(raw, line, room, TextFit::CutAtCharacter);
        PrintLine("> ", line);
        return LineAnswer;
    }
}

// Lists words as "a, b or c".
void ListWords(const char *const *words, int count, char *list, size_t room)
{
    list[0] = '\0';
    for (int i = 0; i < count; i++) {
        const char *joint = i == 0 ? "" : i + 1 < count ? ", " : " or ";
        strncat(list, joint, room - strlen(list) - 1);
        strncat(list, words[i], room - strlen(list) - 1);
    }
}

// Splits an answer line into its first word and the rest after one blank.
const char *SplitWord(const char *line, char *word, size_t room)
{
    size_t length = 0;
    while (line[length] != '\0' && line[length] != ' ')
        length++;
    size_t kept = length < room ? length : room - 1;
    memcpy(word, line, kept);
    word[kept] = '\0';
    return line[length] == ' ' ? line + length + 1 : line + length;
}

} // namespace

const char DialogAnswers[] = "ok, cancel, close, press N or text FOLDER";

void MessageBoxAnswers(UINT style, char *answers, size_t room)
{
    int ids[MessageBoxMaxButtons];
    int count = MessageBoxButtons(style, ids);
    const char *words[MessageBoxMaxButtons + 1];
    for (int i = 0; i < count; i++)
        words[i] = ButtonWord(ids[i]);
    if (MessageBoxCloseAnswer(style) != 0)
        words[count++] = "close";
    ListWords(words, count, answers, room);
}

void OpenAnswerLines(const char *cause)
{
    if (Opened)
        return;
    Opened = true;
    char line[400];
    snprintf(line, sizeof line,
             "(%s An empty line presses the default button; a dialog also takes %s, a message "
             "box the name of one of its buttons or close.)",
             cause, DialogAnswers);
    PrintLine("", line);
}

void AnswerLinesUseStreams(FILE *input, FILE *output)
{
    Input = input;
    Output = output;
    ShownBox = NoBox;
    StaleBox = NoBox;
    Written = 0;
    Stopped = false;
    Opened = false;
}

void PrintLine(const char *prefix, const char *ansi)
{
    ShownBox = NoBox;
    if (!MayPrint())
        return;
    Write(prefix);
    WriteShown(ansi, strlen(ansi));
    Write("\n");
    fflush(Output);
}

void StopOutput(const char *line)
{
    if (Stopped)
        return;
    Write(line);
    Write("\n");
    fflush(Output);
    Stopped = true;
}

bool OutputStopped()
{
    return Stopped;
}

bool ReadDialogLines(int dialog, const TooSmall *tooSmall, UserAction *action)
{
    const Window &window = WindowTable[dialog];
    if (ShownBox != window.serial || StaleBox == window.serial || tooSmall != nullptr)
        PrintDialog(dialog);
    if (tooSmall != nullptr)
        PrintLine("", tooSmall->note);
    static char line[AnswerLineRoom];
    for (;;) {
        LineRead read = ReadAnswerLine(tooSmall, line, sizeof line);
        if (read == LineResized)
            return false;
        if (read == LineEnd) {
            PrintLine("", "(end of input)");
            *action = {UserAction::EndOfInput, 0};
            return true;
        }
        char word[16];
        const char *rest = SplitWord(line, word, sizeof word);
        *action = {UserAction::Command, -1};
        if (line[0] == '\0')
            action->id = DefaultCommand(dialog);
        else if (strcasecmp(word, "ok") == 0 && *rest == '\0')
            action->id = IDOK;
        else if (strcasecmp(word, "cancel") == 0 && *rest == '\0')
            action->id = IDCANCEL;
        else if (strcasecmp(word, "close") == 0 && *rest == '\0')
            *action = {UserAction::CloseBox, 0};
        if (action->kind != UserAction::Command || action->id >= 0)
            return true;
        if (strcasecmp(word, "press") == 0 && *rest != '\0') {
            char *end = nullptr;
            long id = strtol(rest, &end, 10);
            if (*end == '\0' && id >= 0 && id <= 0xFFFF) {
                action->id = static_cast<int>(id);
                return true;
            }
        }
        int edit = FirstEditControl(dialog);
        if (strcasecmp(word, "text") == 0 && edit >= 0) {
            UserSetsText(edit, rest);
            continue;
        }
        char refusal[100];
        snprintf(refusal, sizeof refusal, "(not an answer to this dialog: %s)", DialogAnswers);
        PrintLine("", refusal);
    }
}

bool AskByLines(const char *text, const char *caption, UINT style, const TooSmall *tooSmall,
                int *answer)
{
    int ids[MessageBoxMaxButtons];
    int count = MessageBoxButtons(style, ids);
    static Canvas canvas;
    LayOutMessageBox(text, caption, style, -1, MessageColumns, &canvas);
    PrintBox(-++MessageBoxesShown, caption, canvas);
    if (tooSmall != nullptr)
        PrintLine("", tooSmall->note);
    static char line[AnswerLineRoom];
    for (;;) {
        LineRead read = ReadAnswerLine(tooSmall, line, sizeof line);
        if (read == LineResized)
            return false;
        if (read == LineEnd) {
            PrintLine("", "(end of input)");
            *answer = MessageBoxCloseAnswer(style);
            return true;
        }
        *answer = -1;
        if (line[0] == '\0')
            *answer = ids[MessageBoxDefaultIndex(style)];
        for (int i = 0; i < count; i++)
            if (strcasecmp(line, ButtonWord(ids[i])) == 0)
                *answer = ids[i];
        if (strcasecmp(line, "close") == 0 && MessageBoxCloseAnswer(style) != 0)
            *answer = MessageBoxCloseAnswer(style);
        if (*answer >= 0)
            return true;
        char answers[64];
        MessageBoxAnswers(style, answers, sizeof answers);
        char refusal[100];
        snprintf(refusal, sizeof refusal, "(not an answer to this box: %s)", answers);
        PrintLine("", refusal);
    }
}

void PrintWindowShown(int dialog)
{
    PrintDialog(dialog);
}

void PrintWindowTextChanged(int window)
{
    int dialog = WindowTable[window].kind == ControlKind ? WindowTable[window].parent : window;
    const Window &box = WindowTable[dialog];
    if (box.modal) {
        // Printed again before the dialog waits for the next line.
        StaleBox = box.serial;
        return;
    }
    // A modeless window shows each text at once: the caption by printing the
    // window again, a control's text as a line of its own.
    if (window == dialog)
        PrintDialog(dialog);
    else
        PrintLine("", WindowTable[window].text);
}

void PrintWindowGone(int dialog)
{
    if (ShownBox == WindowTable[dialog].serial)
        ShownBox = NoBox;
}

} // namespace HostUi
