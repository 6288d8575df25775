// The Windows operations that the runner offers the program: by DLL and name,
// each with its calling convention and its number of stack arguments, and
// each implemented by calling the host platform. The loader binds the
// program's import table through BindImport; an operation that is not here is
// refused at load.
#pragma once

#include "runner/Emulator.h"
#include "runner/Relay.h"

namespace Runner
{

struct ImportDefinition;

// The arguments of one call of `import`, read from the emulated stack as the
// program pushed them: argument 0 is the first (leftmost) one.
class Arguments
{
  public:
    Arguments(Address stack, const ImportDefinition &import) : stack(stack), definition(&import) {}
    uint32_t operator[](int index) const
    {
        return ReadWord(stack + 4 + 4u * static_cast<uint32_t>(index), "an argument");
    }
    // The same without failing the run: false when the stack is not readable.
    bool Peek(int index, uint32_t *word) const
    {
        return PeekMemory(stack + 4 + 4u * static_cast<uint32_t>(index), word, sizeof *word);
    }
    const ImportDefinition &import() const { return *definition; }

  private:
    Address stack;
    const ImportDefinition *definition;
};

typedef uint32_t (*ImportHandler)(const Arguments &arguments);

enum Convention { StandardCall, CCall }; // __stdcall (the system DLLs), __cdecl (msvcrt)

const int MaxImportParameters = 8;

// One operation: its stack-argument count and its handler, both made from
// the host operation's prototype (ImportSignature.h), and for an operation
// passed straight through, its parameters' names for reports.
struct ImportDefinition {
    const char *name;
    int argumentCount;
    ImportHandler handler;
    // A method's interface, as reports name it (IPersist::GetClassID); null
    // for a DLL's operation.
    const char *interfaceName;
    const char *parameters[MaxImportParameters];
    // The relay trace's description of a call (Relay.h); null: the words in hex.
    RelayDescriber describe;
};

struct ImportLibrary {
    const char *dll;
    Convention convention;
    const ImportDefinition *imports;
    int count;
};

// The libraries, one file each.
extern const ImportLibrary Kernel32Library;
extern const ImportLibrary User32Library;
extern const ImportLibrary Ole32Library;
extern const ImportLibrary MsvcrtLibrary;

// The runner's implementation of `name` in `dll` (DLL names in any letter
// case), or null.
const ImportDefinition *FindImport(const char *dll, const char *name, const char **dllName,
                                   Convention *convention);

// The entry point of `name` in `dll`, made on first use; 0 when the runner
// does not implement it.
Address BindImport(const char *dll, const char *name);

// An entry point for an operation that the runner hands out itself (the
// methods of component objects): `owner` names it in reports.
Address BindOperation(const char *owner, const ImportDefinition &definition, Convention convention);

// The executable range of the program's image: every import must be called
// from there.
void SetProgramCode(Address begin, Address end);

// The process as kernel32 describes it: the image base is the program's
// module handle; the command line is the program's Windows name, quoted,
// and `arguments`.
void SetProcess(Address imageBase, const char *arguments);

// Starts watching the entry points; called once the emulator runs.
void WatchImports();

} // namespace Runner
