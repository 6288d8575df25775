// msvcrt.dll, by __cdecl: the C library as the program uses it. Files are
// opened through the host's paths; memory and texts are the program's.
#include "runner/ImportSignature.h"
#include "runner/Imports.h"
#include "runner/ProgramFormat.h"
#include "runner/ProgramText.h"

#include <stdlib.h>
#include <string.h>

namespace Runner
{

namespace
{

// The program's FILE pointers: one runner address per open file.
enum { MaxFiles = 16, FileTokenSize = 32 };
struct OpenFile {
    Address token;
    FILE *host;
};
OpenFile Files[MaxFiles];

// Texts and copies larger than this are no installer's.
const uint32_t LargestCopy = 1u << 24;

// The operations, by their names in msvcrt.
namespace Msvcrt
{

uint32_t _vsnprintf(const Arguments &a)
{
    ProgramText format(a[2], "_vsnprintf's format");
    static char text[1 << 16];
    size_t length = FormatFromProgram(format.get(), a[3], text, sizeof text);
    if (length >= sizeof text)
        FailRun("_vsnprintf: the text is longer than the runner's %zu bytes", sizeof text - 1);
    uint32_t count = a[1];
    // msvcrt: the zero only when there is room for it; -1 when the text is cut.
    if (length < count)
        WriteMemory(a[0], text, static_cast<uint32_t>(length) + 1, "_vsnprintf's buffer");
    else
        WriteMemory(a[0], text, count, "_vsnprintf's buffer");
    return length <= count ? static_cast<uint32_t>(length) : 0xFFFFFFFFu;
}

uint32_t exit(const Arguments &a)
{
    // The process ends here, as on Windows; the host's streams are flushed.
    ::exit(static_cast<int>(a[0]));
}

uint32_t fopen(const Arguments &a)
{
    ProgramText path(a[0], "fopen's path"), mode(a[1], "fopen's mode");
    if (strcmp(mode.get(), "rb") != 0)
        FailRun("fopen with mode \"%s\" is not implemented by the runner (only \"rb\")",
                mode.get());
    for (OpenFile &file : Files) {
        if (file.host != nullptr)
            continue;
        file.host = OpenForReading(path.get());
        if (file.host == nullptr)
            return 0;
        if (file.token == 0)
            file.token = RunnerMemory(FileTokenSize, "a FILE");
        return file.token;
    }
    FailRun("the program holds more than %d open files", MaxFiles);
}

uint32_t fclose(const Arguments &a)
{
    for (OpenFile &file : Files) {
        if (file.host != nullptr && file.token == a[0]) {
            CloseFile(file.host);
            file.host = nullptr;
            return 0;
        }
    }
    FailRun("fclose of 0x%08x, which is no FILE that fopen gave", a[0]);
}

uint32_t memmove(const Arguments &a)
{
    uint32_t count = a[2];
    if (count > LargestCopy)
        FailRun("memmove of %u bytes is more than the runner copies", count);
    if (count > 0) {
        void *bytes = malloc(count);
        if (bytes == nullptr)
            FailRun("no memory for memmove of %u bytes", count);
        ReadMemory(a[1], bytes, count, "memmove's source");
        WriteMemory(a[0], bytes, count, "memmove's target");
        free(bytes);
    }
    return a[0];
}

uint32_t strlen(const Arguments &a)
{
    uint32_t length = TextLength(a[0], LargestCopy, "strlen's text");
    if (length == LargestCopy)
        FailRun("strlen of a text of %u bytes or more", LargestCopy);
    return length;
}

} // namespace Msvcrt

// The argument counts are the host C library's. Two prototypes are written
// out: _vsnprintf's, whose va_list is msvcrt's, a pointer into the program's
// stack (the host's va_list is another type), and exit's: clang makes its
// noreturn part of the function's type.
constexpr ImportDefinition Imports[] = {
    Handled<int(char *, size_t, const char *, const void *)>(
        "_vsnprintf", Msvcrt::_vsnprintf, "buffer", "count", "format", "arguments"),
    Handled<void(int)>("exit", Msvcrt::exit, "status"),
    Handled<decltype(::fclose)>("fclose", Msvcrt::fclose, "file"),
    Handled<decltype(::fopen)>("fopen", Msvcrt::fopen, "path", "mode"),
    Handled<decltype(::memmove)>("memmove", Msvcrt::memmove, "target", "source", "count"),
    Handled<decltype(::strlen)>("strlen", Msvcrt::strlen, "text"),
};

} // namespace

const ImportLibrary MsvcrtLibrary = {"msvcrt.dll", CCall, Imports,
                                     sizeof Imports / sizeof Imports[0]};

} // namespace Runner
