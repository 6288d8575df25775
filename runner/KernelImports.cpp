// KERNEL32.dll: files and their attributes, folders, the module, the last
// error and the code page, each by the host platform's own operation.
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

uint32_t CopyFile(const Arguments &a)
{
    ProgramText from(a[0], "CopyFileA's source"), to(a[1], "CopyFileA's target");
    return static_cast<uint32_t>(CopyFileA(from.get(), to.get(), static_cast<BOOL>(a[2])));
}

uint32_t CreateDirectory(const Arguments &a)
{
    ProgramText path(a[0], "CreateDirectoryA's path");
    if (a[1] != 0)
        FailRun("CreateDirectoryA with security attributes is not implemented by the runner");
    return static_cast<uint32_t>(CreateDirectoryA(path.get(), nullptr));
}

uint32_t GetCommandLine(const Arguments &)
{
    if (CommandLine == 0) {
        char name[MAX_PATH];
        DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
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

uint32_t GetFileAttributes(const Arguments &a)
{
    ProgramText path(a[0], "GetFileAttributesA's path");
    return GetFileAttributesA(path.get());
}

uint32_t SetFileAttributes(const Arguments &a)
{
    ProgramText path(a[0], "SetFileAttributesA's path");
    return static_cast<uint32_t>(SetFileAttributesA(path.get(), a[1]));
}

uint32_t GetLastErrorImport(const Arguments &)
{
    return GetLastError();
}

uint32_t SetLastErrorImport(const Arguments &a)
{
    SetLastError(a[0]);
    return 0;
}

uint32_t GetModuleFileName(const Arguments &a)
{
    if (a[0] != 0 && a[0] != ImageBase) {
        SetLastError(ERROR_MOD_NOT_FOUND); // the program's own module is the only one
        return 0;
    }
    uint32_t room = Room(a[2]);
    DWORD length = GetModuleFileNameA(nullptr, TextOut, room);
    // The name and its terminator, or the name cut to the room with one.
    if (room > 0 && length > 0)
        CopyToProgram(a[1], TextOut, length + 1, room, "GetModuleFileNameA's buffer");
    return length;
}

uint32_t GetModuleHandle(const Arguments &a)
{
    if (a[0] == 0)
        return ImageBase;
    ProgramText name(a[0], "GetModuleHandleA's module name");
    // The host finds no named module: null, with its last error.
    return GetModuleHandleA(name.get()) == nullptr ? 0 : ImageBase;
}

uint32_t GetWindowsDirectory(const Arguments &a)
{
    uint32_t room = Room(a[1]);
    UINT length = GetWindowsDirectoryA(TextOut, room);
    if (length > 0 && length < room)
        CopyToProgram(a[0], TextOut, length + 1, room, "GetWindowsDirectoryA's buffer");
    return length;
}

uint32_t MultiByteToWide(const Arguments &a)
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
        MultiByteToWideChar(a[0], a[1], text, count, hostRoom > 0 ? WideOut : nullptr, hostRoom);
    if (hostRoom > 0 && units > 0)
        CopyToProgram(a[4], WideOut, 2u * static_cast<uint32_t>(units),
                      2u * static_cast<uint32_t>(hostRoom), "MultiByteToWideChar's buffer");
    return static_cast<uint32_t>(units);
}

uint32_t TextLengthImport(const Arguments &a)
{
    ProgramText text(a[0], "lstrlenA's text");
    return static_cast<uint32_t>(lstrlenA(text.get()));
}

const ImportDefinition Imports[] = {
    {"CopyFileA", 3, CopyFile},
    {"CreateDirectoryA", 2, CreateDirectory},
    {"GetCommandLineA", 0, GetCommandLine},
    {"GetFileAttributesA", 1, GetFileAttributes},
    {"GetLastError", 0, GetLastErrorImport},
    {"GetModuleFileNameA", 3, GetModuleFileName},
    {"GetModuleHandleA", 1, GetModuleHandle},
    {"GetWindowsDirectoryA", 2, GetWindowsDirectory},
    {"MultiByteToWideChar", 6, MultiByteToWide},
    {"SetFileAttributesA", 2, SetFileAttributes},
    {"SetLastError", 1, SetLastErrorImport},
    {"lstrlenA", 1, TextLengthImport},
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
