#include "runner/ProgramCalls.h"

#include "runner/Relay.h"

#include <stdio.h>
#include <unicorn/unicorn.h>

namespace Runner
{

namespace
{

// What __stdcall (and __cdecl) keep for the caller.
const struct {
    int reg;
    const char *name;
} KeptRegisters[] = {{UC_X86_REG_EBX, "EBX"},
                     {UC_X86_REG_ESI, "ESI"},
                     {UC_X86_REG_EDI, "EDI"},
                     {UC_X86_REG_EBP, "EBP"}};
const int KeptCount = sizeof KeptRegisters / sizeof KeptRegisters[0];

// The runner's bound on calls into the program made while another runs: the
// process entry, a dialog procedure from inside an import, a window message
// that procedure sends, and so on. The installer nests four deep; a program
// whose procedures send messages without end is stopped here, well before
// the emulator's own bound on nested runs.
const int MostNestedCalls = 32;
int NestedCalls = 0;

// Pushes the arguments right to left and the runner's return point, runs the
// function, and checks what it left behind. Returns EAX.
uint32_t CallFrom(Address stack, Address function, const uint32_t *arguments, int count,
                  const char *what)
{
    Address esp = (stack & ~3u) - 4u * static_cast<uint32_t>(count) - 4;
    for (int i = 0; i < count; i++)
        WriteWord(esp + 4 + 4u * static_cast<uint32_t>(i), arguments[i], "the call's arguments");
    WriteWord(esp, ReturnPoint(), "the call's return address");
    uint32_t kept[KeptCount];
    for (int i = 0; i < KeptCount; i++)
        kept[i] = Register(KeptRegisters[i].reg);
    if (NestedCalls == MostNestedCalls)
        FailRun("%s would be the runner's call into the program %d deep: dialog procedures and "
                "window messages nest deeper than the runner's bound of %d (messages sent without "
                "end?); last import called: %s",
                what, MostNestedCalls + 1, MostNestedCalls, LastImportCalled());
    SetRegister(UC_X86_REG_ESP, esp);
    SetRegister(UC_X86_REG_EIP, function);

    NestedCalls++;
    Emulate(function, what);
    NestedCalls--;

    Address expected = esp + 4 + 4u * static_cast<uint32_t>(count);
    Address actual = Register(UC_X86_REG_ESP);
    if (actual != expected) {
        int32_t off = static_cast<int32_t>(actual - expected);
        FailRun("%s returned with the stack pointer %d bytes %s than __stdcall leaves it "
                "(0x%08x, expected 0x%08x): its calling convention is wrong%s",
                what, off < 0 ? -off : off, off < 0 ? "lower" : "higher", actual, expected,
                off == -4 * count ? " (it pops nothing: __cdecl?)" : "");
    }
    for (int i = 0; i < KeptCount; i++) {
        uint32_t now = Register(KeptRegisters[i].reg);
        if (now != kept[i])
            FailRun("%s changed %s (0x%08x, was 0x%08x), which __stdcall keeps for the caller",
                    what, KeptRegisters[i].name, now, kept[i]);
    }
    return Register(UC_X86_REG_EAX);
}

} // namespace

ProgramCall::ProgramCall(const char *what)
    : what(what), saved(SaveRegisters()), stack(Register(UC_X86_REG_ESP))
{
}

ProgramCall::~ProgramCall()
{
    RestoreRegisters(saved);
}

Address ProgramCall::Reserve(uint32_t size)
{
    stack = (stack - size) & ~3u;
    return stack;
}

uint32_t ProgramCall::Call(Address function, const uint32_t *arguments, int count)
{
    // The relay trace's line: the call and its arguments as pushed.
    char described[512];
    int used = snprintf(described, sizeof described, "%s", what);
    if (used > 0 && used < static_cast<int>(sizeof described) && described[used - 1] == ',')
        described[--used] = '\0';
    for (int i = 0; i < count && used > 0 && used < static_cast<int>(sizeof described); i++)
        used +=
            snprintf(described + used, sizeof described - static_cast<size_t>(used), "%s0x%08x%s",
                     i == 0 ? ", its arguments (" : ", ", arguments[i], i == count - 1 ? ")," : "");
    RelayCall relay(described);
    uint32_t result = CallFrom(stack, function, arguments, count, what);
    relay.Finish(result);
    return result;
}

int StartProcess(Address entry, Address stackTop)
{
    SetRegister(UC_X86_REG_ESP, stackTop);
    // Windows' process start returns the entry's result as the exit status.
    return static_cast<int>(CallFrom(stackTop, entry, nullptr, 0, "the program's entry"));
}

} // namespace Runner
