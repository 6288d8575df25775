// The Unicorn engine and everything that touches it directly: memory access,
// registers, the run's bounds, and the report of an emulated fault.
#include "platform/runner/Emulator.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unicorn/unicorn.h>

namespace Runner
{

namespace
{

uc_engine *Engine = nullptr;
RunLimits Limits;
uint64_t Instructions = 0;
Address NextRunnerByte = RunnerBase;
char LastImport[128] = "none";

// Processor time is read every so many instructions: reading it is a system call.
const uint64_t TimeCheckInterval = 1 << 16;

// The invalid access that stopped the engine, kept for the fault report.
struct InvalidAccess {
    bool happened;
    const char *kind;
    Address address;
    int size;
} LastInvalidAccess;

double ProcessorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void CountInstruction(uc_engine *, uint64_t address, uint32_t, void *)
{
    Instructions++;
    if (Instructions > Limits.instructions)
        FailRun("the instruction limit of %llu was reached at 0x%08llx (last import called: %s)",
                static_cast<unsigned long long>(Limits.instructions),
                static_cast<unsigned long long>(address), LastImport);
    if (Instructions % TimeCheckInterval == 0 && ProcessorSeconds() > Limits.seconds)
        FailRun("the time limit of %g s of processor time was reached at 0x%08llx after %llu "
                "instructions (last import called: %s)",
                Limits.seconds, static_cast<unsigned long long>(address),
                static_cast<unsigned long long>(Instructions), LastImport);
}

bool NoteInvalidAccess(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t, void *)
{
    const char *kind = "access to";
    switch (type) {
    case UC_MEM_READ_UNMAPPED:
        kind = "read of unmapped";
        break;
    case UC_MEM_WRITE_UNMAPPED:
        kind = "write to unmapped";
        break;
    case UC_MEM_FETCH_UNMAPPED:
        kind = "execution of unmapped";
        break;
    case UC_MEM_WRITE_PROT:
        kind = "write to read-only";
        break;
    case UC_MEM_READ_PROT:
        kind = "read of unreadable";
        break;
    case UC_MEM_FETCH_PROT:
        kind = "execution of non-executable";
        break;
    default:
        break;
    }
    LastInvalidAccess = {true, kind, static_cast<Address>(address), size};
    return false; // the engine stops with a fault
}

void CheckAccess(uc_err status, Address address, uint32_t size, const char *what)
{
    if (status != UC_ERR_OK)
        FailRun("%s: %u bytes at 0x%08x are not the program's memory (%s; last import called: "
                "%s)",
                what, size, address, uc_strerror(status), LastImport);
}

} // namespace

bool StartEmulator(const RunLimits &limits, char *error, size_t errorRoom)
{
    Limits = limits;
    uc_err status = uc_open(UC_ARCH_X86, UC_MODE_32, &Engine);
    if (status != UC_ERR_OK) {
        snprintf(error, errorRoom, "the emulator does not start: %s", uc_strerror(status));
        return false;
    }
    uc_hook counter, invalid;
    status = uc_hook_add(Engine, &counter, UC_HOOK_CODE, reinterpret_cast<void *>(CountInstruction),
                         nullptr, 1, 0);
    if (status == UC_ERR_OK)
        status = uc_hook_add(Engine, &invalid, UC_HOOK_MEM_INVALID,
                             reinterpret_cast<void *>(NoteInvalidAccess), nullptr, 1, 0);
    if (status == UC_ERR_OK && !MapMemory(RunnerBase, RunnerSize))
        status = UC_ERR_MAP;
    if (status != UC_ERR_OK) {
        snprintf(error, errorRoom, "the emulator cannot be set up: %s", uc_strerror(status));
        return false;
    }
    return true;
}

bool MapMemory(Address address, uint32_t size)
{
    return uc_mem_map(Engine, address, size, UC_PROT_ALL) == UC_ERR_OK;
}

void Protect(Address address, uint32_t size, bool writable, bool executable)
{
    uint32_t permissions =
        UC_PROT_READ | (writable ? UC_PROT_WRITE : 0) | (executable ? UC_PROT_EXEC : 0);
    CheckAccess(uc_mem_protect(Engine, address, size, permissions), address, size,
                "protecting a section");
}

void ReadMemory(Address address, void *out, uint32_t size, const char *what)
{
    if (size == 0)
        return;
    CheckAccess(uc_mem_read(Engine, address, out, size), address, size, what);
}

void WriteMemory(Address address, const void *data, uint32_t size, const char *what)
{
    if (size == 0)
        return;
    CheckAccess(uc_mem_write(Engine, address, data, size), address, size, what);
}

uint32_t ReadWord(Address address, const char *what)
{
    uint32_t value;
    ReadMemory(address, &value, sizeof value, what);
    return value; // both sides are little-endian
}

void WriteWord(Address address, uint32_t value, const char *what)
{
    WriteMemory(address, &value, sizeof value, what);
}

uint16_t ReadHalf(Address address, const char *what)
{
    uint16_t value;
    ReadMemory(address, &value, sizeof value, what);
    return value;
}

uint32_t TextLength(Address address, uint32_t limit, const char *what)
{
    // Read in pieces, so that a text that ends just before unmapped memory is read.
    char piece[64];
    uint32_t length = 0;
    while (length < limit) {
        uint32_t chunk = sizeof piece;
        Address at = address + length;
        // Never across a page boundary in one read.
        uint32_t toPage = 0x1000 - (at & 0xFFF);
        if (chunk > toPage)
            chunk = toPage;
        ReadMemory(at, piece, chunk, what);
        const void *end = memchr(piece, 0, chunk);
        if (end != nullptr)
            return length + static_cast<uint32_t>(static_cast<const char *>(end) - piece);
        length += chunk;
    }
    return limit;
}

void ReadText(Address address, char *out, size_t room, const char *what)
{
    uint32_t length = TextLength(address, static_cast<uint32_t>(room), what);
    if (length >= room)
        FailRun("%s: the text at 0x%08x is longer than the %zu bytes that the runner takes "
                "(last import called: %s)",
                what, address, room - 1, LastImport);
    ReadMemory(address, out, length, what);
    out[length] = '\0';
}

uint32_t Register(int reg)
{
    uint32_t value = 0;
    uc_reg_read(Engine, reg, &value);
    return value;
}

void SetRegister(int reg, uint32_t value)
{
    uc_reg_write(Engine, reg, &value);
}

uc_context *SaveRegisters()
{
    uc_context *saved = nullptr;
    if (uc_context_alloc(Engine, &saved) != UC_ERR_OK ||
        uc_context_save(Engine, saved) != UC_ERR_OK)
        FailRun("the registers cannot be kept for a call into the program");
    return saved;
}

void RestoreRegisters(uc_context *saved)
{
    uc_context_restore(Engine, saved);
    uc_context_free(saved);
}

namespace
{

void ForwardExecute(uc_engine *, uint64_t address, uint32_t, void *callback)
{
    reinterpret_cast<ExecuteCallback>(callback)(static_cast<Address>(address));
}

} // namespace

void OnExecute(Address begin, Address end, ExecuteCallback callback)
{
    uc_hook hook;
    if (uc_hook_add(Engine, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(ForwardExecute),
                    reinterpret_cast<void *>(callback), begin, end) != UC_ERR_OK)
        FailRun("the runner cannot watch its import entry points");
}

Address RunnerMemory(uint32_t size, const char *what)
{
    uint32_t rounded = (size + 15) & ~15u;
    if (rounded < size || NextRunnerByte + rounded > RunnerBase + RunnerSize)
        FailRun("the runner's own memory is full (%s, %u bytes)", what, size);
    Address address = NextRunnerByte;
    NextRunnerByte += rounded;
    return address;
}

Address ReturnPoint()
{
    // The last byte of the runner's region: never handed out, never executed.
    return RunnerBase + RunnerSize - 1;
}

void Emulate(Address start, const char *what)
{
    LastInvalidAccess.happened = false;
    uc_err status = uc_emu_start(Engine, start, ReturnPoint(), 0, 0);
    if (status == UC_ERR_OK)
        return;
    Address at = Register(UC_X86_REG_EIP);
    unsigned char code[8];
    char bytes[sizeof code * 3 + 1] = "";
    if (uc_mem_read(Engine, at, code, sizeof code) == UC_ERR_OK)
        for (size_t i = 0; i < sizeof code; i++)
            snprintf(bytes + 3 * i, 4, "%02x ", code[i]);
    else
        snprintf(bytes, sizeof bytes, "unreadable");
    char access[96] = "";
    if (LastInvalidAccess.happened)
        snprintf(access, sizeof access, ", %s memory at 0x%08x (%d bytes)", LastInvalidAccess.kind,
                 LastInvalidAccess.address, LastInvalidAccess.size);
    FailRun("emulated fault in %s: %s at 0x%08x (instruction bytes %s)%s; last import called: %s",
            what, uc_strerror(status), at, bytes, access, LastImport);
}

void NoteImportCalled(const char *dll, const char *name)
{
    snprintf(LastImport, sizeof LastImport, "%s!%s", dll, name);
}

const char *LastImportCalled()
{
    return LastImport;
}

uint64_t InstructionsEmulated()
{
    return Instructions;
}

void FailRun(const char *format, ...)
{
    fflush(stdout);
    fputs("Win32Run: ", stderr);
    va_list values;
    va_start(values, format);
    vfprintf(stderr, format, values);
    va_end(values);
    fputc('\n', stderr);
    exit(RunFailedStatus);
}

} // namespace Runner
