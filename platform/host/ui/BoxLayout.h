// The pictures of the windows as text: a dialog's controls at the character
// cell of their template position (one column for every four horizontal
// dialog units, one line for every eight vertical ones), labels as text, an
// edit control as [text], a push button as [ OK ], or [>OK<] while it has the
// focus; a message box as its icon tag, its text and its buttons. A picture
// is the inside of the window's frame; the frame and the caption are drawn
// around it by whoever shows it.
#pragma once

#include "platform/WinApiExtras.h"

#include <stddef.h>

namespace HostUi
{

enum {
    CanvasRows = 40,
    CanvasColumns = 160,
    // Message box texts are wrapped at this width at most (the icon tag aside).
    MessageColumns = 72,
};

// What a cell shows beyond its character.
enum CellMark : unsigned char { PlainCell, FocusCell, FieldCell };

struct Canvas {
    int rows;
    int columns;
    char cells[CanvasRows][CanvasColumns]; // ANSI characters
    unsigned char marks[CanvasRows][CanvasColumns];
};

// The edit control being typed into, shown from `scroll` on; control -1 when
// nothing is typed and every control shows its own text.
struct EditView {
    int control;
    const char *text;
    size_t scroll;
};

// Where the typed edit control's text begins on the canvas, and its width.
struct FieldPlace {
    int row;
    int column;
    int width;
};

// Lays out a dialog. `wholeFields`: an edit field is widened to show its
// whole text (plain output) rather than scrolled in its template width.
void LayOutDialog(int dialog, const EditView &view, bool wholeFields, Canvas *canvas,
                  FieldPlace *field);

// The width of an edit control's field, in characters.
size_t FieldWidth(int dialog, int edit);

// Lays out a message box whose text lines are wrapped at `wrapColumns` (at
// most MessageColumns, at least 8); `selected`: the index of the button shown with the focus,
// -1 for none.
void LayOutMessageBox(const char *text, const char *caption, UINT style, int selected,
                      int wrapColumns, Canvas *canvas);

} // namespace HostUi
