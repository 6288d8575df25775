// Calls from the runner into the emulated program: the process entry and
// the program's own functions (dialog procedures), by __stdcall, with the
// stack pointer and the registers that __stdcall keeps checked afterwards.
#pragma once

#include "runner/Emulator.h"

struct uc_context;

namespace Runner
{

// One call into the program, made from inside an import: the interrupted
// code's registers are kept and put back when the call is done. Data that
// the call hands over (a text) is placed on the emulated stack beforehand.
class ProgramCall
{
  public:
    explicit ProgramCall(const char *what);
    ~ProgramCall();
    ProgramCall(const ProgramCall &) = delete;
    ProgramCall &operator=(const ProgramCall &) = delete;

    // Room for `size` bytes below the interrupted code's stack.
    Address Reserve(uint32_t size);
    // Calls `function` with `count` arguments; its result (EAX). The run
    // fails when the function does not pop its arguments as __stdcall
    // does, or does not keep EBX, ESI, EDI and EBP.
    uint32_t Call(Address function, const uint32_t *arguments, int count);

  private:
    const char *what;
    uc_context *saved;
    Address stack;
};

// Runs the process from its entry until it ends through exit or returns
// from the entry; the entry's result is returned as the exit status.
int StartProcess(Address entry, Address stackTop);

} // namespace Runner
