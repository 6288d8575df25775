// Component objects of the host handed to the program: each interface
// pointer that the program holds is a small emulated object whose method
// table leads to the runner's entry points, and each method calls the host's
// object with the arguments copied from emulated memory.
#pragma once

#include "platform/WinApiExtras.h"
#include "runner/Emulator.h"

namespace Runner
{

// An interface identifier in emulated memory.
GUID ReadGuid(Address address, const char *what);

// Hands the result of a host call that made the interface `native` of kind
// `iid` to the program: on success its pointer for it (IUnknown, IShellLinkA,
// IPersist, IPersistFile; the reference passes to the program) goes to
// `pointerOut`, otherwise null. Returns the result, E_NOINTERFACE for another
// kind of interface, which is released.
HRESULT HandInterface(HRESULT result, void *native, REFIID iid, Address pointerOut);

} // namespace Runner
