#include "runner/Relay.h"

#include "platform/WinApiExtras.h"
#include "runner/ImportSignature.h"
#include "runner/Imports.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace Runner
{

namespace
{

// As the host's event trace: enough for any run of an installer (the sample
// installation writes 47 KiB), and a program that calls in a loop does
// not fill the disk.
const size_t RelayBound = 16u << 20;
const uint32_t ShownTextBytes = 256;
const uint32_t PageBytes = 0x1000, PieceUnits = 64;

bool Configured = false;
FILE *RelayFile = nullptr;
size_t Written = 0;
bool Full = false;
// The calls that have not returned yet, innermost first.
RelayCall *Pending = nullptr;
int PendingCount = 0;

void WriteAbandoned()
{
    // Innermost first: the order in which the calls would have returned.
    while (Pending != nullptr)
        Pending->Abandon();
    if (RelayFile != nullptr)
        fflush(RelayFile);
}

// The file, created anew; a named pipe that no one reads is not waited on.
FILE *OpenWithoutWaiting(const char *path)
{
    int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (file < 0)
        return nullptr;
    int flags = fcntl(file, F_GETFL, 0);
    FILE *stream =
        flags < 0 || fcntl(file, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : fdopen(file, "w");
    if (stream == nullptr)
        close(file);
    return stream;
}

bool Relaying()
{
    if (!Configured) {
        Configured = true;
        const char *path = getenv("WIN32RUN_RELAY");
        if (path != nullptr && path[0] != '\0') {
            RelayFile = OpenWithoutWaiting(path);
            if (RelayFile == nullptr) {
                fputs("WIN32RUN_RELAY: cannot write ", stderr);
                WriteShown(path, stderr);
                fputc('\n', stderr);
            } else {
                atexit(WriteAbandoned);
            }
        }
    }
    return RelayFile != nullptr && !Full;
}

void Put(const char *text)
{
    if (!Relaying())
        return;
    if (Written >= RelayBound) {
        Full = true;
        fprintf(RelayFile, "relay trace ends: %zu bytes written, the bound of 16 MiB\n", Written);
        fflush(RelayFile);
        return;
    }
    size_t length = strlen(text);
    fwrite(text, 1, length, RelayFile);
    Written += length;
}

void Appendf(char *out, size_t room, const char *format, va_list values)
{
    size_t used = strlen(out);
    if (used + 1 < room)
        vsnprintf(out + used, room - used, format, values);
}

void AppendTo(char *out, size_t room, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void AppendTo(char *out, size_t room, const char *format, ...)
{
    va_list values;
    va_start(values, format);
    Appendf(out, room, format, values);
    va_end(values);
}

// One unit of a program's text, escaped: quotes and backslashes, and every
// unit outside printable ASCII as \xNN (\uNNNN for a UTF-16 unit above 0xFF).
void AppendUnit(char *out, size_t room, uint32_t unit)
{
    if (unit == '"' || unit == '\\')
        AppendTo(out, room, "\\%c", static_cast<char>(unit));
    else if (unit >= 0x20 && unit < 0x7F)
        AppendTo(out, room, "%c", static_cast<char>(unit));
    else if (unit <= 0xFF)
        AppendTo(out, room, "\\x%02x", unit);
    else
        AppendTo(out, room, "\\u%04x", unit);
}

// A text of `unitSize`-byte units at `address`, quoted, at most `limit` units;
// read a piece at a time, never across a page.
void AppendQuoted(char *out, size_t room, Address address, uint32_t limit, uint32_t unitSize,
                  const char *opening)
{
    if (limit > ShownTextBytes)
        limit = ShownTextBytes;
    // Each unit takes at most four characters (\xNN), six for UTF-16
    // (\uNNNN): the closing quote and the mark of a cut text always fit.
    size_t used = strlen(out) + strlen(opening) + 16, widest = unitSize == 1 ? 4 : 6;
    if (used + widest * limit > room)
        limit = used < room ? static_cast<uint32_t>((room - used) / widest) : 0;
    AppendTo(out, room, "%s", opening);
    uint32_t i = 0;
    while (i < limit) {
        Address at = address + i * unitSize;
        uint32_t units = (PageBytes - (at & (PageBytes - 1))) / unitSize;
        if (units == 0 || units > PieceUnits)
            units = PieceUnits;
        if (units > limit - i)
            units = limit - i;
        uint16_t piece[PieceUnits] = {};
        if (!PeekMemory(at, piece, units * unitSize)) {
            // The piece passes readable memory: one unit at a time up to it.
            if (units == 1 || !PeekMemory(at, piece, unitSize)) {
                AppendTo(out, room, "\" (unreadable from 0x%08x)", at);
                return;
            }
            units = 1;
        }
        for (uint32_t u = 0; u < units; u++) {
            uint32_t unit = unitSize == 1 ? reinterpret_cast<const uint8_t *>(piece)[u] : piece[u];
            if (unit == 0) {
                AppendTo(out, room, "\"");
                return;
            }
            AppendUnit(out, room, unit);
        }
        i += units;
    }
    AppendTo(out, room, "\"...");
}

} // namespace

bool RelayValues::Word(const Arguments &arguments, int index, uint32_t *word) const
{
    return arguments.Peek(index, word);
}

void RelayValues::Set(int index, const char *format, ...)
{
    value[index][0] = '\0';
    va_list values;
    va_start(values, format);
    Appendf(value[index], Room, format, values);
    va_end(values);
}

void RelayValues::Append(int index, const char *format, ...)
{
    va_list values;
    va_start(values, format);
    Appendf(value[index], Room, format, values);
    va_end(values);
}

void RelayValues::AppendText(int index, Address address, uint32_t limit)
{
    AppendQuoted(value[index], Room, address, limit, 1, "\"");
}

void RelayValues::AppendWideText(int index, Address address, uint32_t limit)
{
    AppendQuoted(value[index], Room, address, limit, 2, "L\"");
}

void RelayValues::AppendPointer(int index, uint32_t word)
{
    if (word == 0)
        Append(index, "NULL");
    else
        Append(index, "0x%08x", word);
}

void RelayValues::ResultText(Address address)
{
    snprintf(result, sizeof result, "0x%08x ", address);
    AppendQuoted(result, sizeof result, address, ~0u, 1, "\"");
}

void RelayValues::AppendGuid(int index, Address address)
{
    GUID guid;
    if (!PeekMemory(address, &guid, sizeof guid)) {
        Append(index, "0x%08x (unreadable)", address);
        return;
    }
    static const struct {
        const GUID *guid;
        const char *name;
    } Known[] = {{&CLSID_ShellLink, "CLSID_ShellLink"},
                 {&IID_IUnknown, "IID_IUnknown"},
                 {&IID_IShellLinkA, "IID_IShellLinkA"},
                 {&IID_IPersist, "IID_IPersist"},
                 {&IID_IPersistFile, "IID_IPersistFile"}};
    for (const auto &known : Known) {
        if (*known.guid == guid) {
            Append(index, "%s", known.name);
            return;
        }
    }
    Append(index, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", guid.Data1, guid.Data2,
           guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
           guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

void RelayValues::AppendRectangle(int index, Address address)
{
    int32_t sides[4];
    if (PeekMemory(address, sides, sizeof sides))
        Append(index, " {%d, %d, %d, %d}", sides[0], sides[1], sides[2], sides[3]);
}

void RelayValues::AppendNumber(int index, Address address, uint32_t size, bool isSigned)
{
    uint32_t number = 0;
    if (size > sizeof number || !PeekMemory(address, &number, size))
        return;
    if (isSigned && size == 4)
        Append(index, " {%d}", static_cast<int32_t>(number));
    else
        Append(index, " {%u}", number);
}

void RelayValues::AppendPointed(int index, Address address)
{
    uint32_t pointer;
    if (PeekMemory(address, &pointer, sizeof pointer))
        Append(index, " -> 0x%08x", pointer);
}

RelayCall::RelayCall(const char *owner, const ImportDefinition &definition,
                     const Arguments &arguments)
    : active(Relaying()), owner(owner), definition(&definition), arguments(&arguments),
      outer(Pending), depth(PendingCount), opened(false)
{
    if (!active)
        return;
    // A call made while another runs: that one's line begins first.
    if (outer != nullptr)
        outer->Open();
    for (int i = 0; i < RelayValues::Count; i++)
        values.value[i][0] = '\0';
    values.result[0] = '\0';
    if (definition.describe != nullptr) {
        definition.describe(arguments, values, nullptr);
    } else {
        for (int i = 0; i < definition.argumentCount && i < RelayValues::Count; i++) {
            uint32_t word;
            if (values.Word(arguments, i, &word))
                values.Set(i, "0x%08x", word);
        }
    }
    Pending = this;
    PendingCount++;
}

RelayCall::RelayCall(const char *callBack)
    : active(Relaying()), owner(callBack), definition(nullptr), arguments(nullptr), outer(Pending),
      depth(PendingCount), opened(false)
{
    if (!active)
        return;
    if (outer != nullptr)
        outer->Open();
    Pending = this;
    PendingCount++;
}

RelayCall::~RelayCall()
{
    if (active && Pending == this) {
        Pending = outer;
        PendingCount--;
    }
}

void RelayCall::Open()
{
    if (opened)
        return;
    if (outer != nullptr)
        outer->Open();
    opened = true;
    WriteLine(" ...");
}

void RelayCall::Finish(uint32_t result)
{
    if (!active)
        return;
    if (definition == nullptr) {
        char ending[32];
        snprintf(ending, sizeof ending, " returned %d", static_cast<int32_t>(result));
        WriteLine(ending);
        Pending = outer;
        PendingCount--;
        return;
    }
    DWORD lastError = GetLastError();
    if (definition->describe != nullptr)
        definition->describe(*arguments, values, &result);
    else
        snprintf(values.result, sizeof values.result, "0x%08x", result);
    char ending[RelayValues::Room + 64];
    if (values.result[0] != '\0')
        snprintf(ending, sizeof ending, " = %s (last error %u)", values.result, lastError);
    else
        snprintf(ending, sizeof ending, " (last error %u)", lastError);
    WriteLine(ending);
    Pending = outer;
    PendingCount--;
}

void RelayCall::Abandon()
{
    WriteLine(" did not return");
    Pending = outer;
    PendingCount--;
}

void RelayCall::WriteLine(const char *ending)
{
    // One line at most: the operation, eight arguments and the result.
    static char line[16 + 2 * 64 + 128 + (RelayValues::Count + 2) * (RelayValues::Room + 48)];
    line[0] = '\0';
    AppendTo(line, sizeof line, "%*s", 2 * depth, "");
    if (definition == nullptr) {
        // A call into the program: its description, program bytes escaped.
        for (const unsigned char *c = reinterpret_cast<const unsigned char *>(owner); *c; c++)
            AppendTo(line, sizeof line, *c >= 0x20 && *c < 0x7F ? "%c" : "\\x%02x", *c);
        AppendTo(line, sizeof line, "%s\n", ending);
        Put(line);
        if (RelayFile != nullptr)
            fflush(RelayFile);
        return;
    }
    if (definition->interfaceName != nullptr)
        AppendTo(line, sizeof line, "%s", ImportLabel(*definition).get());
    else
        AppendTo(line, sizeof line, "%s!%s", owner, definition->name);
    AppendTo(line, sizeof line, "(");
    for (int i = 0; i < definition->argumentCount && i < RelayValues::Count; i++) {
        const char *name = definition->parameters[i];
        AppendTo(line, sizeof line, "%s", i > 0 ? ", " : "");
        if (name != nullptr)
            AppendTo(line, sizeof line, "%s=", name);
        AppendTo(line, sizeof line, "%s", values.value[i][0] != '\0' ? values.value[i] : "?");
    }
    AppendTo(line, sizeof line, ")%s\n", ending);
    Put(line);
    if (RelayFile != nullptr)
        fflush(RelayFile);
}

} // namespace Runner
