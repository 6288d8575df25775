// WIN32RUN_RELAY=FILE: the call trace of a run, as a person reads it to find
// out why a program misbehaves. One line per import call, written when the
// call returns: the DLL and operation (a component method by its interface),
// each argument by its row's parameter name and value, the values that the
// operation filled as the program's memory holds them after the call, the
// result and the host's last error:
//
//     KERNEL32.dll!CreateDirectoryA(path="C:\\Zarquel\\", security attributes=NULL) = 1 (last error
//     0)
//
// A call during which the program runs (a dialog procedure, a message) also
// has a line when it begins, ending in " ...", and the calls made inside it
// are indented beneath it; so has each call into the program, its line
// ending with what the program returned. A call that never returns (exit, a run that the
// runner stops) ends with "did not return". Texts are quoted, cut at 256
// bytes, with quotes and backslashes escaped and every byte outside
// printable ASCII as \xNN; handles and pointers are in hex. The file holds
// at most 16 MiB and a last line that says so.
#pragma once

#include "runner/Emulator.h"

#include <stddef.h>
#include <stdint.h>

namespace Runner
{

struct ImportDefinition;
class Arguments;

// The values of one call's arguments as the relay line shows them, filled by
// the row's description (ImportSignature.h) before and after the call.
class RelayValues
{
  public:
    static const int Count = 8;
    static const int Room = 1600; // a text of 256 units, each escaped, and its pointer

    // The program's word of argument `index`, read without failing the run.
    bool Word(const Arguments &arguments, int index, uint32_t *word) const;

    void Set(int index, const char *format, ...) __attribute__((format(printf, 3, 4)));
    void Append(int index, const char *format, ...) __attribute__((format(printf, 3, 4)));
    // A text of the program at `address`, quoted: at most `limit` bytes (or
    // UTF-16 units), fewer when it ends before.
    void AppendText(int index, Address address, uint32_t limit);
    void AppendWideText(int index, Address address, uint32_t limit);
    void AppendPointer(int index, uint32_t value);
    // A result that is a text of the program's: its address and the text.
    void ResultText(Address address);
    // What the program's memory holds at `address` after the call, in braces:
    // a GUID (by its name when the runner knows it), a rectangle, a number of
    // `size` bytes, a pointer.
    void AppendGuid(int index, Address address);
    void AppendRectangle(int index, Address address);
    void AppendNumber(int index, Address address, uint32_t size, bool isSigned);
    void AppendPointed(int index, Address address);

    char value[Count][Room];
    char result[Room];
};

// A row's description of its calls: before the call (`result` null) the
// arguments that the operation reads, after it those that it filled and the
// result. Made from the host operation's prototype (ImportSignature.h).
typedef void (*RelayDescriber)(const Arguments &arguments, RelayValues &values,
                               const uint32_t *result);

// One call in the relay trace: made before the operation runs, finished with
// its result after.
class RelayCall
{
  public:
    RelayCall(const char *owner, const ImportDefinition &definition, const Arguments &arguments);
    // A call into the program from inside an import (a dialog procedure),
    // as `callBack` describes it.
    explicit RelayCall(const char *callBack);
    ~RelayCall();
    RelayCall(const RelayCall &) = delete;
    RelayCall &operator=(const RelayCall &) = delete;

    void Finish(uint32_t result);

    // Writes the line of a call that did not return (run at the process's end).
    void Abandon();
    // Writes the line that a call begins with, once calls are made inside it.
    void Open();

  private:
    void WriteLine(const char *ending);

    bool active;
    const char *owner;
    const ImportDefinition *definition;
    const Arguments *arguments;
    RelayCall *outer;
    int depth;
    bool opened;
    RelayValues values;
};

} // namespace Runner
