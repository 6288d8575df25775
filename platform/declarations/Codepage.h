// The one text codec off Windows: the ANSI code page of the program's texts
// (Windows-1252 unless the machine names another, see UseAnsiCodePage);
// UTF-8, the host's file names, terminal and trace; UTF-16, the wide strings.
// Every ANSI conversion goes through the C library's iconv, for every code
// page. Two choices are made here, once, and named at each call:
//
// A byte that is not UTF-8. Where a name must stay that name (file names are
// compared by DecodeUtf8), it is an error: another text would name another
// file. Where text is shown or counted (DecodeUtf8Replacing), it is one
// character U+FFFD, which no ANSI code page writes: it becomes '?', Windows'
// default character. '?' cannot stand in a Windows name, so an ANSI text made
// that way never opens another file either.
//
// A text that does not fit its room (TextFit). Every whole-text conversion
// writes whole characters only, never part of a UTF-8 sequence, of a
// surrogate pair or of a two-byte ANSI character, always ends its output with
// a zero when the room is not 0, and returns whether the whole text fit. What
// stays in the output when it did not fit is chosen by the caller.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <iconv.h>

// The ANSI code page of the process, Windows-1252 until UseAnsiCodePage.
unsigned AnsiCodePage();

// Makes `codePage` the ANSI code page of every conversion below; false, and
// nothing changed, when the platform cannot serve it (AnsiCodec::Open).
bool UseAnsiCodePage(unsigned codePage);

// One ANSI code page, its tables taken from iconv when it is opened.
//
// The code pages Windows offers as a machine's ANSI code page are served
// where iconv has them: 874, 1250 to 1258, and 932, 936, 949, 950.
// A single-byte code page is served when iconv writes each of its bytes as
// one character, or leaves it undefined only in 0x80 to 0x9F: such a byte
// maps to the control character of the same value, as Windows maps
// Windows-1252's five undefined bytes. The double-byte code pages 932, 936,
// 949 and 950 are served with the lead-byte ranges Windows gives them (932:
// 0x81-0x9F and 0xE0-0xFC; the others 0x81-0xFE), each pair converted by
// iconv. A lead byte takes the next byte as its trail, whatever it is (0x5C,
// the backslash, among them), except the end of the text; a lone lead byte
// at the end, a pair iconv cannot convert and an undefined byte are U+FFFD.
// A character goes back to ANSI only where iconv's bytes convert back to it
// (no best fit: U+00A5 is not 0x5C in 932), else the code page has none.
//
// A codec is made without code (a static one is ready before any start-up
// code runs) and has no destructor, so that the host program needs no C++
// runtime: Close gives its conversions back.
class AnsiCodec
{
  public:
    constexpr AnsiCodec() = default;
    AnsiCodec(const AnsiCodec &) = delete;
    AnsiCodec &operator=(const AnsiCodec &) = delete;

    // Opens `codePage`, closing what was open; false (the codec unchanged)
    // when it cannot be served.
    bool Open(unsigned codePage);
    // Gives back the iconv conversions a double-byte code page holds; the
    // codec is then closed (no code page).
    void Close();
    unsigned CodePage() const { return codePage; }
    bool IsLeadByte(unsigned char byte) const { return kind[byte] == Lead; }

    // One character of `left` (at least 1) ANSI bytes: the bytes it takes, 1 or 2.
    size_t Decode(const char *ansi, size_t left, char32_t *character) const;
    // The ANSI bytes of `character` (at most 2) in `out`; 0 when it has none.
    size_t Encode(char32_t character, char *out) const;

  private:
    enum Kind : unsigned char { Single, Lead };
    unsigned codePage = 0;
    Kind kind[256] = {};
    char32_t single[256] = {};
    iconv_t toUnicode = nullptr;   // pairs, double-byte only
    iconv_t fromUnicode = nullptr; // double-byte only
};

// The codec of the ANSI code page in use.
const AnsiCodec &Ansi();

// Whether `byte` begins a two-byte character in the ANSI code page.
bool IsAnsiLeadByte(unsigned char byte);

// One character of a zero-terminated ANSI text: the bytes it takes (1 or 2),
// 0 at the end. Never reads beyond the terminating zero.
size_t DecodeAnsi(const char *ansi, char32_t *character);

// The ANSI bytes of a Unicode character (at most 2), 0 when the code page has none.
size_t EncodeAnsi(char32_t character, char *out);

// The Unicode character of one ANSI byte standing alone (a lead byte alone
// is U+FFFD). In Windows-1252 the five undefined bytes map to the control
// characters of the same value, as on Windows.
char16_t AnsiToUnicode(unsigned char byte);

// The ANSI byte of a Unicode character, or -1 when the code page has no
// single byte for it.
int UnicodeToAnsi(char32_t character);

// The ANSI byte of a Unicode character, '?' where the code page has no single
// byte for it (the default character of Windows' conversions).
char UnicodeToAnsiOrDefault(char32_t character);

// One character of a zero-terminated UTF-8 text: the number of bytes it takes,
// or 0 at the end and when the bytes at `text` are not a valid, shortest-form
// UTF-8 character. Never reads beyond the terminating zero.
size_t DecodeUtf8(const char *text, char32_t *character);

// As DecodeUtf8, but a byte that does not begin a valid character counts as
// one byte and yields U+FFFD; 0 only at the end.
size_t DecodeUtf8Replacing(const char *text, char32_t *character);

// Writes the UTF-8 bytes of `character` (at most 4) and returns their number.
size_t EncodeUtf8(char32_t character, char *out);

// What a whole-text conversion leaves when the text does not fit.
enum class TextFit {
    WholeOrEmpty,   // nothing: an empty output (names, paths)
    CutAtCharacter, // the text up to the last whole character that fits (shown texts)
};

// ANSI to UTF-8.
bool AnsiToUtf8(const char *ansi, char *out, size_t room, TextFit fit);

// UTF-8 to ANSI, replacing: a byte that is not UTF-8, and a character the code
// page lacks, become '?' (one byte, whatever the character's ANSI length).
bool Utf8ToAnsi(const char *utf8, char *out, size_t room, TextFit fit);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
bool Utf16ToUtf8(const char16_t *wide, char *out, size_t room, TextFit fit);

// The number of UTF-16 units of a UTF-8 text, as Windows counts a path's
// length; a byte that is not UTF-8 counts as one unit (U+FFFD).
size_t Utf16Length(const char *utf8);
