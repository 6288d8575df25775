#include "platform/host/HostNames.h"

#include "platform/declarations/Codepage.h"

#include <string.h>

char32_t UpcaseForNames(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c < 0x80)
        return c;
    // Latin-1: à to þ, except the division sign; ÿ goes to Ÿ.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Latin Extended-A: pairs of capital and small letter.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~static_cast<char32_t>(1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    if (c == 0x192)
        return 0x191;
    // Greek and Cyrillic basic letters.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

bool NamesMatch(const char *first, const char *second)
{
    if (strcmp(first, second) == 0)
        return true;
    while (*first && *second) {
        char32_t a;
        char32_t b;
        size_t lengthA = DecodeUtf8(first, &a);
        size_t lengthB = DecodeUtf8(second, &b);
        if (lengthA == 0 || lengthB == 0)
            return false;
        if (UpcaseForNames(a) != UpcaseForNames(b))
            return false;
        first += lengthA;
        second += lengthB;
    }
    return *first == *second;
}
