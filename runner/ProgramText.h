// Texts of the program, copied out of emulated memory for the host's
// operations: a null pointer stays null, an integer resource (a value below
// 0x10000, where a name is expected) stays that value.
#pragma once

#include "platform/WinApiExtras.h"
#include "runner/Emulator.h"

namespace Runner
{

// The room for the longest text the runner copies; a longer one fails the run.
const int ProgramTextRoom = 4096;

class ProgramText
{
  public:
    ProgramText(Address address, const char *what, bool mayBeResourceId = false);
    const char *get() const { return pointer; }

  private:
    char text[ProgramTextRoom];
    const char *pointer;
};

class ProgramWideText
{
  public:
    ProgramWideText(Address address, const char *what);
    const WCHAR *get() const { return pointer; }

  private:
    WCHAR text[ProgramTextRoom];
    const WCHAR *pointer;
};

// Copies the first `count` bytes of a host buffer out to the program,
// bounded by the program's room.
void CopyToProgram(Address address, const void *data, uint32_t count, uint32_t room,
                   const char *what);

} // namespace Runner
