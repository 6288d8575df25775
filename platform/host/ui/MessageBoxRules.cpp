// The rules of a message box (see MessageBoxRules.h).
#include "platform/host/ui/MessageBoxRules.h"

namespace HostUi
{

namespace
{

// The button sets by MB_TYPEMASK value, MB_OK to MB_CANCELTRYCONTINUE.
const int ButtonSets[MB_CANCELTRYCONTINUE + 1][MessageBoxMaxButtons] = {
    {IDOK, 0, 0},
    {IDOK, IDCANCEL, 0},
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO, 0},
    {IDRETRY, IDCANCEL, 0},
    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
};

} // namespace

int MessageBoxButtons(UINT style, int ids[MessageBoxMaxButtons])
{
    UINT set = style & MB_TYPEMASK;
    // Type values past the last row of ButtonSets have no button set, so they give a count of 0
    // instead of reading outside the table.
    if (set > MB_CANCELTRYCONTINUE)
        return 0;
    int count = 0;
    // A zero slot ends a row, so MB_YESNO (4) copies IDYES and IDNO and returns 2.
    for (int i = 0; i < MessageBoxMaxButtons && ButtonSets[set][i] != 0; i++)
        ids[count++] = ButtonSets[set][i];
    return count;
}

int MessageBoxDefaultIndex(UINT style)
{
    int ids[MessageBoxMaxButtons];
    int count = MessageBoxButtons(style, ids);
    // MB_DEFBUTTON2 is 0x100, so the division gives 0, 1, 2 or 3; MB_OKCANCEL|MB_DEFBUTTON3 gives
    // index 2, beyond its two buttons, and falls back to 0.
    int index = static_cast<int>((style & MB_DEFMASK) / MB_DEFBUTTON2);
    return index < count ? index : 0;
}

int MessageBoxCloseAnswer(UINT style)
{
    int ids[MessageBoxMaxButtons];
    int count = MessageBoxButtons(style, ids);
    // A Cancel button decides the answer wherever it stands; failing that, only a one-button box
    // (MB_OK) closes with IDOK, so MB_YESNO answers 0.
    for (int i = 0; i < count; i++)
        if (ids[i] == IDCANCEL)
            return IDCANCEL;
    return count == 1 ? IDOK : 0;
}

const char *ButtonLabel(int id)
{
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    case IDTRYAGAIN:
        return "Try Again";
    case IDCONTINUE:
        return "Continue";
    }
    return "";
}

const char *ButtonWord(int id)
{
    // Only the two-word label gets a shorter answer word; an unknown id gives the empty label.
    return id == IDTRYAGAIN ? "try" : ButtonLabel(id);
}

} // namespace HostUi
