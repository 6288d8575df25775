// The emulated i386 machine of the runner: one Unicorn engine in 32-bit
// protected mode with a flat address space, the program running in user mode
// (ring 3) as on Windows, its memory as the program sees it with the
// program's page protections, the bounds of a run (instructions and processor
// time) and the one way a run fails: a clear message on standard error and
// the runner's failure status.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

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

// Makes the engine, its descriptor table (flat code and data segments for
// ring 0 and ring 3) and the runner's region, which the program may read and
// execute but not write; false with a message when Unicorn cannot.
bool StartEmulator(const RunLimits &limits, char *error, size_t errorRoom);

// Drops to user mode: from here on the program's code runs in ring 3 with the
// user segments (CS 0x1b, SS/DS/ES 0x23), where a privileged instruction
// faults. Called once, before the program's first instruction.
void EnterUserMode();

// Maps zeroed memory (page-aligned), readable, and as writable and executable
// as asked. False when the range is taken or not page-aligned.
bool MapMemory(Address address, uint32_t size, bool writable = true, bool executable = true);
void UnmapMemory(Address address, uint32_t size);

// Emulated memory, copied in and out. Every access is checked: an address
// range that is not mapped fails the run, naming `what`. WriteMemory writes
// on the program's behalf and honours its page protections: a write into a
// page that the program may not write is an access violation, which fails
// the run. WriteRunnerMemory is the runner's own (the image as it loads, the
// runner's region).
// A range of the program's memory, checked in 64-bit arithmetic as a whole
// before the engine or the page table is asked about any of it: a range that
// passes the end of the 4 GiB address space is an access violation, which
// fails the run naming `what`. Every access below checks its range so.
void CheckRange(Address address, uint64_t size, const char *what);
void ReadMemory(Address address, void *out, uint32_t size, const char *what);
void WriteMemory(Address address, const void *data, uint32_t size, const char *what);
void WriteRunnerMemory(Address address, const void *data, uint32_t size, const char *what);
// Reads without failing the run: false when any of the range is not the
// program's memory (the relay trace shows what it finds, changing nothing).
bool PeekMemory(Address address, void *out, uint32_t size);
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

// Fails the run when it is past its bounds: checked by the emulator every so
// many instructions and after every import. After an import that called the
// program back (a dialog procedure), it also returns from the import's entry
// point to the program, which lets the program's run go on (Emulator.cpp).
void CheckLimits();

// Writes `text` to `stream` with every byte outside printable ASCII as \xNN:
// program bytes (ESC, BEL, ...) never reach the terminal raw.
void WriteShown(const char *text, FILE *stream);

// Ends the run: "Win32Run: " and the message on standard error (shown as
// WriteShown shows it), then the runner's failure status. The trace and the
// terminal are left as they were.
[[noreturn]] void FailRun(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Runner
