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

// Every option, the environment the run reads and the statuses, as --help
// prints them (with the limits' defaults).
const char HelpText[] =
    "Usage: Win32Run [OPTION]... PROGRAM.EXE [ARGUMENT]...\n"
    "Runs a 32-bit Windows program (i686, such as the Zarquel installer\n"
    "build/win32/Install.exe) on Linux: its code in a CPU emulator, every Windows\n"
    "operation it imports the host platform's, as build/host/Install.EXE uses them.\n"
    "ARGUMENTS are its command line, joined by blanks.\n"
    "\n"
    "Options:\n"
    "  --max-instructions N  end the run (status 3) after N emulated instructions\n"
    "                        (default %llu)\n"
    "  --max-seconds S       end the run (status 3) after S seconds of processor time\n"
    "                        (default %g)\n"
    "  --statistics          print the count of emulated instructions and the time\n"
    "                        taken on standard error when the run ends\n"
    "  -h, --help            print this help and exit\n"
    "  -V, --version         print the commit Win32Run was built from and exit\n"
    "  --                    end of the options: the next argument is the program\n"
    "\n"
    "Environment:\n"
    "  ZARQUEL_PREFIX=FOLDER     the prefix, the folder that plays the Windows\n"
    "                            machine (drive C:, the Start Menu); default ~/.zarquel\n"
    "  ZARQUEL_NO_HOST_DRIVE=1   a prefix made now gets no drive Z: (the host's /)\n"
    "  ZARQUEL_TRACE=FILE        write the program's window events to FILE\n"
    "  WIN32RUN_RELAY=FILE       write a trace of the program's calls to FILE\n"
    "\n"
    "Exit status: the program's own; 2 when the command line is wrong or the\n"
    "program is not started (not a program that runs here, or no prefix);\n"
    "3 when the run fails (a fault, a limit).\n";

const int UsageStatus = 2;

// A wrong command line: "Win32Run: OPTION [VALUE]: PROBLEM" and where help
// is, on standard error.
int Usage(const char *option, const char *value, const char *problem)
{
    fputs("Win32Run: ", stderr);
    if (option != nullptr) {
        WriteShown(option, stderr);
        if (value != nullptr) {
            fputc(' ', stderr);
            WriteShown(value, stderr);
        }
        fputs(": ", stderr);
    }
    fputs(problem, stderr);
    fputs("\nTry 'Win32Run --help' for more information.\n", stderr);
    return UsageStatus;
}

// The value of the option argv[*i] named `name`: either "--name=VALUE" or
// "--name VALUE"; null when it is not that option. Sets *missing when the
// option is there without its value.
const char *OptionValue(int argc, char **argv, int *i, const char *name, bool *missing)
{
    const char *argument = argv[*i];
    size_t length = strlen(name);
    if (strncmp(argument, name, length) != 0)
        return nullptr;
    if (argument[length] == '=')
        return argument + length + 1;
    if (argument[length] != '\0')
        return nullptr;
    if (*i + 1 >= argc) {
        *missing = true;
        return nullptr;
    }
    return argv[++*i];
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
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; i++) {
        const char *argument = argv[i];
        if (strcmp(argument, "--") == 0) {
            i++;
            break;
        }
        if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) {
            printf(HelpText, static_cast<unsigned long long>(DefaultInstructionLimit),
                   DefaultSecondLimit);
            return fflush(stdout) == 0 ? 0 : 1;
        }
        if (strcmp(argument, "--version") == 0 || strcmp(argument, "-V") == 0) {
            printf("Win32Run %s\n", BuiltFromCommit);
            return fflush(stdout) == 0 ? 0 : 1;
        }
        if (strcmp(argument, "--statistics") == 0) {
            ShowStatistics = true;
            continue;
        }
        bool missing = false;
        char *end = nullptr;
        if (const char *value = OptionValue(argc, argv, &i, "--max-instructions", &missing)) {
            limits.instructions = strtoull(value, &end, 10);
            if (*value < '0' || *value > '9' || *end != '\0' || limits.instructions == 0)
                return Usage("--max-instructions", value, "not a whole number above 0");
        } else if (const char *value = OptionValue(argc, argv, &i, "--max-seconds", &missing)) {
            limits.seconds = strtod(value, &end);
            if (end == value || *end != '\0' || !(limits.seconds > 0) || !(limits.seconds < 1e9))
                return Usage("--max-seconds", value, "not a number of seconds above 0");
        } else if (missing) {
            return Usage(argument, nullptr, "needs a value");
        } else {
            return Usage(argument, nullptr, "unknown option");
        }
    }
    if (i >= argc)
        return Usage(nullptr, nullptr, "no program named to run");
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
    // The program loads without the prefix; it starts only with one.
    if (!PrefixReady())
        return LoadRefusedStatus;
    atexit(ReportStatistics);
    SetProgramCode(image.codeBegin, image.codeEnd);
    SetProcess(image.base, arguments);
    HostUi::SetDialogTemplateFinder(FindDialogInProgram);
    WatchImports();
    Address stackTop = MapStack(image);
    EnterUserMode();
    return StartProcess(image.entry, stackTop);
}
