// The pictures of the windows as text (see BoxLayout.h).
#include "platform/host/ui/BoxLayout.h"

#include "platform/host/ui/MessageBoxRules.h"
#include "platform/host/ui/WindowManager.h"

#include <stdio.h>
#include <string.h>

namespace HostUi
{
namespace
{

void ClearCanvas(Canvas *canvas, int rows, int columns)
{
    canvas->rows = rows < 1 ? 1 : rows > CanvasRows ? CanvasRows : rows;
    canvas->columns = columns < 1 ? 1 : columns > CanvasColumns ? CanvasColumns : columns;
    memset(canvas->cells, ' ', sizeof canvas->cells);
    memset(canvas->marks, PlainCell, sizeof canvas->marks);
}

// Writes `length` bytes of text at a cell; what lies outside the canvas is cut.
void PutText(Canvas *canvas, int row, int column, const char *text, size_t length,
             CellMark mark = PlainCell)
{
    if (row < 0 || row >= CanvasRows)
        return;
    for (size_t i = 0; i < length; i++) {
        long at = column + static_cast<long>(i);
        if (at < 0 || at >= CanvasColumns)
            continue;
        // Control characters are kept: the terminal writers show them (AnsiText.h).
        canvas->cells[row][at] = text[i];
        canvas->marks[row][at] = mark;
    }
}

void MarkCells(Canvas *canvas, int row, int column, int width, CellMark mark)
{
    for (int at = column; at < column + width && at < CanvasColumns; at++)
        if (row >= 0 && row < CanvasRows && at >= 0)
            canvas->marks[row][at] = mark;
}

size_t FirstLineLength(const char *text)
{
    size_t length = 0;
    while (text[length] != '\0' && text[length] != '\n' && text[length] != '\r')
        length++;
    return length;
}

// A button's face: "[ OK ]", or "[>OK<]" with the focus; '&' marks no letter here.
void ButtonFace(const char *label, bool focused, char *out, size_t room)
{
    char plain[WindowTextRoom];
    size_t length = 0;
    for (const char *from = label; *from != '\0' && *from != '\n' && length + 1 < sizeof plain;
         from++) {
        if (*from == '&' && from[1] != '\0')
            from++;
        plain[length++] = *from;
    }
    plain[length] = '\0';
    // A face wider than its room is cut; the caller draws what fits.
    if (snprintf(out, room, focused ? "[>%s<]" : "[ %s ]", plain) < 0)
        out[0] = '\0';
}

const char *IconTag(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
        return "(X) ";
    case MB_ICONQUESTION:
        return "(?) ";
    case MB_ICONWARNING:
        return "(!) ";
    case MB_ICONINFORMATION:
        return "(i) ";
    }
    return "";
}

} // namespace

size_t FieldWidth(int dialog, int edit)
{
    const Window &window = WindowTable[dialog];
    int baseX = window.baseX > 0 ? window.baseX : 8;
    int width = (WindowTable[edit].rect.right - WindowTable[edit].rect.left) / baseX;
    return width > 3 ? static_cast<size_t>(width - 2) : 1;
}

void LayOutDialog(int dialog, const EditView &view, bool wholeFields, Canvas *canvas,
                  FieldPlace *field)
{
    const Window &window = WindowTable[dialog];
    int baseX = window.baseX > 0 ? window.baseX : 8;
    int baseY = window.baseY > 0 ? window.baseY : 16;
    int columns = (window.rect.right - window.rect.left - 2 * window.frame) / baseX;
    int clientHeight =
        window.rect.bottom - window.rect.top - 2 * window.frame - window.captionHeight;
    int rows = (clientHeight + baseY - 1) / baseY;
    int captionLength = static_cast<int>(strlen(window.text));
    if (captionLength + 2 > columns)
        columns = captionLength + 2;

    char face[WindowTextRoom + 4];
    // First the extent: labels and, in plain output, edit fields are shown whole.
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1)
            ClearCanvas(canvas, rows, columns);
        for (int i = 0; i < window.controlCount; i++) {
            int slot = window.controls[i];
            const Window &control = WindowTable[slot];
            if (!(control.style & WS_VISIBLE))
                continue;
            int row = control.rect.top / baseY;
            int column = control.rect.left / baseX;
            int width = (control.rect.right - control.rect.left) / baseX;
            const char *text = control.text;
            size_t length = FirstLineLength(text);
            if (control.classAtom == EditAtom) {
                bool typed = view.control == slot;
                if (typed)
                    text = view.text + view.scroll, length = strlen(text);
                int inner = width > 3 ? width - 2 : 1;
                if (wholeFields && static_cast<int>(length) > inner)
                    inner = static_cast<int>(length);
                if (pass == 1) {
                    PutText(canvas, row, column, "[", 1);
                    MarkCells(canvas, row, column + 1, inner, FieldCell);
                    PutText(canvas, row, column + 1, text,
                            length < static_cast<size_t>(inner) ? length : inner, FieldCell);
                    PutText(canvas, row, column + 1 + inner, "]", 1);
                    if (typed)
                        *field = {row, column + 1, inner};
                }
                width = inner + 2;
            } else if (control.classAtom == ButtonAtom) {
                bool focused = FocusedWindow() == slot;
                ButtonFace(text, focused, face, sizeof face);
                int faceLength = static_cast<int>(strlen(face));
                int start = column + (width > faceLength ? (width - faceLength) / 2 : 0);
                if (pass == 1)
                    PutText(canvas, row, start, face, faceLength, focused ? FocusCell : PlainCell);
                width = start - column + faceLength;
            } else {
                if (pass == 1)
                    PutText(canvas, row, column, text, length);
                if (static_cast<int>(length) > width)
                    width = static_cast<int>(length);
            }
            if (row + 1 > rows)
                rows = row + 1;
            if (column + width > columns)
                columns = column + width;
        }
    }
}

void LayOutMessageBox(const char *text, const char *caption, UINT style, int selected,
                      int wrapColumns, Canvas *canvas)
{
    const char *icon = IconTag(style);
    int indent = static_cast<int>(strlen(icon));
    int ids[MessageBoxMaxButtons];
    int count = MessageBoxButtons(style, ids);
    int wrap = wrapColumns < MessageColumns ? wrapColumns : MessageColumns;
    size_t pieceRoom = static_cast<size_t>(wrap < 8 ? 8 : wrap);

    // The text, line by line, each line wrapped at a blank where it can be.
    int rows = 0;
    int columns = 0;
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1)
            ClearCanvas(canvas, rows, columns);
        int row = 0;
        const char *line = text;
        for (;;) {
            size_t length = FirstLineLength(line);
            do {
                size_t piece = length;
                if (piece > pieceRoom) {
                    piece = pieceRoom;
                    while (piece > pieceRoom / 2 && line[piece] != ' ')
                        piece--;
                    if (line[piece] != ' ')
                        piece = pieceRoom;
                }
                if (pass == 1) {
                    if (row == 0)
                        PutText(canvas, row, 0, icon, indent);
                    PutText(canvas, row, indent, line, piece);
                }
                if (indent + static_cast<int>(piece) > columns)
                    columns = indent + static_cast<int>(piece);
                row++;
                while (piece < length && line[piece] == ' ')
                    piece++;
                line += piece;
                length -= piece;
            } while (length > 0 && row < CanvasRows - 2);
            if (*line == '\r')
                line++;
            if (*line != '\n' || row >= CanvasRows - 2)
                break;
            line++;
        }
        // A blank line, then the buttons, centred.
        char faces[MessageBoxMaxButtons][WindowTextRoom];
        int facesWidth = 0;
        for (int i = 0; i < count; i++) {
            ButtonFace(ButtonLabel(ids[i]), i == selected, faces[i], sizeof faces[i]);
            facesWidth += static_cast<int>(strlen(faces[i])) + (i > 0 ? 2 : 0);
        }
        if (facesWidth > columns)
            columns = facesWidth;
        if (static_cast<int>(strlen(caption)) + 2 > columns)
            columns = static_cast<int>(strlen(caption)) + 2;
        row++;
        if (pass == 1) {
            int column = (columns - facesWidth) / 2;
            for (int i = 0; i < count; i++) {
                size_t faceLength = strlen(faces[i]);
                PutText(canvas, row, column, faces[i], faceLength,
                        i == selected ? FocusCell : PlainCell);
                column += static_cast<int>(faceLength) + 2;
            }
        }
        rows = row + 1;
    }
}

} // namespace HostUi
