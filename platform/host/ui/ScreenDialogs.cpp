// Dialogs and message boxes on the full screen (see ScreenDialogs.h).
#include "platform/host/ui/ScreenDialogs.h"

#include "platform/host/ui/BoxLayout.h"
#include "platform/host/ui/MessageBoxRules.h"
#include "platform/host/ui/Screen.h"
#include "platform/host/ui/WindowManager.h"
#include "platform/declarations/Codepage.h"

#include <stdio.h>
#include <string.h>

namespace HostUi
{
namespace
{

enum {
    // The visible windows drawn at once: the latest ones, and a message box.
    SceneRoom = 4,
    HintsRoom = 160,
    // A message box's frame, margins and icon tag, beside its text lines.
    MessageBoxMargins = 12,
};

Canvas SceneCanvases[SceneRoom + 1];

// The visible dialogs but `leaving`, the latest ones in the order they were
// made, with `top` (when not -1) last whatever its age.
int VisibleDialogs(int leaving, int top, int slots[SceneRoom])
{
    int found[MaxWindows];
    int count = 0;
    for (int i = 0; i < MaxWindows; i++) {
        const Window &window = WindowTable[i];
        if (window.kind != DialogKind || !window.visible || i == leaving || i == top)
            continue;
        int at = count++;
        for (; at > 0 && WindowTable[found[at - 1]].serial > window.serial; at--)
            found[at] = found[at - 1];
        found[at] = i;
    }
    int first = count > SceneRoom - 1 ? count - (SceneRoom - 1) : 0;
    int kept = 0;
    for (int i = first; i < count; i++)
        slots[kept++] = found[i];
    if (top >= 0)
        slots[kept++] = top;
    return kept;
}

const char *CaptionOf(int dialog)
{
    const Window &window = WindowTable[dialog];
    return (window.style & WS_CAPTION) == WS_CAPTION ? window.text : nullptr;
}

// Lays out the visible windows (the dialog `edited` as it is being typed
// into). Windows that do not fit are left out when `skipUnfit`; otherwise
// -1 when any does not fit.
int ComposeScene(int leaving, int edited, const EditView &view, bool skipUnfit,
                 ScreenWindow *windows, FieldPlace *field)
{
    ScreenFollowSize();
    int slots[SceneRoom];
    int count = VisibleDialogs(leaving, edited, slots);
    int drawn = 0;
    for (int i = 0; i < count; i++) {
        Canvas *canvas = &SceneCanvases[drawn];
        EditView shown = slots[i] == edited ? view : EditView{-1, "", 0};
        LayOutDialog(slots[i], shown, false, canvas, field);
        if (!ScreenFits(*canvas)) {
            if (skipUnfit)
                continue;
            return -1;
        }
        windows[drawn++] = {canvas, CaptionOf(slots[i])};
    }
    return drawn;
}

// The label of a dialog's control by id, "OK" where it has none.
const char *ControlLabel(int dialog, int id)
{
    const Window &window = WindowTable[dialog];
    for (int i = 0; i < window.controlCount; i++)
        if (WindowTable[window.controls[i]].id == id)
            return WindowTable[window.controls[i]].text;
    return ButtonLabel(IDOK);
}

bool IsButton(int slot)
{
    return slot >= 0 && WindowTable[slot].kind == ControlKind &&
           WindowTable[slot].classAtom == ButtonAtom;
}

// Moves the focus to the next (or previous) control that takes it by tab.
void MoveFocus(int dialog, bool forward)
{
    const Window &window = WindowTable[dialog];
    int count = window.controlCount;
    int current = -1;
    for (int i = 0; i < count; i++)
        if (window.controls[i] == FocusedWindow())
            current = i;
    for (int step = 1; step <= count; step++) {
        int i = current < 0 ? (forward ? step - 1 : count - step)
                            : (current + (forward ? step : count - step)) % count;
        int slot = window.controls[i];
        if ((WindowTable[slot].style & (WS_TABSTOP | WS_VISIBLE)) == (WS_TABSTOP | WS_VISIBLE)) {
            SetFocus(HandleOf(slot));
            return;
        }
    }
}

// The typing in an edit field: its text, the caret and the part shown.
struct Field {
    char text[WindowTextRoom];
    size_t length;
    size_t limit;
    size_t width;
    size_t cursor;
    size_t scroll;
};

// The length of the ANSI character at `at` of the field (1 or 2 bytes).
size_t CharacterAt(const Field &field, size_t at)
{
    char32_t character;
    return at < field.length ? Ansi().Decode(field.text + at, field.length - at, &character) : 0;
}

// Where the character before `at` begins: found from the start, as only
// there is a byte known to begin a character.
size_t CharacterBefore(const Field &field, size_t at)
{
    size_t start = 0;
    for (size_t next; (next = start + CharacterAt(field, start)) < at;)
        start = next;
    return start;
}

void EditField(Field &field, const Key &key)
{
    char *text = field.text;
    switch (key.kind) {
    case KeyCharacter:
    case KeySpace: {
        size_t size = strlen(key.ansi);
        if (size > 0 && field.length + size <= field.limit) {
            memmove(text + field.cursor + size, text + field.cursor,
                    field.length - field.cursor + 1);
            memcpy(text + field.cursor, key.ansi, size);
            field.cursor += size;
            field.length += size;
        }
        break;
    }
    case KeyBackspace:
        if (field.cursor > 0) {
            size_t start = CharacterBefore(field, field.cursor);
            memmove(text + start, text + field.cursor, field.length - field.cursor + 1);
            field.length -= field.cursor - start;
            field.cursor = start;
        }
        break;
    case KeyDelete:
        if (field.cursor < field.length) {
            size_t size = CharacterAt(field, field.cursor);
            memmove(text + field.cursor, text + field.cursor + size,
                    field.length - field.cursor - size + 1);
            field.length -= size;
        }
        break;
    case KeyLeft:
        if (field.cursor > 0)
            field.cursor = CharacterBefore(field, field.cursor);
        break;
    case KeyRight:
        field.cursor += CharacterAt(field, field.cursor);
        break;
    case KeyHome:
        field.cursor = 0;
        break;
    case KeyEnd:
        field.cursor = field.length;
        break;
    case KeyKillLine:
        memmove(text, text + field.cursor, field.length - field.cursor + 1);
        field.length -= field.cursor;
        field.cursor = 0;
        break;
    default:
        break;
    }
    if (field.cursor < field.scroll)
        field.scroll = field.cursor;
    if (field.cursor >= field.scroll + field.width)
        field.scroll = field.cursor - field.width + 1;
}

} // namespace

bool ShowWindowsOnScreen(int leaving)
{
    ScreenWindow windows[SceneRoom + 1];
    FieldPlace field = {0, 0, 0};
    int count = ComposeScene(leaving, -1, EditView{-1, "", 0}, false, windows, &field);
    if (count < 0)
        return false;
    ScreenDraw(windows, count, -1, 0, "");
    return true;
}

bool ReadDialogKeys(int dialog, UserAction *action)
{
    int edit = FirstEditControl(dialog);
    static Field field;
    field = Field{};
    field.width = 1;
    if (edit >= 0) {
        field.length = strlen(WindowTable[edit].text);
        memcpy(field.text, WindowTable[edit].text, field.length + 1);
        field.limit = static_cast<size_t>(WindowTable[edit].textLimit);
        field.width = FieldWidth(dialog, edit);
        field.cursor = field.length;
        EditField(field, Key{KeyEnd, {}});
    }
    bool fits = true;
    ScreenBeginWait();
    for (bool waiting = true; waiting;) {
        bool editing = edit >= 0 && FocusedWindow() == edit;
        ScreenWindow windows[SceneRoom + 1];
        FieldPlace place = {0, 0, 0};
        int count = ComposeScene(-1, dialog, EditView{edit, field.text, field.scroll}, false,
                                 windows, &place);
        if (count < 0) {
            fits = false;
            break;
        }
        char hints[HintsRoom];
        snprintf(hints, sizeof hints, "Tab: next control   Enter: %s   %sEsc: Cancel",
                 ControlLabel(dialog, DefaultCommand(dialog)),
                 IsButton(FocusedWindow()) ? "Space: press   " : "");
        ScreenDraw(windows, count, editing ? place.row : -1,
                   place.column + static_cast<int>(field.cursor - field.scroll), hints);

        Key key = ScreenReadKey();
        switch (key.kind) {
        case KeyEnter:
            *action = {UserAction::Command, DefaultCommand(dialog)};
            waiting = false;
            break;
        case KeyEscape:
            *action = {UserAction::Command, IDCANCEL};
            waiting = false;
            break;
        case KeyEndOfInput:
            *action = {UserAction::EndOfInput, 0};
            waiting = false;
            break;
        case KeyTab:
        case KeyBackTab:
            MoveFocus(dialog, key.kind == KeyTab);
            break;
        case KeySpace:
            if (IsButton(FocusedWindow())) {
                *action = {UserAction::Command, WindowTable[FocusedWindow()].id};
                waiting = false;
                break;
            }
            [[fallthrough]];
        default:
            // Typing reaches the edit field only while it has the focus.
            if (editing)
                EditField(field, key);
            break;
        }
    }
    ScreenEndWait();
    if (edit >= 0)
        UserSetsText(edit, field.text);
    return fits;
}

bool AskByKeys(const char *text, const char *caption, UINT style, int *answer)
{
    int ids[MessageBoxMaxButtons];
    int count = MessageBoxButtons(style, ids);
    int selected = MessageBoxDefaultIndex(style);
    int closeAnswer = MessageBoxCloseAnswer(style);
    bool fits = true;
    *answer = -1;
    ScreenBeginWait();
    while (*answer < 0) {
        ScreenWindow windows[SceneRoom + 1];
        FieldPlace place = {0, 0, 0};
        int drawn = ComposeScene(-1, -1, EditView{-1, "", 0}, true, windows, &place);
        int lines, columns;
        ScreenSize(&lines, &columns);
        Canvas &box = SceneCanvases[SceneRoom];
        LayOutMessageBox(text, caption, style, selected, columns - MessageBoxMargins, &box);
        if (!ScreenFits(box)) {
            fits = false;
            break;
        }
        windows[drawn++] = {&box, caption};
        char hints[HintsRoom];
        snprintf(hints, sizeof hints, "Left/Right: choose   Enter: %s   %s",
                 ButtonLabel(ids[selected]), closeAnswer != 0 ? "Esc: close" : "");
        ScreenDraw(windows, drawn, -1, 0, hints);

        Key key = ScreenReadKey();
        switch (key.kind) {
        case KeyEnter:
        case KeySpace:
            *answer = ids[selected];
            break;
        case KeyEscape:
            // Without a close box Escape does nothing.
            if (closeAnswer != 0)
                *answer = closeAnswer;
            break;
        case KeyEndOfInput:
            *answer = closeAnswer;
            break;
        case KeyLeft:
        case KeyBackTab:
            selected = (selected + count - 1) % count;
            break;
        case KeyRight:
        case KeyTab:
            selected = (selected + 1) % count;
            break;
        case KeyCharacter:
            // The first letter of a button presses it.
            for (int i = 0; i < count; i++)
                if (strncasecmp(ButtonWord(ids[i]), key.ansi, 1) == 0)
                    *answer = ids[i];
            break;
        default:
            break;
        }
    }
    ScreenEndWait();
    return fits;
}

} // namespace HostUi
