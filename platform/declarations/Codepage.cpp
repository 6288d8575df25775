#include "platform/declarations/Codepage.h"

#include <string.h>

#include <errno.h>
#include <stdio.h>

namespace
{

const char32_t Replacement = 0xFFFD;
const iconv_t NoConversion = reinterpret_cast<iconv_t>(-1);

// A conversion between a Windows code page and `unicode` (from the code page
// when `fromCodePage`), under iconv's name "CP932", else "WINDOWS-874".
iconv_t OpenConversion(unsigned codePage, const char *unicode, bool fromCodePage)
{
    const char *forms[] = {"CP%u", "WINDOWS-%u"};
    for (const char *form : forms) {
        char name[32];
        snprintf(name, sizeof name, form, codePage);
        iconv_t conversion = fromCodePage ? iconv_open(unicode, name) : iconv_open(name, unicode);
        if (conversion != NoConversion)
            return conversion;
    }
    return NoConversion;
}

// Converts `length` bytes with `conversion` from its initial state. The
// number of bytes written, or -1 with errno as iconv left it (EINVAL: the
// input ends inside a character; EILSEQ: not a character).
long Convert(iconv_t conversion, const char *in, size_t length, char *out, size_t room)
{
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    char *from = const_cast<char *>(in);
    char *to = out;
    size_t left = length;
    size_t free = room;
    if (iconv(conversion, &from, &left, &to, &free) == static_cast<size_t>(-1))
        return -1;
    if (iconv(conversion, nullptr, nullptr, &to, &free) == static_cast<size_t>(-1))
        return -1;
    return static_cast<long>(room - free);
}

// The one character of a UTF-32LE output of `length` bytes, or U+FFFD.
char32_t OneCharacter(const unsigned char *utf32, long length)
{
    if (length != 4)
        return Replacement;
    return static_cast<char32_t>(utf32[0]) | static_cast<char32_t>(utf32[1]) << 8 |
           static_cast<char32_t>(utf32[2]) << 16 | static_cast<char32_t>(utf32[3]) << 24;
}

// The lead-byte ranges of the double-byte code pages, as Windows gives them.
struct LeadBytes {
    unsigned codePage;
    unsigned char ranges[2][2]; // first and last byte; an unused range is {0, 0}
};
const LeadBytes DoubleByteCodePages[] = {
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, {{0x81, 0xFE}, {0, 0}}},
    {949, {{0x81, 0xFE}, {0, 0}}},
    {950, {{0x81, 0xFE}, {0, 0}}},
};

// The codec in use, made on first use, before any static object's start can
// convert, and never destroyed, so that conversions in the program's last
// moments still work.
AnsiCodec &Current()
{
    static AnsiCodec *codec = new AnsiCodec;
    return *codec;
}

const AnsiCodec &CurrentCodec()
{
    AnsiCodec &codec = Current();
    if (codec.CodePage() == 0)
        codec.Open(1252);
    return codec;
}

} // namespace

AnsiCodec::~AnsiCodec()
{
    Close();
}

void AnsiCodec::Close()
{
    if (toUnicode != NoConversion)
        iconv_close(toUnicode);
    if (fromUnicode != NoConversion)
        iconv_close(fromUnicode);
    toUnicode = fromUnicode = NoConversion;
}

bool AnsiCodec::Open(unsigned wanted)
{
    // Only the code pages Windows offers as a machine's ANSI code page.
    if (wanted != 874 && !(wanted >= 1250 && wanted <= 1258) && wanted != 932 && wanted != 936 &&
        wanted != 949 && wanted != 950)
        return false;
    const LeadBytes *leads = nullptr;
    for (const LeadBytes &row : DoubleByteCodePages)
        if (row.codePage == wanted)
            leads = &row;
    iconv_t to = OpenConversion(wanted, "UTF-32LE", true);
    if (to == NoConversion && wanted == 1252 && codePage == 0) {
        // The C library's conversion modules are missing (libc6 ships them):
        // every byte stays the character of the same value, so texts pass.
        fprintf(stderr, "the C library cannot convert Windows-1252: its bytes are taken as "
                        "ISO-8859-1\n");
        codePage = wanted;
        for (int byte = 0; byte < 256; byte++)
            single[byte] = static_cast<char32_t>(byte);
        return true;
    }
    if (to == NoConversion)
        return false;
    iconv_t from = leads ? OpenConversion(wanted, "UTF-32LE", false) : NoConversion;
    if (leads && from == NoConversion) {
        iconv_close(to);
        return false;
    }
    Kind kinds[256];
    char32_t characters[256];
    bool served = true;
    for (int byte = 0; byte < 256; byte++) {
        kinds[byte] = Single;
        bool lead = false;
        for (int range = 0; leads && range < 2; range++)
            lead = lead || (byte >= leads->ranges[range][0] && byte <= leads->ranges[range][1] &&
                            leads->ranges[range][0] != 0);
        if (lead) {
            kinds[byte] = Lead;
            characters[byte] = Replacement;
            continue;
        }
        char in = static_cast<char>(byte);
        unsigned char out[16];
        long length = Convert(to, &in, 1, reinterpret_cast<char *>(out), sizeof out);
        if (byte == 0 || length == 4) {
            characters[byte] = byte == 0 ? 0 : OneCharacter(out, length);
        } else if (length < 0 && errno == EILSEQ && byte >= 0x80 && byte <= 0x9F) {
            characters[byte] = static_cast<char32_t>(byte);
        } else if (leads) {
            characters[byte] = Replacement; // undefined in a double-byte code page
        } else {
            served = false; // a single-byte code page that iconv does not write byte for byte
        }
    }
    if (!served) {
        iconv_close(to);
        return false;
    }
    Close();
    codePage = wanted;
    memcpy(kind, kinds, sizeof kind);
    memcpy(single, characters, sizeof single);
    if (leads) {
        toUnicode = to;
        fromUnicode = from;
    } else {
        iconv_close(to);
    }
    return true;
}

size_t AnsiCodec::Decode(const char *ansi, size_t left, char32_t *character) const
{
    unsigned char byte = static_cast<unsigned char>(ansi[0]);
    if (kind[byte] != Lead) {
        *character = single[byte];
        return 1;
    }
    if (left < 2 || ansi[1] == '\0') {
        *character = Replacement; // a lead byte without its trail
        return 1;
    }
    unsigned char out[16];
    *character =
        OneCharacter(out, Convert(toUnicode, ansi, 2, reinterpret_cast<char *>(out), sizeof out));
    return 2;
}

size_t AnsiCodec::Encode(char32_t character, char *out) const
{
    if (character == Replacement)
        return 0;
    if (character < 0x80 && single[character] == character) {
        out[0] = static_cast<char>(character);
        return 1;
    }
    if (toUnicode == NoConversion) {
        for (int byte = 1; byte < 256; byte++)
            if (single[byte] == character) {
                out[0] = static_cast<char>(byte);
                return 1;
            }
        return 0;
    }
    unsigned char in[4] = {
        static_cast<unsigned char>(character), static_cast<unsigned char>(character >> 8),
        static_cast<unsigned char>(character >> 16), static_cast<unsigned char>(character >> 24)};
    char bytes[8];
    long length =
        Convert(fromUnicode, reinterpret_cast<const char *>(in), sizeof in, bytes, sizeof bytes);
    // Only bytes that read back as this character: no best fit.
    char32_t back;
    if ((length != 1 && length != 2) || bytes[length - 1] == '\0' ||
        Decode(bytes, static_cast<size_t>(length), &back) != static_cast<size_t>(length) ||
        back != character)
        return 0;
    memcpy(out, bytes, static_cast<size_t>(length));
    return static_cast<size_t>(length);
}

unsigned AnsiCodePage()
{
    return CurrentCodec().CodePage();
}

bool UseAnsiCodePage(unsigned codePage)
{
    return codePage == CurrentCodec().CodePage() || Current().Open(codePage);
}

const AnsiCodec &Ansi()
{
    return CurrentCodec();
}

bool IsAnsiLeadByte(unsigned char byte)
{
    return CurrentCodec().IsLeadByte(byte);
}

size_t DecodeAnsi(const char *ansi, char32_t *character)
{
    if (*ansi == '\0')
        return 0;
    return CurrentCodec().Decode(ansi, 2, character);
}

size_t EncodeAnsi(char32_t character, char *out)
{
    return CurrentCodec().Encode(character, out);
}

namespace
{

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
    char text[1] = {static_cast<char>(byte)};
    char32_t character;
    CurrentCodec().Decode(text, 1, &character);
    return static_cast<char16_t>(character);
}

int UnicodeToAnsi(char32_t character)
{
    char bytes[2];
    if (CurrentCodec().Encode(character, bytes) != 1)
        return -1;
    return static_cast<unsigned char>(bytes[0]);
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
    char32_t character;
    for (size_t length; !text.full && (length = DecodeAnsi(ansi, &character)) > 0; ansi += length)
        PutUtf8(text, character);
    return Finish(text, fit);
}

bool Utf8ToAnsi(const char *utf8, char *out, size_t room, TextFit fit)
{
    BoundedText text = {out, room, 0, false};
    char32_t character;
    for (size_t length; !text.full && (length = DecodeUtf8Replacing(utf8, &character)) > 0;
         utf8 += length) {
        char bytes[2];
        size_t size = EncodeAnsi(character, bytes);
        if (size == 0)
            bytes[size++] = '?';
        Put(text, bytes, size);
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
