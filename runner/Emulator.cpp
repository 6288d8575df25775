// The Unicorn engine and everything that touches it directly: memory access,
// registers, the run's bounds, and the report of an emulated fault.
#include "runner/Emulator.h"

#include "runner/InstructionNames.h"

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

const uint64_t AddressSpaceSize = uint64_t{1} << 32;

// Processor time is read every so many instructions: reading it is a system call.
const uint64_t TimeCheckInterval = 1 << 16;

// Runs of the engine under way: 1 while the program runs, 2 and more while it
// is called back from an operation it called (a dialog procedure).
int RunDepth = 0;

// Where a run is stopped: by a hook at the return point, not by the engine's
// own stop address. The engine translates a stop address into a stop and
// drops that translation at the end of every run without giving its room
// back, so each call back into the program would leave a few hundred bytes
// of translated code behind for good; the hooked return point is translated
// once. The stop address given to the engine is never reached: a byte of the
// runner's descriptor table, on a page that holds no code.
Address UnreachedStop()
{
    return RunnerBase + 1;
}

// The runs (by depth) from which an operation has called the program back:
// the called-back run has ended, so the engine's stop request is still up,
// and the operation's entry returns to the program by a write of the
// instruction pointer (CheckLimits), which also lets the program's run go on.
uint64_t CalledBackFrom = 0;

// The return point's instruction is never executed: it is not counted.
void StopAtReturnPoint(uc_engine *, uint64_t, uint32_t, void *)
{
    Instructions--;
    uc_emu_stop(Engine);
}

// The invalid access that stopped the engine, kept for the fault report.
struct InvalidAccess {
    bool happened;
    const char *kind;
    Address address;
    int size;
} LastInvalidAccess;

void CheckBounds();

double ProcessorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What the program may do with each page of the 4 GiB address space: the
// runner's writes on the program's behalf honour it, as Windows' do.
enum PageAccess : uint8_t { PageMapped = 1, PageWritable = 2 };
const uint32_t PageSize = 0x1000;
uint8_t Pages[1u << 20];

void InstructionAt(Address at, char *bytes, size_t bytesRoom, char *name, size_t nameRoom);

// Instructions that raise nothing whatever the registers hold, on pages that
// the program cannot write, so that their bytes cannot change: not read and
// decoded again. Forgotten whenever the runner maps, unmaps or writes memory.
const uint32_t CheckedSlots = 1u << 12;
Address CheckedPlain[CheckedSlots]; // 0: an empty slot

void ForgetCheckedInstructions()
{
    memset(CheckedPlain, 0, sizeof CheckedPlain);
}

bool ProgramCannotWrite(Address at, uint32_t size)
{
    return Pages[at / PageSize] == PageMapped &&
           Pages[(uint64_t{at} + size - 1) % AddressSpaceSize / PageSize] == PageMapped;
}

uint32_t GeneralRegisterValue(int number)
{
    static const int Registers[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                     UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                                     UC_X86_REG_ESI, UC_X86_REG_EDI};
    return Register(Registers[number & 7]);
}

// What the engine would run on where the processor faults: an instruction
// that the emulated processor does not offer (AVX), a misaligned SSE
// operand. The run ends with the exception, named as StopAtInterrupt names
// the others.
void CheckInstruction(Address at, uint32_t size)
{
    uint32_t slot = (at ^ (at >> 12)) & (CheckedSlots - 1);
    if (CheckedPlain[slot] == at && at != 0)
        return;
    unsigned char code[16];
    if (size > sizeof code)
        size = sizeof code;
    if (uc_mem_read(Engine, at, code, size) != UC_ERR_OK)
        return; // the engine faults on it itself
    char why[128];
    bool variable = false;
    int number =
        ExceptionOfInstruction(code, size, GeneralRegisterValue, why, sizeof why, &variable);
    if (number < 0) {
        if (!variable && size > 0 && ProgramCannotWrite(at, size))
            CheckedPlain[slot] = at;
        return;
    }
    char bytes[8 * 3 + 1] = "";
    InstructionAt(at, bytes, sizeof bytes, nullptr, 0);
    FailRun("the program's instruction at 0x%08x (instruction bytes %s) raised exception %d "
            "(%s): %s; last import called: %s",
            at, bytes, number, ExceptionName(static_cast<uint32_t>(number)), why, LastImport);
}

void CountInstruction(uc_engine *, uint64_t address, uint32_t size, void *)
{
    CheckInstruction(static_cast<Address>(address), size);
    Instructions++;
    if (Instructions > Limits.instructions)
        FailRun("the instruction limit of %llu was reached at 0x%08llx (last import called: %s)",
                static_cast<unsigned long long>(Limits.instructions),
                static_cast<unsigned long long>(address), LastImport);
    if (Instructions % TimeCheckInterval == 0)
        CheckBounds();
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

void NotePages(Address address, uint32_t size, uint8_t access)
{
    if (uint64_t{address} + size > AddressSpaceSize)
        return;
    for (uint64_t page = address / PageSize;
         page < (uint64_t{address} + size + PageSize - 1) / PageSize; page++)
        Pages[page] = access;
}

// The flat segments: a descriptor table in the runner's region, its entries
// marked accessed already, so that loading a segment never writes to it.
const uint16_t KernelData = 0x10;                // entry 2
const uint16_t UserCode = 0x1B, UserData = 0x23; // entries 3 and 4, RPL 3
const uint8_t Descriptors[5][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0xFF, 0xFF, 0, 0, 0, 0x9B, 0xCF, 0}, // ring 0 code
    {0xFF, 0xFF, 0, 0, 0, 0x93, 0xCF, 0}, // ring 0 data
    {0xFF, 0xFF, 0, 0, 0, 0xFB, 0xCF, 0}, // ring 3 code
    {0xFF, 0xFF, 0, 0, 0, 0xF3, 0xCF, 0}, // ring 3 data
};

void InstructionAt(Address at, char *bytes, size_t bytesRoom, char *name, size_t nameRoom)
{
    unsigned char code[8];
    if (uc_mem_read(Engine, at, code, sizeof code) == UC_ERR_OK) {
        for (size_t i = 0; i < sizeof code && 3 * i + 4 <= bytesRoom; i++)
            snprintf(bytes + 3 * i, 4, "%02x ", code[i]);
        if (name != nullptr)
            InstructionName(code, sizeof code, name, nameRoom);
    } else {
        snprintf(bytes, bytesRoom, "unreadable");
        if (name != nullptr)
            snprintf(name, nameRoom, "an instruction");
    }
}

// A processor exception or a software interrupt in the program: Windows ends
// such a process, and so does the runner, naming the instruction.
void StopAtInterrupt(uc_engine *, uint32_t number, void *)
{
    // A fault leaves EIP at its instruction, an int instruction after it.
    Address at = Register(UC_X86_REG_EIP);
    unsigned char before[2];
    if (uc_mem_read(Engine, at - 2, before, sizeof before) == UC_ERR_OK) {
        if (before[0] == 0xCD && before[1] == number)
            at -= 2;
        else if ((number == 3 && before[1] == 0xCC) || (number == 4 && before[1] == 0xCE))
            at -= 1;
    }
    char bytes[8 * 3 + 1] = "", name[48];
    InstructionAt(at, bytes, sizeof bytes, name, sizeof name);
    const char *exception = ExceptionName(number);
    bool software = strncmp(name, "int", 3) == 0 && number != 13;
    if (software || exception == nullptr)
        FailRun("the program raised interrupt 0x%02x with %s at 0x%08x (instruction bytes %s): a "
                "Windows program calls the system only through its DLLs; last import called: %s",
                number, name, at, bytes, LastImport);
    // A protection fault at an instruction of the table is one that user mode
    // forbids; any other (a null segment, a bad selector) is told as it is.
    if (number == 13 && strcmp(name, "an instruction") != 0)
        FailRun("the program executed %s at 0x%08x (instruction bytes %s), which is not allowed "
                "in user mode: %s (exception %u); last import called: %s",
                name, at, bytes, exception, number, LastImport);
    FailRun("the program's instruction at 0x%08x (instruction bytes %s) raised exception %u "
            "(%s); last import called: %s",
            at, bytes, number, exception, LastImport);
}

// in and out (also ins and outs), which the engine would otherwise run: a
// program in user mode without I/O privilege may not.
[[noreturn]] void StopAtPortAccess(Address at, const char *instruction, uint32_t port)
{
    FailRun("the program executed %s (port 0x%04x) at 0x%08x, which is not allowed in user mode: "
            "general protection fault (exception 13); last import called: %s",
            instruction, port, at, LastImport);
}

uint32_t StopAtPortRead(uc_engine *, uint32_t port, int, void *)
{
    StopAtPortAccess(Register(UC_X86_REG_EIP), "in", port);
}

void StopAtPortWrite(uc_engine *, uint32_t port, int, uint32_t, void *)
{
    StopAtPortAccess(Register(UC_X86_REG_EIP), "out", port);
}

// sysenter and syscall, which the engine would otherwise pass over.
void StopAtSystemCall(uc_engine *, void *instruction)
{
    Address at = Register(UC_X86_REG_EIP);
    FailRun("the program executed %s at 0x%08x: a Windows program calls the system only through "
            "its DLLs; last import called: %s",
            static_cast<const char *>(instruction), at, LastImport);
}

} // namespace

void CheckRange(Address address, uint64_t size, const char *what)
{
    if (uint64_t{address} + size > AddressSpaceSize)
        FailRun("access violation: %s, %llu bytes at 0x%08x, passes the end of the 4 GiB address "
                "space (last import called: %s)",
                what, static_cast<unsigned long long>(size), address, LastImport);
}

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
    uc_hook interrupt, sysenter, syscall, portRead, portWrite;
    if (status == UC_ERR_OK)
        status = uc_hook_add(Engine, &interrupt, UC_HOOK_INTR,
                             reinterpret_cast<void *>(StopAtInterrupt), nullptr, 1, 0);
    if (status == UC_ERR_OK)
        status =
            uc_hook_add(Engine, &sysenter, UC_HOOK_INSN, reinterpret_cast<void *>(StopAtSystemCall),
                        const_cast<char *>("sysenter"), 1, 0, UC_X86_INS_SYSENTER);
    if (status == UC_ERR_OK)
        status =
            uc_hook_add(Engine, &syscall, UC_HOOK_INSN, reinterpret_cast<void *>(StopAtSystemCall),
                        const_cast<char *>("syscall"), 1, 0, UC_X86_INS_SYSCALL);
    if (status == UC_ERR_OK)
        status =
            uc_hook_add(Engine, &portRead, UC_HOOK_INSN, reinterpret_cast<void *>(StopAtPortRead),
                        nullptr, 1, 0, UC_X86_INS_IN);
    if (status == UC_ERR_OK)
        status =
            uc_hook_add(Engine, &portWrite, UC_HOOK_INSN, reinterpret_cast<void *>(StopAtPortWrite),
                        nullptr, 1, 0, UC_X86_INS_OUT);
    // The runner's region: the program reads and executes it, only the runner writes it.
    if (status == UC_ERR_OK && !MapMemory(RunnerBase, RunnerSize, false, true))
        status = UC_ERR_MAP;
    // A one-byte instruction that ends a translation (ret) at the return
    // point, where the hook stops the run before it is executed.
    uc_hook returned;
    const unsigned char ret = 0xC3;
    if (status == UC_ERR_OK) {
        WriteRunnerMemory(ReturnPoint(), &ret, sizeof ret, "the return point");
        status = uc_hook_add(Engine, &returned, UC_HOOK_CODE,
                             reinterpret_cast<void *>(StopAtReturnPoint), nullptr, ReturnPoint(),
                             ReturnPoint());
    }
    if (status == UC_ERR_OK) {
        uc_x86_mmr table = {};
        table.base = RunnerMemory(sizeof Descriptors, "the descriptor table");
        table.limit = sizeof Descriptors - 1;
        WriteRunnerMemory(static_cast<Address>(table.base), Descriptors, sizeof Descriptors,
                          "the descriptor table");
        status = uc_reg_write(Engine, UC_X86_REG_GDTR, &table);
    }
    if (status != UC_ERR_OK) {
        snprintf(error, errorRoom, "the emulator cannot be set up: %s", uc_strerror(status));
        return false;
    }
    return true;
}

void EnterUserMode()
{
    // As an operating system does: an iret from ring 0 to a ring 3 frame (the
    // engine takes the privilege level from the stack segment, which it does
    // not let a register write lower). It "returns" to the runner's return
    // point, where the engine stops.
    uint16_t kernelData = KernelData, data = UserData;
    uc_reg_write(Engine, UC_X86_REG_SS, &kernelData); // a 32-bit stack for the frame
    uc_reg_write(Engine, UC_X86_REG_DS, &data);
    uc_reg_write(Engine, UC_X86_REG_ES, &data);
    Address stub = RunnerMemory(4 + 5 * 4, "the entry to user mode");
    const uint32_t frame[5] = {ReturnPoint(), UserCode, 0x202 /* IF */, stub, UserData};
    const unsigned char iret = 0xCF;
    WriteRunnerMemory(stub, &iret, 1, "the entry to user mode");
    WriteRunnerMemory(stub + 4, frame, sizeof frame, "the entry to user mode");
    SetRegister(UC_X86_REG_ESP, stub + 4);
    uc_err status = uc_emu_start(Engine, stub, ReturnPoint(), 0, 0);
    if (status != UC_ERR_OK || (Register(UC_X86_REG_CS) & 3) != 3 ||
        (Register(UC_X86_REG_SS) & 3) != 3)
        FailRun("the emulator cannot enter user mode: %s", uc_strerror(status));
    Instructions = 0; // the program's instructions are counted, not the runner's
}

bool MapMemory(Address address, uint32_t size, bool writable, bool executable)
{
    if (uint64_t{address} + size > AddressSpaceSize)
        return false;
    uint32_t permissions =
        UC_PROT_READ | (writable ? UC_PROT_WRITE : 0) | (executable ? UC_PROT_EXEC : 0);
    if (uc_mem_map(Engine, address, size, permissions) != UC_ERR_OK)
        return false;
    ForgetCheckedInstructions();
    NotePages(address, size, static_cast<uint8_t>(PageMapped | (writable ? PageWritable : 0)));
    return true;
}

void UnmapMemory(Address address, uint32_t size)
{
    if (uc_mem_unmap(Engine, address, size) == UC_ERR_OK)
        NotePages(address, size, 0);
    ForgetCheckedInstructions();
}

void ReadMemory(Address address, void *out, uint32_t size, const char *what)
{
    if (size == 0)
        return;
    CheckRange(address, size, what);
    CheckAccess(uc_mem_read(Engine, address, out, size), address, size, what);
}

void WriteMemory(Address address, const void *data, uint32_t size, const char *what)
{
    if (size == 0)
        return;
    CheckRange(address, size, what);
    for (uint64_t page = address / PageSize; page <= (uint64_t{address} + size - 1) / PageSize;
         page++) {
        if (Pages[page] == PageMapped)
            FailRun("access violation: %s, %u bytes at 0x%08x, would write to 0x%08llx, memory "
                    "that the program may not write (last import called: %s)",
                    what, size, address,
                    static_cast<unsigned long long>(page * PageSize < address ? address
                                                                              : page * PageSize),
                    LastImport);
    }
    CheckAccess(uc_mem_write(Engine, address, data, size), address, size, what);
}

void WriteRunnerMemory(Address address, const void *data, uint32_t size, const char *what)
{
    if (size == 0)
        return;
    CheckRange(address, size, what);
    ForgetCheckedInstructions(); // the runner may write what the program may not
    CheckAccess(uc_mem_write(Engine, address, data, size), address, size, what);
}

bool PeekMemory(Address address, void *out, uint32_t size)
{
    return uint64_t{address} + size <= AddressSpaceSize &&
           (size == 0 || uc_mem_read(Engine, address, out, size) == UC_ERR_OK);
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
        CheckRange(address, uint64_t{length} + 1, what);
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
    RunDepth++;
    uc_err status = uc_emu_start(Engine, start, UnreachedStop(), 0, 0);
    RunDepth--;
    if (RunDepth > 0 && RunDepth < 64)
        CalledBackFrom |= uint64_t{1} << RunDepth;
    if (status == UC_ERR_OK)
        return;
    Address at = Register(UC_X86_REG_EIP);
    char bytes[8 * 3 + 1] = "";
    InstructionAt(at, bytes, sizeof bytes, nullptr, 0);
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

void CheckLimits()
{
    CheckBounds();
    // The entry's "ret" or "ret n", as the program's call left the stack.
    uint64_t run = RunDepth > 0 && RunDepth < 64 ? uint64_t{1} << RunDepth : 0;
    if ((CalledBackFrom & run) != 0) {
        CalledBackFrom &= ~run;
        Address entry = Register(UC_X86_REG_EIP);
        unsigned char code[3];
        ReadMemory(entry, code, sizeof code, "an import entry point");
        uint32_t popped = code[0] == 0xC2 ? code[1] | static_cast<uint32_t>(code[2]) << 8 : 0;
        Address stack = Register(UC_X86_REG_ESP);
        SetRegister(UC_X86_REG_EIP, ReadWord(stack, "the return address of an import"));
        SetRegister(UC_X86_REG_ESP, stack + 4 + popped);
    }
}

namespace
{

void CheckBounds()
{
    if (ProcessorSeconds() > Limits.seconds)
        FailRun("the time limit of %g s of processor time was reached at 0x%08x after %llu "
                "instructions (last import called: %s)",
                Limits.seconds, Register(UC_X86_REG_EIP),
                static_cast<unsigned long long>(Instructions), LastImport);
    if (Instructions > Limits.instructions)
        FailRun("the instruction limit of %llu was reached at 0x%08x (last import called: %s)",
                static_cast<unsigned long long>(Limits.instructions), Register(UC_X86_REG_EIP),
                LastImport);
}

} // namespace

void WriteShown(const char *text, FILE *stream)
{
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++) {
        if (*c < 0x20 || *c >= 0x7F)
            fprintf(stream, "\\x%02x", *c);
        else
            fputc(*c, stream);
    }
}

void FailRun(const char *format, ...)
{
    fflush(stdout);
    char message[4096];
    va_list values;
    va_start(values, format);
    vsnprintf(message, sizeof message, format, values);
    va_end(values);
    fputs("Win32Run: ", stderr);
    WriteShown(message, stderr);
    fputc('\n', stderr);
    exit(RunFailedStatus);
}

} // namespace Runner
