// The emulated i386 machine of the runner: one Unicorn engine in 32-bit
// protected mode with a flat address space, its memory as the program sees
// it, the bounds of a run (instructions and processor time) and the one way
// a run fails: a clear message on standard error and the runner's failure
// status.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct uc_context;

namespace Runner
{

// The emulated program's addresses.
typedef uint32_t Address;

// Where the runner keeps what it hands to the program: the import entry
// points, the return point of its calls into the program, the command line,
// the component objects and the scratch buffers of messages.
const Address RunnerBase = 0x7FF00000;
const uint32_t RunnerSize = 0x00010000;

// The status of a run that the runner stopped (a fault, a limit, a wrong
// calling convention); 2 is a program that the runner refuses to load.
const int RunFailedStatus = 3;
const int LoadRefusedStatus = 2;

struct RunLimits {
    uint64_t instructions; // emulated instructions in the whole run
    double seconds;        // processor time of the whole run
};

// Makes the engine; false with a message when Unicorn cannot.
bool StartEmulator(const RunLimits &limits, char *error, size_t errorRoom);

// Maps zeroed memory (page-aligned), readable, writable and executable;
// `Protect` narrows it. False when the range is taken or not page-aligned.
bool MapMemory(Address address, uint32_t size);
void Protect(Address address, uint32_t size, bool writable, bool executable);

// Emulated memory, copied in and out. Every access is checked: an address
// range that is not mapped fails the run, naming `what`.
void ReadMemory(Address address, void *out, uint32_t size, const char *what);
void WriteMemory(Address address, const void *data, uint32_t size, const char *what);
uint32_t ReadWord(Address address, const char *what);
void WriteWord(Address address, uint32_t value, const char *what);
uint16_t ReadHalf(Address address, const char *what);
// A zero-terminated text into `out` (room bytes, always terminated); the run
// fails when it does not end within room - 1 bytes.
void ReadText(Address address, char *out, size_t room, const char *what);
// The length of a zero-terminated text, bounded by `limit`.
uint32_t TextLength(Address address, uint32_t limit, const char *what);

// Registers by Unicorn's names (UC_X86_REG_EAX ...).
uint32_t Register(int reg);
void SetRegister(int reg, uint32_t value);

// The registers of interrupted code, kept across a nested call into the
// program; RestoreRegisters puts them back and frees the copy.
uc_context *SaveRegisters();
void RestoreRegisters(uc_context *saved);

// Calls `callback` before each instruction that the program is about to
// execute in [begin, end]: the runner's import entry points.
typedef void (*ExecuteCallback)(Address address);
void OnExecute(Address begin, Address end, ExecuteCallback callback);

// The bump allocator of the runner's region; the run fails when it is full.
Address RunnerMemory(uint32_t size, const char *what);

// Runs emulated code from `start` until it returns to the runner's return
// point (or the program ends). Nested calls, from inside an import, keep the
// interrupted code's registers.
void Emulate(Address start, const char *what);

// The runner's return point: the address that a call into the program
// returns to.
Address ReturnPoint();

// The name of the import that the program called last, for fault reports.
void NoteImportCalled(const char *dll, const char *name);
const char *LastImportCalled();

uint64_t InstructionsEmulated();

// Ends the run: "Win32Run: " and the message on standard error, then the
// runner's failure status. The trace and the terminal are left as they were.
[[noreturn]] void FailRun(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Runner
