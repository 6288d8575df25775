// The host build's contract program carries the installer's compiled resource
// file (tests/contract/CMakeLists.txt). Its main is the one it shares with
// Windows, not the host's start, so its templates are handed to the window
// manager here, before main, as the host's start would.
#include "platform/host/ProgramResources.h"

namespace
{

struct ProgramDialogTemplates {
    ProgramDialogTemplates() { UseProgramDialogTemplates(); }
} Handed;

} // namespace
