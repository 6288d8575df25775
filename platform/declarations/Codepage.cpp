#include "platform/declarations/Codepage.h"

#include <string.h>

namespace
{

// Bytes 0x80 to 0x9F; every other byte is the character of the same value.
const char16_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// An output of bounded room that takes whole characters only.
struct BoundedText {
    char *out;
    size_t room;
    size_t used;
    bool full; // a character did not fit: nothing more is taken
};

void Put(BoundedText &text, const char *bytes, size_t length)
{
    if (text.full || text.used + length + 1 > text.room) {
        text.full = true;
        return;
    }
    memcpy(text.out + text.used, bytes, length);
    text.used += length;
}

void PutUtf8(BoundedText &text, char32_t character)
{
    char bytes[4];
    Put(text, bytes, EncodeUtf8(character, bytes));
}

// Ends the output as `fit` chooses; true when the whole text fit.
bool Finish(BoundedText &text, TextFit fit)
{
    if (text.room == 0)
        return false;
    if (text.full && fit == TextFit::WholeOrEmpty)
        text.used = 0;
    text.out[text.used] = '\0';
    return !text.full;
}

} // namespace

char16_t AnsiToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return HighControlRange[byte - 0x80];
    return byte;
}

bool IsAnsiLeadByte(unsigned char)
{
    return false;
}

int UnicodeToAnsi(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<int>(character);
    for (int i = 0; i < 32; i++)
        if (HighControlRange[i] == character)
            return 0x80 + i;
    return -1;
}

size_t DecodeUtf8(const char *text, char32_t *character)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    unsigned char lead = bytes[0];
    if (lead == 0)
        return 0;
    if (lead < 0x80) {
        *character = lead;
        return 1;
    }
    size_t length;
    char32_t value;
    char32_t smallest;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; i++) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *character = value;
    return length;
}

char UnicodeToAnsiOrDefault(char32_t character)
{
    int byte = UnicodeToAnsi(character);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

size_t DecodeUtf8Replacing(const char *text, char32_t *character)
{
    if (*text == '\0')
        return 0;
    size_t length = DecodeUtf8(text, character);
    if (length > 0)
        return length;
    *character = 0xFFFD;
    return 1;
}

size_t EncodeUtf8(char32_t character, char *out)
{
    if (character < 0x80) {
        out[0] = static_cast<char>(character);
        return 1;
    }
    if (character < 0x800) {
        out[0] = static_cast<char>(0xC0 | (character >> 6));
        out[1] = static_cast<char>(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (character >> 12));
        out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (character & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (character >> 18));
    out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (character & 0x3F));
    return 4;
}

bool AnsiToUtf8(const char *ansi, char *out, size_t room, TextFit fit)
{
    BoundedText text = {out, room, 0, false};
    for (; *ansi != '\0' && !text.full; ansi++)
        PutUtf8(text, AnsiToUnicode(static_cast<unsigned char>(*ansi)));
    return Finish(text, fit);
}

bool Utf8ToAnsi(const char *utf8, char *out, size_t room, TextFit fit)
{
    BoundedText text = {out, room, 0, false};
    char32_t character;
    for (size_t length; !text.full && (length = DecodeUtf8Replacing(utf8, &character)) > 0;
         utf8 += length) {
        char byte = UnicodeToAnsiOrDefault(character);
        Put(text, &byte, 1);
    }
    return Finish(text, fit);
}

bool Utf16ToUtf8(const char16_t *wide, char *out, size_t room, TextFit fit)
{
    BoundedText text = {out, room, 0, false};
    for (; *wide != 0 && !text.full; wide++) {
        char32_t character = *wide;
        if (character >= 0xD800 && character <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF) {
            character = 0x10000 + ((character - 0xD800) << 10) + (wide[1] - 0xDC00);
            wide++;
        } else if (character >= 0xD800 && character <= 0xDFFF) {
            character = 0xFFFD;
        }
        PutUtf8(text, character);
    }
    return Finish(text, fit);
}

size_t Utf16Length(const char *utf8)
{
    size_t units = 0;
    char32_t character;
    for (size_t length; (length = DecodeUtf8Replacing(utf8, &character)) > 0; utf8 += length)
        units += character >= 0x10000 ? 2 : 1;
    return units;
}
