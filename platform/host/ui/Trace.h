// ZARQUEL_TRACE=FILE: one JSON object per line for every event that the user
// sees or causes (docs/trace.md). Texts are written in UTF-8.
#pragma once

#include "platform/WinApiExtras.h"

#include <stddef.h>

// Writes the trace to `path` from now on (truncating it); null ends tracing.
// Without a call the trace follows ZARQUEL_TRACE, read at the first event.
void TraceUseFile(const char *path);

namespace HostUi
{

// The most one trace holds, in bytes (and one event more): far beyond the
// installer's whole run (a few KiB, under 20 KiB with a box for every file), so that a program that
// shows windows in a loop cannot fill the disk. At the bound the trace ends with the event
// {"event":"limit","bytes":N}.
const size_t TraceBound = size_t{16} << 20;

void TraceWindowShown(int dialog);
void TraceWindowMoved(int dialog);
void TraceText(int window);
void TraceInput(int control);
void TraceCommand(int dialog, int id);
void TraceCloseBox(int dialog);
void TraceMessageBox(const char *caption, const char *text, UINT style, int answer);
void TraceDialogEnded(int dialog, INT_PTR value);
void TraceDestroyed(int dialog);

} // namespace HostUi
