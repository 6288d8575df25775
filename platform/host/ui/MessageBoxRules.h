// The rules of a message box, as Windows has them: the buttons of each style
// and their labels, the default button, and the answer of the close box and
// of the end of input. The window manager, the front end and the trace all
// take them from here.
#pragma once

#include "platform/WinApiExtras.h"

namespace HostUi
{

enum { MessageBoxMaxButtons = 3 };

// The buttons of a message box style, in order: their count, 0 for a style
// without a defined button set (MessageBoxA refuses it).
int MessageBoxButtons(UINT style, int ids[MessageBoxMaxButtons]);

// The index of the default button among them (MB_DEFBUTTON1 ... 3; the first
// where the style names a button the box does not have).
int MessageBoxDefaultIndex(UINT style);

// The answer of the close box (Escape, the "close" line), 0 when the box has
// none: IDCANCEL for a box with a Cancel button, IDOK for an OK-only box.
// The end of input closes the box the same way, and answers 0 (as a box that
// could not be shown) where there is no close box.
int MessageBoxCloseAnswer(UINT style);

// A button's label ("OK", "Try Again" ...) and the word that answers it in a
// line ("ok", "try" ...; letter case does not matter).
const char *ButtonLabel(int id);
const char *ButtonWord(int id);

} // namespace HostUi
