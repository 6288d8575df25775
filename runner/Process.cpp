// The process of a Windows program in the runner: the options, the program
// loaded, its stack, its dialog templates given to the window manager, and
// its start.
#include "runner/Process.h"

#include "platform/host/HostEmbedding.h"
#include "runner/Emulator.h"
#include "runner/Imports.h"
#include "runner/PeImage.h"
#include "runner/ProgramCalls.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace
{

using namespace Runner;

// Generous for the installer, which runs some hundred thousand instructions.
const uint64_t DefaultInstructionLimit = 200000000;
const double DefaultSecondLimit = 60;
const uint32_t LargestStack = 16u << 20;
const uint32_t DefaultStack = 1u << 20;
const uint32_t StackGap = 0x10000;

bool ShowStatistics = false;
timespec Started;

void Usage()
{
    fputs("usage: Win32Run [--max-instructions N] [--max-seconds S] [--statistics] "
          "PROGRAM.EXE [ARGUMENTS]\n",
          stderr);
    exit(LoadRefusedStatus);
}

void ReportStatistics()
{
    if (!ShowStatistics)
        return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double seconds = static_cast<double>(now.tv_sec - Started.tv_sec) +
                     static_cast<double>(now.tv_nsec - Started.tv_nsec) / 1e9;
    fprintf(stderr, "Win32Run: %llu instructions emulated in %.3f s\n",
            static_cast<unsigned long long>(InstructionsEmulated()), seconds);
}

bool FindDialogInProgram(LPCSTR name, const BYTE **data, size_t *dataSize, char *storedName,
                         size_t storedNameRoom)
{
    if (FindImageResource(HostUi::DialogResourceType, name, data, dataSize, storedName,
                          storedNameRoom))
        return true;
    // Windows fails the call too; a misnamed template is worth a word all the same.
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    if (value < 0x10000) {
        fprintf(stderr, "Win32Run: the program has no dialog template #%u\n",
                static_cast<unsigned>(value));
    } else {
        fputs("Win32Run: the program has no dialog template \"", stderr);
        WriteShown(name, stderr);
        fputs("\"\n", stderr);
    }
    return false;
}

// The stack below the image, as Windows places it, or above it when there is
// no room below.
Address MapStack(const LoadedImage &image)
{
    uint32_t size = image.stackReserve == 0 ? DefaultStack : image.stackReserve;
    if (size > LargestStack)
        size = LargestStack;
    size = (size + 0xFFF) & ~0xFFFu;
    if (image.base >= size + 2 * StackGap && MapMemory(image.base - StackGap - size, size))
        return image.base - StackGap;
    Address above = (image.base + image.size + StackGap + 0xFFFF) & ~0xFFFFu;
    if (above < RunnerBase && RunnerBase - above >= size + StackGap && MapMemory(above, size))
        return above + size;
    FailRun("no room for the program's stack of %u bytes", size);
}

} // namespace

int Runner::RunProgram(int argc, char **argv)
{
    clock_gettime(CLOCK_MONOTONIC, &Started);
    RunLimits limits = {DefaultInstructionLimit, DefaultSecondLimit};
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        char *end = nullptr;
        if (strcmp(argv[i], "--statistics") == 0) {
            ShowStatistics = true;
        } else if (strcmp(argv[i], "--max-instructions") == 0 && i + 1 < argc) {
            limits.instructions = strtoull(argv[++i], &end, 10);
            if (*end != '\0' || limits.instructions == 0)
                Usage();
        } else if (strcmp(argv[i], "--max-seconds") == 0 && i + 1 < argc) {
            limits.seconds = strtod(argv[++i], &end);
            if (*end != '\0' || !(limits.seconds > 0))
                Usage();
        } else {
            Usage();
        }
    }
    if (i >= argc)
        Usage();
    const char *program = argv[i];

    // The program's own name is its file's Windows name, through the drives.
    char path[4096];
    snprintf(path, sizeof path, "%s%s", strchr(program, '/') ? "" : "./", program);
    RememberProgramPath(path);

    char arguments[4096] = "";
    size_t used = 0;
    for (int a = i + 1; a < argc && used < sizeof arguments; a++)
        used += static_cast<size_t>(
            snprintf(arguments + used, sizeof arguments - used, "%s%s", used ? " " : "", argv[a]));

    char error[1024];
    LoadedImage image;
    if (!StartEmulator(limits, error, sizeof error) ||
        !LoadImage(program, &image, error, sizeof error)) {
        fputs("Win32Run: ", stderr);
        WriteShown(program, stderr);
        fputs(": ", stderr);
        WriteShown(error, stderr);
        fputc('\n', stderr);
        return LoadRefusedStatus;
    }
    atexit(ReportStatistics);
    SetProgramCode(image.codeBegin, image.codeEnd);
    SetProcess(image.base, arguments);
    HostUi::SetDialogTemplateFinder(FindDialogInProgram);
    WatchImports();
    Address stackTop = MapStack(image);
    EnterUserMode();
    return StartProcess(image.entry, stackTop);
}
