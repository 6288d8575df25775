// Component objects of the host handed to the program: each interface
// pointer that the program holds is a small emulated object whose method
// table leads to the runner's entry points, and each method calls the host's
// object with the arguments copied from emulated memory.
#pragma once

#include "platform/WinApi.h"
#include "platform/runner/Emulator.h"

namespace Runner
{

// The program's pointer for the host interface `native` of kind `iid`
// (IUnknown, IShellLinkA, IPersist, IPersistFile); the reference that
// `native` holds passes to the program. 0 for another kind of interface.
Address ProgramInterface(IUnknown *native, REFIID iid);

} // namespace Runner
