// KERNEL32.dll: files and their attributes, folders, the module, the last
// error and the code page, each by the host platform's own operation.
#include "runner/ImportSignature.h"
#include "runner/Imports.h"
#include "runner/ProgramText.h"

#include <stdio.h>
#include <string.h>

namespace Runner
{

namespace
{

Address ImageBase = 0;
Address CommandLine = 0;
char CommandArguments[ProgramTextRoom];

// Host buffers for the texts that an operation hands back, bounded by the
// runner's room whatever room the program offers: the host's texts are shorter.
char TextOut[ProgramTextRoom];
WCHAR WideOut[ProgramTextRoom];

uint32_t Room(uint32_t programRoom)
{
    return programRoom < ProgramTextRoom ? programRoom : static_cast<uint32_t>(ProgramTextRoom);
}

// The operations that differ from the host's, by their Windows names.
namespace Kernel32
{

uint32_t GetCommandLineA(const Arguments &)
{
    if (CommandLine == 0) {
        char name[MAX_PATH];
        DWORD length = ::GetModuleFileNameA(nullptr, name, sizeof name);
        if (length == 0 || length >= sizeof name)
            name[0] = '\0';
        char line[ProgramTextRoom];
        int size = snprintf(line, sizeof line, "\"%s\"%s%s", name, CommandArguments[0] ? " " : "",
                            CommandArguments);
        uint32_t bytes = static_cast<uint32_t>(size) + 1 > sizeof line
                             ? sizeof line
                             : static_cast<uint32_t>(size) + 1;
        CommandLine = RunnerMemory(bytes, "the command line");
        line[bytes - 1] = '\0';
        WriteRunnerMemory(CommandLine, line, bytes, "the command line");
    }
    return CommandLine;
}

uint32_t GetModuleFileNameA(const Arguments &a)
{
    if (a[0] != 0 && a[0] != ImageBase) {
        SetLastError(ERROR_MOD_NOT_FOUND); // the program's own module is the only one
        return 0;
    }
    uint32_t room = Room(a[2]);
    DWORD length = ::GetModuleFileNameA(nullptr, TextOut, room);
    // The name and its terminator, or the name cut to the room with one.
    if (room > 0 && length > 0)
        CopyToProgram(a[1], TextOut, length + 1, room, "GetModuleFileNameA's buffer");
    return length;
}

uint32_t GetModuleHandleA(const Arguments &a)
{
    if (a[0] == 0)
        return ImageBase;
    ProgramText name(a[0], "GetModuleHandleA's module name");
    // The host finds no named module: null, with its last error.
    return ::GetModuleHandleA(name.get()) == nullptr ? 0 : ImageBase;
}

uint32_t MultiByteToWideChar(const Arguments &a)
{
    int count = static_cast<int>(a[3]);
    char bytes[ProgramTextRoom];
    const char *text = nullptr;
    if (a[2] != 0) {
        if (count < 0) {
            ReadText(a[2], bytes, sizeof bytes, "MultiByteToWideChar's text");
        } else {
            if (count > ProgramTextRoom)
                FailRun("MultiByteToWideChar: a text of %d bytes is more than the runner takes",
                        count);
            ReadMemory(a[2], bytes, static_cast<uint32_t>(count), "MultiByteToWideChar's text");
        }
        text = bytes;
    }
    // The host writes no more than the runner's room; the program's may be larger.
    int room = static_cast<int>(a[5]);
    int hostRoom = room > ProgramTextRoom ? ProgramTextRoom : room;
    int units =
        ::MultiByteToWideChar(a[0], a[1], text, count, hostRoom > 0 ? WideOut : nullptr, hostRoom);
    if (hostRoom > 0 && units > 0)
        CopyToProgram(a[4], WideOut, 2u * static_cast<uint32_t>(units),
                      2u * static_cast<uint32_t>(hostRoom), "MultiByteToWideChar's buffer");
    return static_cast<uint32_t>(units);
}

} // namespace Kernel32

constexpr ImportDefinition Imports[] = {
    PassedThrough<::CopyFileA>("CopyFileA", "source", "target", "failIfExists"),
    PassedThrough<::CreateDirectoryA>("CreateDirectoryA", "path", "security attributes"),
    Handled<LPSTR()>("GetCommandLineA", Kernel32::GetCommandLineA),
    PassedThrough<::GetFileAttributesA>("GetFileAttributesA", "path"),
    PassedThrough<::GetLastError>("GetLastError"),
    Handled<decltype(::GetModuleFileNameA)>("GetModuleFileNameA", Kernel32::GetModuleFileNameA,
                                            "module", "buffer", "size"),
    Handled<decltype(::GetModuleHandleA)>("GetModuleHandleA", Kernel32::GetModuleHandleA,
                                          "module name"),
    PassedThrough<::GetWindowsDirectoryA>("GetWindowsDirectoryA", "buffer", "size"),
    PassedThrough<::IsDBCSLeadByte>("IsDBCSLeadByte", "byte"),
    Handled<decltype(::MultiByteToWideChar)>("MultiByteToWideChar", Kernel32::MultiByteToWideChar,
                                             "code page", "flags", "text", "count", "buffer",
                                             "room"),
    PassedThrough<::SetFileAttributesA>("SetFileAttributesA", "path", "attributes"),
    PassedThrough<::SetLastError>("SetLastError", "code"),
    PassedThrough<::lstrlenA>("lstrlenA", "text"),
};

} // namespace

const ImportLibrary Kernel32Library = {"KERNEL32.dll", StandardCall, Imports,
                                       sizeof Imports / sizeof Imports[0]};

void SetProcess(Address imageBase, const char *arguments)
{
    ImageBase = imageBase;
    snprintf(CommandArguments, sizeof CommandArguments, "%s", arguments);
}

} // namespace Runner
