// Win32Run on programs that it must refuse or stop, each run in a child
// process: the loader's refusals (on copies of the product with one field
// spoilt, or grown past the loader's bounds), a dialog procedure with the
// wrong calling convention, a fault, the instruction and time limits, a
// misnamed template, privileged instructions, writes into memory that the
// program may not write, and program bytes quoted in the runner's messages.
#include "runner/Emulator.h"
#include "runner/PeFormat.h"
#include "runner/Process.h"
#include "tests/runner/TestNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

std::string ScratchFolder()
{
    char folder[] = "/tmp/runner-tests-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return "/tmp";
    return folder;
}

std::vector<uint8_t> ReadAll(const char *path)
{
    std::vector<uint8_t> bytes;
    FILE *file = fopen(path, "rb");
    if (file == nullptr)
        return bytes;
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

uint32_t PeHeader(const std::vector<uint8_t> &file)
{
    return file[0x3C] | file[0x3D] << 8 | file[0x3E] << 16 |
           static_cast<uint32_t>(file[0x3F]) << 24;
}

// Win32Run with `arguments` in this process (a death test's child); ends it
// with the run's status.
[[noreturn]] void RunWin32Run(std::vector<std::string> arguments)
{
    // A prefix of its own, never the user's.
    setenv("ZARQUEL_PREFIX", (ScratchFolder() + "/prefix").c_str(), 1);
    arguments.insert(arguments.begin(), "Win32Run");
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    fflush(stdout);
    exit(Runner::RunProgram(static_cast<int>(argv.size() - 1), argv.data()));
}

// The same with standard input at its end: every box is answered by it.
[[noreturn]] void RunWithoutInput(std::vector<std::string> arguments)
{
    if (freopen("/dev/null", "r", stdin) == nullptr)
        exit(99);
    RunWin32Run(arguments);
}

uint16_t Get16(const std::vector<uint8_t> &f, uint32_t at)
{
    return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}

uint32_t Get32(const std::vector<uint8_t> &f, uint32_t at)
{
    return Get16(f, at) | static_cast<uint32_t>(Get16(f, at + 2)) << 16;
}

// The file offset of an address of the image, through the section table.
uint32_t FileOffset(const std::vector<uint8_t> &f, uint32_t rva)
{
    uint32_t pe = PeHeader(f);
    uint32_t sections = pe + 24 + Get16(f, pe + 20);
    for (uint32_t i = 0; i < Get16(f, pe + 6); i++) {
        uint32_t s = sections + 40 * i, start = Get32(f, s + 12), size = Get32(f, s + 16);
        if (rva >= start && rva < start + size)
            return Get32(f, s + 20) + rva - start;
    }
    ADD_FAILURE() << "address " << rva << " is in no section";
    return 0;
}

// Gives the resources of one type another type number.
void RetypeResource(std::vector<uint8_t> &f, uint16_t from, uint16_t to)
{
    uint32_t pe = PeHeader(f);
    uint32_t root = FileOffset(f, Get32(f, pe + 24 + 96 + 8 * 2));
    int entries = Get16(f, root + 12) + Get16(f, root + 14);
    for (int i = 0; i < entries; i++) {
        uint32_t entry = root + 16 + 8 * static_cast<uint32_t>(i);
        if (Get32(f, entry) == from) {
            f[entry] = static_cast<uint8_t>(to);
            return;
        }
    }
    ADD_FAILURE() << "no resources of type " << from;
}

void SetImageBase(std::vector<uint8_t> &f, uint32_t base)
{
    for (int i = 0; i < 4; i++)
        f[PeHeader(f) + 24 + 28 + i] = static_cast<uint8_t>(base >> (8 * i));
}

// Gives the image another base as a linker would have: the header's base and
// every address that the base relocations name.
void Rebase(std::vector<uint8_t> &f, uint32_t base)
{
    uint32_t pe = PeHeader(f);
    uint32_t delta = base - Get32(f, pe + 24 + 28);
    uint32_t relocations = Get32(f, pe + 24 + 96 + 8 * IMAGE_DIRECTORY_ENTRY_BASERELOC),
             size = Get32(f, pe + 24 + 96 + 8 * IMAGE_DIRECTORY_ENTRY_BASERELOC + 4);
    uint32_t at = FileOffset(f, relocations);
    for (uint32_t block = 0; block + 8 <= size;) {
        uint32_t page = Get32(f, at + block), blockSize = Get32(f, at + block + 4);
        for (uint32_t entry = 8; entry + 2 <= blockSize; entry += 2) {
            uint16_t value = Get16(f, at + block + entry);
            if (value >> 12 != IMAGE_REL_BASED_HIGHLOW) // an absolute entry pads a block
                continue;
            uint32_t target = FileOffset(f, page + (value & 0xFFF));
            uint32_t moved = Get32(f, target) + delta;
            for (int i = 0; i < 4; i++)
                f[target + i] = static_cast<uint8_t>(moved >> (8 * i));
        }
        if (blockSize < 8)
            break;
        block += blockSize;
    }
    SetImageBase(f, base);
}

void Put32(std::vector<uint8_t> &f, uint32_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        f[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Put16(std::vector<uint8_t> &f, uint32_t at, uint16_t value)
{
    f[at] = static_cast<uint8_t>(value);
    f[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Appends a section of `size` bytes (readable data) at the end of the image
// and the file; returns its address in the image and the file offset of its
// bytes. The section table of the product has room for one more entry.
uint32_t AppendSection(std::vector<uint8_t> &f, uint32_t size, uint32_t *fileAt)
{
    uint32_t pe = PeHeader(f), optional = pe + 24;
    uint16_t count = Get16(f, pe + 6);
    uint32_t entry = optional + Get16(f, pe + 20) + 40 * count;
    uint32_t imageSize = Get32(f, optional + 56);
    uint32_t fileAlignment = Get32(f, optional + 36);
    uint32_t rva = (imageSize + 0xFFF) & ~0xFFFu;
    uint32_t rawSize = (size + fileAlignment - 1) & ~(fileAlignment - 1);
    *fileAt = (static_cast<uint32_t>(f.size()) + fileAlignment - 1) & ~(fileAlignment - 1);
    memcpy(&f[entry], ".grown\0\0", 8);
    Put32(f, entry + 8, size);
    Put32(f, entry + 12, rva);
    Put32(f, entry + 16, rawSize);
    Put32(f, entry + 20, *fileAt);
    Put32(f, entry + 36, 0x40000040); // initialized data, readable
    Put16(f, pe + 6, static_cast<uint16_t>(count + 1));
    Put32(f, optional + 56, rva + ((size + 0xFFF) & ~0xFFFu));
    f.resize(*fileAt + rawSize);
    return rva;
}

// Replaces the import table by one of `count` imports of `name` from
// KERNEL32.dll in a section of its own: 8 bytes each.
void GrowImports(std::vector<uint8_t> &f, uint32_t count, const std::string &name)
{
    uint32_t tables = 2 * 4 * (count + 1);
    uint32_t size = 56 + tables + 2 + static_cast<uint32_t>(name.size()) + 1;
    uint32_t fileAt, rva = AppendSection(f, size, &fileAt);
    uint32_t dllName = rva + 40, names = rva + 56, addresses = names + 4 * (count + 1);
    uint32_t hintName = names + tables;
    Put32(f, fileAt, names);          // the descriptor: names,
    Put32(f, fileAt + 12, dllName);   // DLL name,
    Put32(f, fileAt + 16, addresses); // addresses; then a null descriptor
    memcpy(&f[fileAt + 40], "KERNEL32.dll", 13);
    memcpy(&f[fileAt + 56 + tables + 2], name.c_str(), name.size() + 1);
    for (uint32_t i = 0; i < count; i++) {
        Put32(f, fileAt + 56 + 4 * i, hintName);
        Put32(f, fileAt + 56 + 4 * (count + 1) + 4 * i, hintName);
    }
    uint32_t directory = PeHeader(f) + 24 + 96 + 8 * 1;
    Put32(f, directory, rva);
    Put32(f, directory + 4, 40);
}

// Writes a copy of the product, spoilt by `spoil`, and returns its path.
std::string SpoiltCopy(void (*spoil)(std::vector<uint8_t> &file))
{
    std::vector<uint8_t> file = ReadAll(PRODUCT_PATH);
    if (file.size() < 0x400) {
        ADD_FAILURE() << PRODUCT_PATH << " is not there";
        return "";
    }
    spoil(file);
    std::string path = ScratchFolder() + "/Install.exe";
    FILE *out = fopen(path.c_str(), "wb");
    if (out == nullptr || fwrite(file.data(), 1, file.size(), out) != file.size())
        ADD_FAILURE() << "cannot write " << path;
    if (out != nullptr)
        fclose(out);
    return path;
}

struct Spoilt {
    const char *what;
    void (*spoil)(std::vector<uint8_t> &file);
    const char *refusal; // a regular expression
};

void PrintTo(const Spoilt &spoilt, std::ostream *out)
{
    *out << spoilt.what;
}

void Replace(std::vector<uint8_t> &file, const char *from, const char *to)
{
    size_t length = strlen(from);
    for (size_t i = 0; i + length <= file.size(); i++) {
        if (memcmp(&file[i], from, length) == 0) {
            memcpy(&file[i], to, length);
            return;
        }
    }
    ADD_FAILURE() << from << " is not in the file";
}

const Spoilt SpoiltPrograms[] = {
    {"no MZ header", [](std::vector<uint8_t> &f) { f[0] = 'X'; }, "no MZ header"},
    {"x86_64 machine",
     [](std::vector<uint8_t> &f) {
         f[PeHeader(f) + 4] = 0x64;
         f[PeHeader(f) + 5] = 0x86;
     },
     "a 64-bit program: only 32-bit x86 programs run here"},
    {"an ARM program",
     [](std::vector<uint8_t> &f) {
         f[PeHeader(f) + 4] = 0xc4;
         f[PeHeader(f) + 5] = 0x01;
     },
     "another processor \\(machine 0x01c4\\): only 32-bit x86 programs run here"},
    {"a Linux program",
     [](std::vector<uint8_t> &f) {
         const uint8_t elf[4] = {0x7F, 'E', 'L', 'F'};
         memcpy(&f[0], elf, sizeof elf);
     },
     "a Linux program, not a Windows one"},
    {"console subsystem", [](std::vector<uint8_t> &f) { f[PeHeader(f) + 24 + 68] = 3; },
     "subsystem 3, not the Windows GUI"},
    {"a DLL", [](std::vector<uint8_t> &f) { f[PeHeader(f) + 23] |= 0x20; },
     "not an executable program"},
    {"an import that the runner lacks",
     [](std::vector<uint8_t> &f) { Replace(f, "lstrlenA", "lstrlenQ"); },
     "imports 1 operation that the runner does not implement: KERNEL32.dll!lstrlenQ"},
    {"two imports that the runner lacks",
     [](std::vector<uint8_t> &f) {
         Replace(f, "SetFocus", "SetFocuz");
         Replace(f, "memmove", "memmovX");
     },
     "imports 2 operations .*msvcrt.dll!memmovX.*USER32.dll!SetFocuz|imports 2 operations "
     ".*USER32.dll!SetFocuz.*msvcrt.dll!memmovX"},
    {"a base that is taken, without relocations",
     [](std::vector<uint8_t> &f) {
         SetImageBase(f, Runner::RunnerBase);
         f[PeHeader(f) + 22] |= IMAGE_FILE_RELOCS_STRIPPED;
     },
     "the image cannot stay at 0x7ff00000 and has no relocations"},
    {"no manifest", [](std::vector<uint8_t> &f) { RetypeResource(f, 24, 23); },
     "no application manifest"},
    {"2000 sections", [](std::vector<uint8_t> &f) { Put16(f, PeHeader(f) + 6, 2000); },
     "the program has 2000 sections; the runner loads at most 96"},
    {"a 1 MiB import table", [](std::vector<uint8_t> &f) { GrowImports(f, 131072, "lstrlenA"); },
     "the import table names more than 4096 operations; the runner binds at most 4096"},
    {"a 420 KiB import table of operations that the runner lacks",
     [](std::vector<uint8_t> &f) { GrowImports(f, 53760, "Sleep"); },
     "the import table names more than 4096 operations"},
    {"an import name longer than any",
     [](std::vector<uint8_t> &f) { GrowImports(f, 1, std::string(300, 'A')); },
     "an import name of KERNEL32.dll lies outside the image or is longer than 255 bytes"},
};

// Damaged names quoted in a refusal: their control bytes are shown escaped,
// never written raw.
TEST(LoadRefusal, ShowsProgramBytesEscaped)
{
    std::string path =
        SpoiltCopy([](std::vector<uint8_t> &f) { Replace(f, "lstrlenA", "\x1b[2J\aenA"); });
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWin32Run({path}), testing::ExitedWithCode(Runner::LoadRefusedStatus),
                testing::AllOf(testing::HasSubstr("KERNEL32.dll!\\x1b[2J\\x07enA"),
                               testing::Not(testing::HasSubstr("\x1b")),
                               testing::Not(testing::HasSubstr("\a"))));
}

class LoadRefusal : public testing::TestWithParam<Spoilt>
{
};

TEST_P(LoadRefusal, NamesWhatIsWrong)
{
    const Spoilt &spoilt = GetParam();
    std::string path = SpoiltCopy(spoilt.spoil);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWin32Run({path}), testing::ExitedWithCode(Runner::LoadRefusedStatus),
                spoilt.refusal)
        << spoilt.what;
}

// A program file that is no regular file is refused at once, named, and
// never read or waited on: a named pipe that no one writes, a device that
// never ends, a folder.
TEST(LoadRefusal, TakesOnlyARegularFile)
{
    // The death test's child runs this again: its scratch folder has another name.
    std::string pipe = ScratchFolder() + "/Install.exe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char *refusal; // a regular expression
    } files[] = {{pipe, "/runner-tests-[^/]*/Install.exe is a named pipe"},
                 {"/dev/zero", "/dev/zero is a character device"},
                 {ScratchFolder(), "/runner-tests-[^/ ]* is a folder"}};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &file : files)
        EXPECT_EXIT(RunWin32Run({file.path}), testing::ExitedWithCode(Runner::LoadRefusedStatus),
                    std::string(file.refusal) + ": the runner runs only a regular file")
            << file.path;
}

// A signed program (Authenticode): the certificate table's entry gives a
// file offset, not an address in the image, and the signature lies after the
// last section. It loads and runs to its end like the product.
TEST(SignedProduct, Runs)
{
    std::string path = SpoiltCopy([](std::vector<uint8_t> &f) {
        f.resize((f.size() + 7) & ~size_t{7});
        uint32_t at = static_cast<uint32_t>(f.size()), size = 1024;
        f.resize(at + size, 0x5A);
        Put32(f, at, size);
        Put16(f, at + 4, 0x0200); // WIN_CERT_REVISION_2_0
        Put16(f, at + 6, 0x0002); // WIN_CERT_TYPE_PKCS_SIGNED_DATA
        uint32_t directory = PeHeader(f) + 24 + 96 + 8 * 4;
        Put32(f, directory, at);
        Put32(f, directory + 4, size);
    });
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithoutInput({path}), testing::ExitedWithCode(0), "");
}

// The product linked for a base that is taken (the runner's own region) is
// moved back by its relocations and runs to its end: here its kit lacks the
// main program, and the box is answered by the end of the input. Were the
// relocations not applied, its first absolute address would fault.
TEST(MovedProduct, RunsAtAnotherBase)
{
    std::string path = SpoiltCopy([](std::vector<uint8_t> &f) { Rebase(f, Runner::RunnerBase); });
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithoutInput({path}), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(SpoiltProducts, LoadRefusal, testing::ValuesIn(SpoiltPrograms),
                         [](const testing::TestParamInfo<Spoilt> &info) {
                             return NameOf(info.param.what);
                         });

// Broken i686 programs that load and then must be stopped with a clear report,
// and what the runner must not stop: a program that it calls back thousands
// of times ends by itself, with status 0, only when every call returned
// what it should.
struct ProgramRun {
    const char *what;
    std::vector<std::string> arguments; // the program first, after the runner's options
    int status;
    const char *report; // a regular expression
};

const ProgramRun ProgramRuns[] = {
    {"a dialog procedure declared __cdecl",
     {BROKEN_PROGRAMS "/CdeclDialog.exe"},
     Runner::RunFailedStatus,
     "the dialog procedure at 0x[0-9a-f]{8} \\(dialog \"SetupBox\"\\), called with WM_INITDIALOG "
     "\\(0x0110\\), returned with the stack pointer 16 bytes lower than __stdcall leaves it.*"
     "calling convention is wrong \\(it pops nothing: __cdecl\\?\\)"},
    {"a write to address 0",
     {BROKEN_PROGRAMS "/Faults.exe", "null-write"},
     Runner::RunFailedStatus,
     "emulated fault in the program's entry: .* at 0x[0-9a-f]{8} \\(instruction bytes "
     "([0-9a-f]{2} ){8}\\), write to unmapped memory at 0x00000000 \\(4 bytes\\); last import "
     "called: KERNEL32.dll!lstrlenA"},
    {"an endless loop, against the instruction limit",
     {"--max-instructions", "100000", BROKEN_PROGRAMS "/Faults.exe", "endless-loop"},
     Runner::RunFailedStatus,
     "the instruction limit of 100000 was reached at 0x[0-9a-f]{8} \\(last import called: "
     "KERNEL32.dll!lstrlenA\\)"},
    {"an endless loop, against the time limit",
     {"--max-seconds", "0.2", BROKEN_PROGRAMS "/Faults.exe", "endless-loop"},
     Runner::RunFailedStatus,
     "the time limit of 0.2 s of processor time was reached"},
    {"a misnamed dialog template, the call failing with 1814 as on Windows",
     {BROKEN_PROGRAMS "/MisnamedTemplate.exe"},
     1814 & 0xFF,
     "the program has no dialog template \"SetupBx\""},
    {"a template of the program's own, named in another letter case",
     {BROKEN_PROGRAMS "/OwnTemplate.exe"},
     0,
     "^$"},
    {"a write into the runner's region",
     {BROKEN_PROGRAMS "/Faults.exe", "runner-write"},
     Runner::RunFailedStatus,
     "emulated fault in the program's entry: .*UC_ERR_WRITE_PROT.*write to read-only memory at "
     "0x7ff[0-9a-f]{5} \\(1 bytes\\)"},
    {"memmove into the program's code",
     {BROKEN_PROGRAMS "/Faults.exe", "code-memmove"},
     Runner::RunFailedStatus,
     "access violation: memmove's target, 1 bytes at 0x004[0-9a-f]{5}, would write to "
     "0x004[0-9a-f]{5}, memory that the program may not write \\(last import called: "
     "msvcrt.dll!memmove\\)"},
    {"memmove into the program's headers",
     {BROKEN_PROGRAMS "/Faults.exe", "header-memmove"},
     Runner::RunFailedStatus,
     "access violation: memmove's target, 2 bytes at 0x00400000, would write to 0x00400000, "
     "memory that the program may not write \\(last import called: msvcrt.dll!memmove\\)"},
    {"an invalid opcode",
     {BROKEN_PROGRAMS "/Faults.exe", "invalid-opcode"},
     Runner::RunFailedStatus,
     "emulated fault in the program's entry: Invalid instruction \\(UC_ERR_INSN_INVALID\\) at "
     "0x[0-9a-f]{8} \\(instruction bytes 0f 0b "},
    {"a division by zero",
     {BROKEN_PROGRAMS "/Faults.exe", "divide-by-zero"},
     Runner::RunFailedStatus,
     "the program's instruction at 0x[0-9a-f]{8} \\(instruction bytes f7 .*\\) raised "
     "exception 0 \\(divide error\\)"},
    {"a read through FS, which holds no segment",
     {BROKEN_PROGRAMS "/Faults.exe", "thread-block"},
     Runner::RunFailedStatus,
     "emulated fault in the program's entry: .* \\(instruction bytes 64 a1 18 00 00 00 .*\\), "
     "read of unmapped memory at 0x00000018 \\(4 bytes\\)"},
    {"a far jump to the kernel's code segment",
     {BROKEN_PROGRAMS "/Faults.exe", "kernel-jump"},
     Runner::RunFailedStatus,
     "the program's instruction at 0x[0-9a-f]{8} \\(instruction bytes ea 00 00 00 00 08 00 "
     ".*\\) raised exception 13 \\(general protection fault\\)"},
    {"_vsnprintf with hundreds of widths of a billion",
     {"--max-seconds", "5", BROKEN_PROGRAMS "/Faults.exe", "wide-format"},
     Runner::RunFailedStatus,
     "_vsnprintf: the text is longer than the runner's 65535 bytes"},
    {"3000 dialogs, each procedure called back and returned from, past several time checks",
     {BROKEN_PROGRAMS "/ManyBoxes.exe", "3000", "dialogs"},
     0,
     "^$"},
    {"GetWindowRect writing past the end of the address space",
     {BROKEN_PROGRAMS "/Faults.exe", "rect-at-top"},
     Runner::RunFailedStatus,
     "access violation: GetWindowRect's rectangle, 16 bytes at 0xfffffff8, passes the end of "
     "the 4 GiB address space \\(last import called: USER32.dll!GetWindowRect\\)"},
    {"memmove writing past the end of the address space",
     {BROKEN_PROGRAMS "/Faults.exe", "memmove-at-top"},
     Runner::RunFailedStatus,
     "access violation: memmove's target, 8192 bytes at 0xfffff000, passes the end of the 4 GiB "
     "address space \\(last import called: msvcrt.dll!memmove\\)"},
    {"_vsnprintf writing past the end of the address space",
     {BROKEN_PROGRAMS "/Faults.exe", "format-at-top"},
     Runner::RunFailedStatus,
     "access violation: _vsnprintf's buffer, 28 bytes at 0xfffffff0, passes the end of the 4 GiB "
     "address space \\(last import called: msvcrt.dll!_vsnprintf\\)"},
    {"an interface pointer written past the end of the address space",
     {BROKEN_PROGRAMS "/Components.exe", "pointer-at-top"},
     Runner::RunFailedStatus,
     "access violation: an interface pointer, 4 bytes at 0xfffffffe, passes the end of the 4 GiB "
     "address space \\(last import called: ole32.dll!CoCreateInstance\\)"},
    {"a misaligned SSE operand",
     {BROKEN_PROGRAMS "/Faults.exe", "misaligned-movaps"},
     Runner::RunFailedStatus,
     "the program's instruction at 0x[0-9a-f]{8} \\(instruction bytes 0f 28 00 .*\\) raised "
     "exception 13 \\(general protection fault\\): movaps with its 16-byte memory operand at "
     "0x[0-9a-f]{7}1, which is not 16-byte aligned; last import called: KERNEL32.dll!lstrlenA"},
    {"an AVX instruction",
     {BROKEN_PROGRAMS "/Faults.exe", "vzeroupper"},
     Runner::RunFailedStatus,
     "the program's instruction at 0x[0-9a-f]{8} \\(instruction bytes c5 f8 77 .*\\) raised "
     "exception 6 \\(invalid opcode\\): an AVX instruction \\(VEX prefix\\), which the "
     "emulated processor does not offer"},
    {"a dialog procedure that sends itself messages without end",
     {BROKEN_PROGRAMS "/Faults.exe", "message-recursion"},
     Runner::RunFailedStatus,
     "the dialog procedure at 0x[0-9a-f]{8} \\(dialog \"SetupBox\"\\), called with a message "
     "\\(0x0400\\), would be the runner's call into the program 33 deep: dialog procedures and "
     "window messages nest deeper than the runner's bound of 32"},
    {"a link method called with the IPersistFile object",
     {BROKEN_PROGRAMS "/Components.exe", "link-method-on-file"},
     Runner::RunFailedStatus,
     "IShellLinkA::SetPath was called on 0x7ff[0-9a-f]{5}, which is an IPersistFile object: "
     "IPersistFile has no such method"},
    {"IPersist's method called with the link object",
     {BROKEN_PROGRAMS "/Components.exe", "class-id-on-link"},
     Runner::RunFailedStatus,
     "IPersist::GetClassID was called on 0x7ff[0-9a-f]{5}, which is an IShellLinkA object: "
     "IShellLinkA has no such method"},
    {"IPersistFile's method called with the link object",
     {BROKEN_PROGRAMS "/Components.exe", "save-on-link"},
     Runner::RunFailedStatus,
     "IPersistFile::Save was called on 0x7ff[0-9a-f]{5}, which is an IShellLinkA object: "
     "IShellLinkA has no such method"},
    {"a slot past IPersistFile's table",
     {BROKEN_PROGRAMS "/Components.exe", "slot-past-table"},
     Runner::RunFailedStatus,
     "the program called through slot 20 of IPersistFile's method table, which IPersistFile does "
     "not have \\(its methods are slots 0 to 8\\)"},
    {"both interfaces of the link used as they are meant to be",
     {BROKEN_PROGRAMS "/Components.exe", "well-used"},
     0,
     "^$"},
    {"an import that the runner lacks",
     {BROKEN_PROGRAMS "/SleepImport.exe"},
     Runner::LoadRefusedStatus,
     "SleepImport.exe: the program imports 1 operation that the runner does not implement: "
     "KERNEL32.dll!Sleep"},
};

void PrintTo(const ProgramRun &run, std::ostream *out)
{
    *out << run.what;
}

class TestProgram : public testing::TestWithParam<ProgramRun>
{
};

TEST_P(TestProgram, EndsWithItsReport)
{
    const ProgramRun &run = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWin32Run(run.arguments), testing::ExitedWithCode(run.status), run.report)
        << run.what;
}

INSTANTIATE_TEST_SUITE_P(I686Programs, TestProgram, testing::ValuesIn(ProgramRuns),
                         [](const testing::TestParamInfo<ProgramRun> &info) {
                             return NameOf(info.param.what);
                         });

// Program bytes that the runner's own messages quote (a format, a template
// name) reach standard error escaped: no ESC or BEL written raw.
TEST(TestProgram, ShowsProgramBytesEscaped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWin32Run({BROKEN_PROGRAMS "/Faults.exe", "control-format"}),
                testing::ExitedWithCode(Runner::RunFailedStatus),
                testing::AllOf(testing::HasSubstr("the conversion \"%q\" of the format "
                                                  "\"\\x1b]0;title\\x07\\x1b[2J%q\""),
                               testing::Not(testing::HasSubstr("\x1b")),
                               testing::Not(testing::HasSubstr("\a"))));
    EXPECT_EXIT(RunWithoutInput({BROKEN_PROGRAMS "/Faults.exe", "control-template"}),
                testing::ExitedWithCode(1814 & 0xFF),
                testing::AllOf(
                    testing::HasSubstr("the program has no dialog template \"\\x1b[2J\\x07Box\""),
                    testing::Not(testing::HasSubstr("\x1b")),
                    testing::Not(testing::HasSubstr("\a"))));
}

// The relay trace of a program that calls an import without end: each line
// with the program's text cut and its control bytes escaped, the file
// bounded at 16 MiB and the one line that crosses the bound, then a last line
// that says so.
TEST(RelayTrace, IsBoundedAndEscaped)
{
    std::string relay = ScratchFolder() + "/run.relay";
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("WIN32RUN_RELAY", relay.c_str(), 1);
        if (freopen("/dev/null", "w", stderr) == nullptr)
            _exit(99);
        RunWin32Run({"--max-instructions", "400000", BROKEN_PROGRAMS "/Faults.exe", "call-flood"});
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), Runner::RunFailedStatus); // the instruction limit
    std::vector<uint8_t> bytes = ReadAll(relay.c_str());
    std::string text(bytes.begin(), bytes.end());
    const size_t bound = 16u << 20;
    EXPECT_GT(text.size(), bound);
    EXPECT_LT(text.size(), bound + 4096);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\a'), std::string::npos);
    std::string call = "KERNEL32.dll!lstrlenA(text=\"\\x1b[2J\\x07" + std::string(251, 'x') +
                       "\"...) = 299 (last error 0)\n";
    EXPECT_NE(text.find(call), std::string::npos);
    size_t last = text.rfind('\n', text.size() - 2) + 1;
    EXPECT_THAT(
        text.substr(last),
        testing::MatchesRegex("relay trace ends: [0-9]+ bytes written, the bound of 16 MiB\n"));
    // Nothing after the bound but that line: the last call line before it is whole.
    EXPECT_EQ(text.substr(last - call.size(), call.size()), call);
}

// A relay file that cannot be opened at once (a named pipe that no one
// reads, a folder) is reported, and the run goes on untraced.
TEST(RelayTrace, NeverWaitsForItsFile)
{
    std::string pipe = ScratchFolder() + "/relay";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    GTEST_FLAG_SET(death_test_style, "fast"); // the pipe is this process's
    for (const std::string &relay : {pipe, ScratchFolder()})
        EXPECT_EXIT(
            {
                setenv("WIN32RUN_RELAY", relay.c_str(), 1);
                RunWin32Run({BROKEN_PROGRAMS "/OwnTemplate.exe"});
            },
            testing::ExitedWithCode(0), "^WIN32RUN_RELAY: cannot write " + relay + "\n$")
            << relay;
}

// Privileged and system instructions, which a program in user mode may not
// execute: each ends the run with its name.
struct Instruction {
    const char *word;   // Privileged.exe's argument
    const char *report; // a regular expression
};

const char *const NotInUserMode =
    " at 0x[0-9a-f]{8}.*, which is not allowed in user mode: general protection fault "
    "\\(exception 13\\)";
const char *const SystemCall = " at 0x[0-9a-f]{8}.*: a Windows program calls the system only "
                               "through its DLLs";

const Instruction PrivilegedInstructions[] = {
    {"dr7", "mov to DR7"},
    {"cr0", "mov to CR0"},
    {"cr3", "mov to CR3"},
    {"cr4", "mov to CR4"},
    {"cli", "cli"},
    {"in", "in \\(port 0x0060\\)"},
    {"out", "out \\(port 0x0080\\)"},
    {"lgdt", "lgdt"},
    {"wrmsr", "wrmsr"},
    {"rdmsr", "rdmsr"},
    {"invd", "invd"},
    {"invlpg", "invlpg"},
    {"wbinvd", "wbinvd"},
    {"clts", "clts"},
    {"hlt", "hlt"},
    {"sysenter", nullptr},
    {"syscall", nullptr},
    {"int2e", nullptr},
};

void PrintTo(const Instruction &instruction, std::ostream *out)
{
    *out << instruction.word;
}

class UserMode : public testing::TestWithParam<Instruction>
{
};

TEST_P(UserMode, PrivilegedInstructionEndsTheRun)
{
    const Instruction &instruction = GetParam();
    std::string report;
    if (instruction.report != nullptr)
        report = std::string("the program executed ") + instruction.report + NotInUserMode;
    else if (strcmp(instruction.word, "int2e") == 0)
        report = "the program raised interrupt 0x2e with int 0x2e" + std::string(SystemCall);
    else
        report = std::string("the program executed ") + instruction.word + SystemCall;
    report += ".*; last import called: KERNEL32.dll!lstrlenA";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWin32Run({BROKEN_PROGRAMS "/Privileged.exe", instruction.word}),
                testing::ExitedWithCode(Runner::RunFailedStatus), report);
}

INSTANTIATE_TEST_SUITE_P(I686Programs, UserMode, testing::ValuesIn(PrivilegedInstructions),
                         [](const testing::TestParamInfo<Instruction> &info) {
                             return std::string(info.param.word);
                         });

} // namespace
