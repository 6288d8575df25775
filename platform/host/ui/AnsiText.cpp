#include "platform/host/ui/AnsiText.h"

#include "platform/declarations/Codepage.h"

namespace HostUi
{

namespace
{

const char32_t MiddleDot = 0xB7;

// Writes the UTF-8 of each ANSI character (one or two bytes, by the code page)
// as `show` gives it, a buffer at a time; the bytes written.
template <typename Show> size_t WriteUtf8(FILE *file, const char *ansi, size_t length, Show show)
{
    char buffer[512];
    size_t used = 0, written = 0;
    for (size_t i = 0; i < length;) {
        char32_t character;
        i += Ansi().Decode(ansi + i, length - i, &character);
        used += EncodeUtf8(show(character), buffer + used);
        if (used > sizeof buffer - 4 || i >= length) {
            written += fwrite(buffer, 1, used, file);
            used = 0;
        }
    }
    return written;
}

} // namespace

bool IsControlCharacter(char32_t character)
{
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

char32_t ShownUnicode(char32_t character)
{
    return IsControlCharacter(character) ? MiddleDot : character;
}

char32_t ShownCharacter(unsigned char ansi)
{
    return ShownUnicode(AnsiToUnicode(ansi));
}

size_t WriteShownAnsi(FILE *file, const char *ansi, size_t length)
{
    return WriteUtf8(file, ansi, length, ShownUnicode);
}

size_t WriteAnsi(FILE *file, const char *ansi, size_t length)
{
    return WriteUtf8(file, ansi, length, [](char32_t character) { return character; });
}

} // namespace HostUi
