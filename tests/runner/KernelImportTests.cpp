// KERNEL32's operations as the runner gives them to the program: the path
// read from emulated memory, the host platform's operation, its result as the
// program's, a text written back into the program's buffer within its room;
// an argument that is not the program's memory, or that the runner does not
// carry, stops the run, naming the argument. Each case runs in a child
// process with an emulator of its own and reports on standard error.
#include "runner/Emulator.h"
#include "runner/Imports.h"

#include "platform/WinApiExtras.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

using Runner::Address;

// An address that no program or runner memory ever takes.
const Address Unmapped = 0x00001000;

Address Place(const void *data, uint32_t size)
{
    Address address = Runner::RunnerMemory(size, "a test's data");
    Runner::WriteRunnerMemory(address, data, size, "a test's data");
    return address;
}

Address PlaceText(const std::string &text)
{
    return Place(text.c_str(), static_cast<uint32_t>(text.size()) + 1);
}

// Starts the emulator in a prefix of its own, in a fresh scratch folder.
std::string StartInScratch()
{
    char error[256];
    if (!Runner::StartEmulator({1000000, 10}, error, sizeof error)) {
        fprintf(stderr, "%s\n", error);
        exit(90);
    }
    char folder[] = "/tmp/runner-imports-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        exit(91);
    setenv("ZARQUEL_PREFIX", (std::string(folder) + "/prefix").c_str(), 1);
    return folder;
}

// Calls the runner's KERNEL32 operation `name` with the program's arguments.
uint32_t CallKernel32(const char *name, std::vector<uint32_t> arguments)
{
    const char *dll;
    Runner::Convention convention;
    const Runner::ImportDefinition *import =
        Runner::FindImport("KERNEL32.dll", name, &dll, &convention);
    if (import == nullptr || convention != Runner::StandardCall ||
        import->argumentCount != static_cast<int>(arguments.size())) {
        fprintf(stderr, "KERNEL32.dll!%s is not offered as the program calls it\n", name);
        exit(92);
    }
    arguments.insert(arguments.begin(), 0); // the return address
    Address stack = Place(arguments.data(), static_cast<uint32_t>(4 * arguments.size()));
    return import->handler(Runner::Arguments(stack, *import));
}

// The Windows path through drive Z: (the host's root) of a host path.
std::string OnDriveZ(std::string hostPath)
{
    for (char &c : hostPath)
        if (c == '/')
            c = '\\';
    return "Z:" + hostPath;
}

TEST(FileAttributeImports, ReachTheHostsOperations)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string scratch = StartInScratch();
            std::string file = scratch + "/Zarquel.TXT";
            FILE *out = fopen(file.c_str(), "wb");
            if (out == nullptr || fclose(out) != 0 || chmod(file.c_str(), 0444) != 0)
                exit(93);
            // Named in another letter case, as the installer may.
            Address path = PlaceText(OnDriveZ(scratch + "/ZARQUEL.txt"));
            uint32_t before = CallKernel32("GetFileAttributesA", {path});
            uint32_t set = CallKernel32("SetFileAttributesA", {path, before & ~1u});
            uint32_t after = CallKernel32("GetFileAttributesA", {path});
            SetLastError(0);
            uint32_t missing =
                CallKernel32("GetFileAttributesA", {PlaceText(OnDriveZ(scratch + "/No.TXT"))});
            uint32_t missingError = GetLastError();
            uint32_t unset = CallKernel32("SetFileAttributesA",
                                          {PlaceText(OnDriveZ(scratch + "/No.TXT")), 0x80});
            fprintf(stderr, "before 0x%x, set %u, after 0x%x; missing 0x%x (%u), set %u\n", before,
                    set, after, missing, missingError, unset);
            exit(0);
        },
        testing::ExitedWithCode(0),
        "before 0x21, set 1, after 0x20; missing 0xffffffff \\(2\\), set 0");
}

// A program buffer of a page, which the program may write.
const Address ProgramBuffer = 0x00500000;

TEST(TextOutImports, TheProgramGetsTheTerminatedTextThatTheHostWroteWithinItsRoom)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartInScratch();
            if (!Runner::MapMemory(ProgramBuffer, 0x1000))
                exit(94);
            char folder[MAX_PATH];
            UINT length = GetWindowsDirectoryA(folder, sizeof folder);
            const std::string untouched(64, '#');
            auto read = [&]() {
                std::string bytes(untouched.size(), '\0');
                Runner::ReadMemory(ProgramBuffer, &bytes[0], static_cast<uint32_t>(bytes.size()),
                                   "the test's buffer");
                return bytes;
            };
            const std::string written = std::string(folder) + '\0' + untouched.substr(length + 1);
            // No room for the terminator: the host writes nothing, and neither does the runner.
            Runner::WriteMemory(ProgramBuffer, untouched.data(), 64, "the test's buffer");
            uint32_t cut = CallKernel32("GetWindowsDirectoryA", {ProgramBuffer, length});
            bool cutUntouched = read() == untouched;
            uint32_t fits = CallKernel32("GetWindowsDirectoryA", {ProgramBuffer, length + 1});
            bool fitsWritten = read() == written;
            // A room beyond the runner's own: the text and its terminator, no more.
            Runner::WriteMemory(ProgramBuffer, untouched.data(), 64, "the test's buffer");
            uint32_t large = CallKernel32("GetWindowsDirectoryA", {ProgramBuffer, 0x7FFFFFFF});
            bool largeWritten = read() == written;
            fprintf(stderr, "cut %d %d, fits %d %d, large %d %d\n", cut == length + 1, cutUntouched,
                    fits == length, fitsWritten, large == length, largeWritten);
            exit(0);
        },
        testing::ExitedWithCode(0), "cut 1 1, fits 1 1, large 1 1");
}

// Stands for a path in the runner's memory in a case's arguments.
const uint32_t SomePath = 0xFFFFFFFF;

struct BadArgument {
    const char *import;
    std::vector<uint32_t> arguments;
    const char *report; // a regular expression
};

const BadArgument BadArguments[] = {
    {"GetFileAttributesA",
     {Unmapped},
     "GetFileAttributesA's path: [0-9]+ bytes at 0x00001000 are not the program's memory"},
    {"SetFileAttributesA",
     {Unmapped, 0x80},
     "SetFileAttributesA's path: [0-9]+ bytes at 0x00001000 are not the program's memory"},
    {"CopyFileA",
     {SomePath, Unmapped, 0},
     "CopyFileA's target: [0-9]+ bytes at 0x00001000 are not the program's memory"},
    // A null buffer with room: the runner writes where the program said, as Windows would.
    {"GetWindowsDirectoryA",
     {0, 260},
     "GetWindowsDirectoryA's buffer: [0-9]+ bytes at 0x00000000 are not the program's memory"},
    {"CreateDirectoryA",
     {SomePath, 0x00400000},
     "CreateDirectoryA with security attributes is not implemented by the runner"},
};

void PrintTo(const BadArgument &bad, std::ostream *out)
{
    *out << bad.import;
}

class KernelArgument : public testing::TestWithParam<BadArgument>
{
};

TEST_P(KernelArgument, ThatTheRunnerCannotTakeStopsTheRunNamed)
{
    const BadArgument &bad = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string scratch = StartInScratch();
            std::vector<uint32_t> arguments = bad.arguments;
            for (uint32_t &argument : arguments)
                if (argument == SomePath)
                    argument = PlaceText(OnDriveZ(scratch + "/Zarquel"));
            CallKernel32(bad.import, arguments);
            exit(0);
        },
        testing::ExitedWithCode(Runner::RunFailedStatus), bad.report);
}

INSTANTIATE_TEST_SUITE_P(Imports, KernelArgument, testing::ValuesIn(BadArguments),
                         [](const testing::TestParamInfo<BadArgument> &info) {
                             return std::string(info.param.import);
                         });

} // namespace
