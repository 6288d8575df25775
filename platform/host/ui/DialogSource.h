// Where the window manager finds its dialog templates: the program names its
// finder, since the templates are the program's, not the platform's. A
// program built for the host platform finds them in the compiled resource file
// it carries (platform/host/ProgramResources.h); the runner of Windows programs
// finds them in the resource section of the program it runs, as Windows does.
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

// Null: no finder; every dialog then fails as for a missing template.
void SetDialogTemplateFinder(DialogTemplateFinder finder);

} // namespace HostUi
