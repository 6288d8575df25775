// Where the window manager finds its dialog templates. By default that is the
// compiled resource file built into the program (EmbeddedResource.h); a
// program that carries its templates elsewhere names its own finder: the
// runner of Windows programs finds them in the resource section of the
// program it runs, as Windows does.
#pragma once

#include "platform/WinApiExtras.h"

#include <stddef.h>

namespace HostUi
{

// The resource type of dialog templates.
const WORD DialogResourceType = 5;

// Finds the dialog template `name` (a name or an integer resource, as
// FindDialogResource takes it): its bytes, and its stored name in ANSI.
typedef bool (*DialogTemplateFinder)(LPCSTR name, const BYTE **data, size_t *dataSize,
                                     char *storedName, size_t storedNameRoom);

// Null restores the built-in resource file.
void SetDialogTemplateFinder(DialogTemplateFinder finder);

} // namespace HostUi
