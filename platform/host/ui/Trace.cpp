// The event trace: one JSON object per line, written and flushed as each
// event happens, so that a trace read after a crash ends with the last event.
#include "platform/host/ui/Trace.h"

#include "platform/host/ui/AnsiText.h"
#include "platform/host/ui/MessageBoxRules.h"
#include "platform/host/ui/WindowManager.h"
#include "platform/declarations/Codepage.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

namespace HostUi
{
namespace
{

FILE *TraceFile = nullptr;
bool Configured = false;
// What this trace has written, and whether it has reached its bound.
size_t Written = 0;
bool Full = false;

void Put(const char *format, ...) __attribute__((format(printf, 1, 2)));

void Put(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vfprintf(TraceFile, format, arguments);
    va_end(arguments);
    if (length > 0)
        Written += static_cast<size_t>(length);
}

// Whether an event is to be written. Past the bound the trace ends with one
// event that says so. An event holds window texts (bounded by the window
// manager) or one message box's texts, so a trace holds at most the bound
// and one event more.
bool Tracing()
{
    if (!Configured) {
        Configured = true;
        const char *path = getenv("ZARQUEL_TRACE");
        if (path != nullptr && path[0] != '\0')
            TraceUseFile(path);
    }
    if (TraceFile == nullptr || Full)
        return false;
    if (Written < TraceBound)
        return true;
    Full = true;
    Put("{\"event\":\"limit\",\"bytes\":%zu}\n", Written);
    fflush(TraceFile);
    return false;
}

// A JSON string of an ANSI text: UTF-8, with quotes, backslashes and control
// characters escaped.
void String(const char *ansi)
{
    Put("\"");
    for (const char *at = ansi; *at != '\0';) {
        // A run of characters that need no escape is written at once; a
        // two-byte character is never escaped, whatever its trail byte.
        size_t plain = 0;
        size_t length = 0;
        char32_t character = 0;
        for (; (length = DecodeAnsi(at + plain, &character)) > 0; plain += length)
            if (character == '"' || character == '\\' || IsControlCharacter(character))
                break;
        if (plain > 0) {
            Written += WriteAnsi(TraceFile, at, plain);
            at += plain;
            continue;
        }
        at += length;
        switch (character) {
        case '"':
            Put("\\\"");
            break;
        case '\\':
            Put("\\\\");
            break;
        case '\n':
            Put("\\n");
            break;
        case '\r':
            Put("\\r");
            break;
        case '\t':
            Put("\\t");
            break;
        default:
            // Other control characters (C1 too) by their number, so that no
            // trace shown on a terminal can command it.
            Put("\\u%04x", static_cast<unsigned>(character));
        }
    }
    Put("\"");
}

void Begin(const char *event)
{
    Put("{\"event\":\"%s\"", event);
}

void Key(const char *key)
{
    Put(",\"%s\":", key);
}

void Number(const char *key, long long value)
{
    Key(key);
    Put("%lld", value);
}

void Text(const char *key, const char *ansi)
{
    Key(key);
    String(ansi);
}

void Rectangle(const RECT &rect)
{
    Key("rect");
    Put("[%ld,%ld,%ld,%ld]", static_cast<long>(rect.left), static_cast<long>(rect.top),
        static_cast<long>(rect.right), static_cast<long>(rect.bottom));
}

void End()
{
    Put("}\n");
    fflush(TraceFile);
}

const char *ClassName(WORD atom)
{
    switch (atom) {
    case ButtonAtom:
        return "button";
    case EditAtom:
        return "edit";
    case StaticAtom:
        return "static";
    }
    return "";
}

// The window and, for a control, its id: the dialog by its number.
void WindowAndControl(int window)
{
    const Window &entry = WindowTable[window];
    if (entry.kind == ControlKind) {
        Number("window", WindowTable[entry.parent].serial);
        Number("control", entry.id);
    } else {
        Number("window", entry.serial);
    }
}

} // namespace

void TraceWindowShown(int dialog)
{
    if (!Tracing())
        return;
    const Window &window = WindowTable[dialog];
    Begin("window");
    Number("window", window.serial);
    Text("template", window.name);
    Text("caption", window.text);
    Key("modal");
    Put("%s", window.modal ? "true" : "false");
    RECT rect;
    GetWindowRect(HandleOf(dialog), &rect);
    Rectangle(rect);
    Key("controls");
    Put("[");
    for (int i = 0; i < window.controlCount; i++) {
        const Window &control = WindowTable[window.controls[i]];
        Put("%s{\"control\":%d", i > 0 ? "," : "", control.id);
        Text("class", ClassName(control.classAtom));
        Text("text", control.text);
        Put("}");
    }
    Put("]");
    End();
}

void TraceWindowMoved(int dialog)
{
    if (!Tracing())
        return;
    Begin("move");
    Number("window", WindowTable[dialog].serial);
    RECT rect;
    GetWindowRect(HandleOf(dialog), &rect);
    Rectangle(rect);
    End();
}

void TraceText(int window)
{
    if (!Tracing())
        return;
    // The texts of a modeless window's labels are its status line.
    const Window &entry = WindowTable[window];
    bool status = entry.kind == ControlKind && entry.classAtom == StaticAtom &&
                  !WindowTable[entry.parent].modal;
    Begin(status ? "status" : "text");
    WindowAndControl(window);
    Text("text", entry.text);
    End();
}

void TraceInput(int control)
{
    if (!Tracing())
        return;
    Begin("input");
    WindowAndControl(control);
    Text("text", WindowTable[control].text);
    End();
}

void TraceCommand(int dialog, int id)
{
    if (!Tracing())
        return;
    Begin("command");
    Number("window", WindowTable[dialog].serial);
    Number("control", id);
    End();
}

void TraceCloseBox(int dialog)
{
    if (!Tracing())
        return;
    Begin("close");
    Number("window", WindowTable[dialog].serial);
    End();
}

void TraceMessageBox(const char *caption, const char *text, UINT style, int answer)
{
    if (!Tracing())
        return;
    Begin("messagebox");
    Text("caption", caption);
    Text("text", text);
    Number("style", style);
    Key("buttons");
    int ids[MessageBoxMaxButtons];
    int count = MessageBoxButtons(style, ids);
    Put("[");
    for (int i = 0; i < count; i++) {
        Put("%s", i > 0 ? "," : "");
        String(ButtonLabel(ids[i]));
    }
    Put("]");
    Number("answer", answer);
    End();
}

void TraceDialogEnded(int dialog, INT_PTR value)
{
    if (!Tracing())
        return;
    Begin("end");
    Number("window", WindowTable[dialog].serial);
    Number("value", value);
    End();
}

void TraceDestroyed(int dialog)
{
    if (!Tracing())
        return;
    Begin("destroy");
    Number("window", WindowTable[dialog].serial);
    End();
}

} // namespace HostUi

void TraceUseFile(const char *path)
{
    using namespace HostUi;
    Configured = true;
    if (TraceFile != nullptr)
        fclose(TraceFile);
    TraceFile = nullptr;
    Written = 0;
    Full = false;
    if (path == nullptr)
        return;
    TraceFile = fopen(path, "w");
    if (TraceFile == nullptr)
        fprintf(stderr, "ZARQUEL_TRACE: cannot write %s\n", path);
}
