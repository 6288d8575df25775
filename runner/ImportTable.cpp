// The import entry points: one small piece of code per bound operation in the
// runner's region, `ret N` as the operation's convention pops its arguments.
// Before that instruction runs, the runner calls the operation's handler with
// the arguments on the emulated stack and puts its result in EAX.
#include "runner/Imports.h"
#include "runner/Relay.h"

#include <string.h>
#include <strings.h>
#include <unicorn/unicorn.h>

namespace Runner
{

namespace
{

const int MaxBound = 256;
const uint32_t EntrySize = 4;

struct BoundOperation {
    const char *owner;
    const ImportDefinition *definition;
    Address entry;
};

BoundOperation Bound[MaxBound];
int BoundCount = 0;
Address EntriesBegin = 0;
Address CodeBegin = 0, CodeEnd = 0;

void CallOperation(Address address)
{
    if (address < EntriesBegin || address >= EntriesBegin + MaxBound * EntrySize ||
        (address - EntriesBegin) % EntrySize != 0)
        return;
    int index = static_cast<int>((address - EntriesBegin) / EntrySize);
    if (index >= BoundCount)
        return;
    const BoundOperation &operation = Bound[index];
    NoteImportCalled(operation.owner, operation.definition->name);
    Address stack = Register(UC_X86_REG_ESP);
    Address returnAddress = ReadWord(stack, "the return address of an import");
    // An import is called by the program's code, with the stack as the call left it.
    if ((stack & 3) != 0 || returnAddress < CodeBegin || returnAddress >= CodeEnd)
        FailRun("%s!%s was called with the stack pointer 0x%08x and the return address "
                "0x%08x, which is not in the program's code: the stack is broken",
                operation.owner, operation.definition->name, stack, returnAddress);
    Arguments arguments(stack, *operation.definition);
    RelayCall relay(operation.owner, *operation.definition, arguments);
    uint32_t result = operation.definition->handler(arguments);
    relay.Finish(result);
    // An import may be long (a copy, a dialog): the run's bounds hold across it.
    CheckLimits();
    SetRegister(UC_X86_REG_EAX, result);
}

Address MakeEntry(const char *owner, const ImportDefinition &definition, Convention convention)
{
    for (int i = 0; i < BoundCount; i++)
        if (Bound[i].definition == &definition)
            return Bound[i].entry;
    if (BoundCount == MaxBound)
        FailRun("more than %d operations are bound", MaxBound);
    if (EntriesBegin == 0)
        EntriesBegin = RunnerMemory(MaxBound * EntrySize, "the import entry points");
    Address entry = EntriesBegin + static_cast<uint32_t>(BoundCount) * EntrySize;
    uint32_t popped =
        convention == StandardCall ? 4u * static_cast<uint32_t>(definition.argumentCount) : 0;
    unsigned char code[EntrySize] = {0xC3, 0x90, 0x90, 0x90}; // ret
    if (popped > 0) {
        code[0] = 0xC2; // ret imm16
        code[1] = static_cast<unsigned char>(popped & 0xFF);
        code[2] = static_cast<unsigned char>(popped >> 8);
    }
    WriteRunnerMemory(entry, code, sizeof code, "an import entry point");
    Bound[BoundCount++] = {owner, &definition, entry};
    return entry;
}

} // namespace

const ImportDefinition *FindImport(const char *dll, const char *name, const char **dllName,
                                   Convention *convention)
{
    static const ImportLibrary *const Libraries[] = {&Kernel32Library, &User32Library,
                                                     &Ole32Library, &MsvcrtLibrary};
    for (const ImportLibrary *library : Libraries) {
        if (strcasecmp(library->dll, dll) != 0)
            continue;
        for (int i = 0; i < library->count; i++) {
            if (strcmp(library->imports[i].name, name) == 0) {
                *dllName = library->dll;
                *convention = library->convention;
                return &library->imports[i];
            }
        }
    }
    return nullptr;
}

Address BindImport(const char *dll, const char *name)
{
    const char *dllName;
    Convention convention;
    const ImportDefinition *definition = FindImport(dll, name, &dllName, &convention);
    return definition == nullptr ? 0 : MakeEntry(dllName, *definition, convention);
}

Address BindOperation(const char *owner, const ImportDefinition &definition, Convention convention)
{
    return MakeEntry(owner, definition, convention);
}

void SetProgramCode(Address begin, Address end)
{
    CodeBegin = begin;
    CodeEnd = end;
}

void WatchImports()
{
    if (EntriesBegin == 0)
        EntriesBegin = RunnerMemory(MaxBound * EntrySize, "the import entry points");
    OnExecute(EntriesBegin, EntriesBegin + MaxBound * EntrySize - 1, CallOperation);
}

} // namespace Runner
