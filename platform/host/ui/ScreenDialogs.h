// Dialogs and message boxes on the full screen, with the keyboard model of a
// Windows dialog: keys go to the control that has the focus, which shows it
// (a push button as [>OK<], the edit field by its caret); Tab and Shift-Tab
// move the focus in the template's order among the controls that take it;
// Enter presses the focused push button, else the default; Space presses the
// focused push button; Escape (and Ctrl-C) is Cancel.
#pragma once

#include "platform/host/ui/Terminal.h"

namespace HostUi
{

// Draws every visible window but `leaving` (-1 for none), the latest on top.
// False, drawing nothing, when one does not fit on the screen.
bool ShowWindowsOnScreen(int leaving);

// Waits for the user's next action in a modal dialog on the screen. False
// when the dialog does not fit (or no longer does after a change of size):
// what was typed so far is in the edit control, and the caller asks by lines.
bool ReadDialogKeys(int dialog, UserAction *action);

// Shows a message box on the screen over the visible windows and waits for
// its answer. False when it does not fit.
bool AskByKeys(const char *text, const char *caption, UINT style, int *answer);

} // namespace HostUi
