// The one text codec off Windows: Windows-1252, the ANSI code page of the
// installer's texts; UTF-8, the host's file names, terminal and trace; UTF-16,
// the wide strings. Two choices are made here, once, and named at each call:
//
// A byte that is not UTF-8. Where a name must stay that name (file names are
// compared by DecodeUtf8), it is an error: another text would name another
// file. Where text is shown or counted (DecodeUtf8Replacing), it is one
// character U+FFFD, which Windows-1252 writes as '?', Windows' default
// character. '?' cannot stand in a Windows name, so an ANSI text made that way
// never opens another file either.
//
// A text that does not fit its room (TextFit). Every whole-text conversion
// writes whole characters only, never part of a UTF-8 sequence or of a
// surrogate pair, always ends its output with a zero when the room is not 0,
// and returns whether the whole text fit. What stays in the output when it
// did not fit is chosen by the caller.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The Unicode character of an ANSI byte. The five bytes that the code page
// leaves undefined map to the control characters of the same value, as on Windows.
char16_t AnsiToUnicode(unsigned char byte);

// Whether a byte is the lead byte of a two-byte character of the ANSI code
// page: never in Windows-1252, a single-byte code page.
bool IsAnsiLeadByte(unsigned char byte);

// The ANSI byte of a Unicode character, or -1 when the code page has none.
int UnicodeToAnsi(char32_t character);

// The ANSI byte of a Unicode character, '?' where the code page has none
// (the default character of Windows' conversions).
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

// ANSI (Windows-1252) to UTF-8.
bool AnsiToUtf8(const char *ansi, char *out, size_t room, TextFit fit);

// UTF-8 to ANSI, replacing: a byte that is not UTF-8, and a character the code
// page lacks, become '?'.
bool Utf8ToAnsi(const char *utf8, char *out, size_t room, TextFit fit);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
bool Utf16ToUtf8(const char16_t *wide, char *out, size_t room, TextFit fit);

// The number of UTF-16 units of a UTF-8 text, as Windows counts a path's
// length; a byte that is not UTF-8 counts as one unit (U+FFFD).
size_t Utf16Length(const char *utf8);
