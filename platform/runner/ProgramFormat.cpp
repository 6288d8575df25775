#include "platform/runner/ProgramFormat.h"

#include "platform/runner/ProgramText.h"

#include <stdio.h>
#include <string.h>

namespace Runner
{

namespace
{

// Appends bytes, counting all of them and keeping what fits.
struct Output {
    char *out;
    size_t room;
    size_t length;

    void Add(const char *text, size_t count)
    {
        if (length < room - 1) {
            size_t fits = room - 1 - length;
            memcpy(out + length, text, count < fits ? count : fits);
        }
        length += count;
    }
};

} // namespace

size_t FormatFromProgram(const char *format, Address arguments, char *out, size_t room)
{
    Output output = {out, room, 0};
    Address next = arguments;
    for (const char *c = format; *c;) {
        if (*c != '%') {
            const char *end = strchr(c, '%');
            size_t count = end ? static_cast<size_t>(end - c) : strlen(c);
            output.Add(c, count);
            c += count;
            continue;
        }
        // One conversion: %[flags][width][.precision][h|l]type
        const char *start = c++;
        char spec[32] = "%";
        size_t used = 1;
        while (*c && strchr("-+ #0", *c) && used < 8)
            spec[used++] = *c++;
        while (*c >= '0' && *c <= '9' && used < 16)
            spec[used++] = *c++;
        if (*c == '.') {
            spec[used++] = *c++;
            while (*c >= '0' && *c <= '9' && used < 24)
                spec[used++] = *c++;
        }
        if (*c == 'h' || *c == 'l')
            c++; // every integer argument is 32 bits wide on i386
        char type = *c;
        if (type == '\0' || !strchr("scdiuxXop%", type) || used >= 24)
            FailRun("_vsnprintf: the conversion \"%.*s\" of the format \"%s\" is not implemented "
                    "by the runner",
                    static_cast<int>(c - start + (type ? 1 : 0)), start, format);
        c++;
        char piece[ProgramTextRoom + 64];
        int length;
        if (type == '%') {
            length = 1;
            piece[0] = '%';
        } else if (type == 's') {
            Address text = ReadWord(next, "_vsnprintf's arguments");
            next += 4;
            ProgramText value(text, "a %s argument of _vsnprintf");
            spec[used++] = 's';
            spec[used] = '\0';
            length = snprintf(piece, sizeof piece, spec, text == 0 ? "(null)" : value.get());
        } else {
            uint32_t value = ReadWord(next, "_vsnprintf's arguments");
            next += 4;
            if (type == 'p') {
                length = snprintf(piece, sizeof piece, "%08X", value); // as msvcrt writes it
            } else {
                spec[used++] = type;
                spec[used] = '\0';
                if (type == 'd' || type == 'i' || type == 'c')
                    length = snprintf(piece, sizeof piece, spec, static_cast<int32_t>(value));
                else
                    length = snprintf(piece, sizeof piece, spec, value);
            }
        }
        if (length < 0)
            length = 0;
        output.Add(piece, static_cast<size_t>(length) < sizeof piece ? static_cast<size_t>(length)
                                                                     : sizeof piece - 1);
    }
    out[output.length < room ? output.length : room - 1] = '\0';
    return output.length;
}

} // namespace Runner
