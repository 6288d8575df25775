#include "runner/ProgramFormat.h"

#include "runner/ProgramText.h"

#include <stdio.h>
#include <stdlib.h>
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
    // One conversion's text: at most the room (the clipped width or
    // precision) and a text argument.
    const size_t pieceRoom = room + ProgramTextRoom + 64;
    char *piece = static_cast<char *>(malloc(pieceRoom));
    if (piece == nullptr)
        FailRun("_vsnprintf: no memory for a text of %zu bytes", pieceRoom);
    for (const char *c = format; *c;) {
        if (*c != '%') {
            const char *end = strchr(c, '%');
            size_t count = end ? static_cast<size_t>(end - c) : strlen(c);
            output.Add(c, count);
            c += count;
            continue;
        }
        // One conversion: %[flags][width][.precision][h|l]type. A width or a
        // precision beyond the room cannot change what fits, and the whole
        // text is longer than the room either way: they are clipped to it, so
        // that no conversion formats more than the room.
        const char *start = c++;
        char spec[48] = "%";
        size_t used = 1;
        while (*c && strchr("-+ #0", *c) && used < 8)
            spec[used++] = *c++;
        bool digitsTooLong = false;
        auto number = [&](size_t longest) {
            size_t value = 0, digits = 0;
            for (; *c >= '0' && *c <= '9'; c++, digits++)
                if (value <= room)
                    value = value * 10 + static_cast<size_t>(*c - '0');
            digitsTooLong = digitsTooLong || digits > longest;
            return value < room ? value : room;
        };
        if (*c >= '0' && *c <= '9')
            used +=
                static_cast<size_t>(snprintf(spec + used, sizeof spec - used, "%zu", number(15)));
        if (*c == '.') {
            c++;
            used +=
                static_cast<size_t>(snprintf(spec + used, sizeof spec - used, ".%zu", number(15)));
        }
        if (*c == 'h' || *c == 'l')
            c++; // every integer argument is 32 bits wide on i386
        char type = *c;
        if (type == '\0' || !strchr("scdiuxXop%", type) || digitsTooLong)
            FailRun("_vsnprintf: the conversion \"%.*s\" of the format \"%s\" is not implemented "
                    "by the runner",
                    static_cast<int>(c - start + (type ? 1 : 0)), start, format);
        c++;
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
            length = snprintf(piece, pieceRoom, spec, text == 0 ? "(null)" : value.get());
        } else {
            uint32_t value = ReadWord(next, "_vsnprintf's arguments");
            next += 4;
            if (type == 'p') {
                length = snprintf(piece, pieceRoom, "%08X", value); // as msvcrt writes it
            } else {
                spec[used++] = type;
                spec[used] = '\0';
                if (type == 'd' || type == 'i' || type == 'c')
                    length = snprintf(piece, pieceRoom, spec, static_cast<int32_t>(value));
                else
                    length = snprintf(piece, pieceRoom, spec, value);
            }
        }
        if (length < 0)
            length = 0;
        output.Add(piece, static_cast<size_t>(length) < pieceRoom ? static_cast<size_t>(length)
                                                                  : pieceRoom - 1);
    }
    free(piece);
    out[output.length < room ? output.length : room - 1] = '\0';
    return output.length;
}

} // namespace Runner
