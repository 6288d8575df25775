// Texts of paths: bounded composition into the fixed fields of the installer
// state, and the walks over a path's characters in the system's ANSI code page.
//
// A multi-byte code page (932, 936, 949, 950) writes a character as a lead
// byte and a trail byte, and a trail byte may be 0x5C, the backslash, or a
// letter a to z. The walks below step over characters, never into one: a byte
// counts as a backslash, a colon or a letter only when it is a character of
// its own. A lead byte followed by the terminating zero is one byte.
#pragma once

#include <stddef.h>

// Writes `first` followed by `second` into `field`. When the whole text and its
// terminating zero do not fit `room` bytes, the field is left empty and the
// result is false: an over-long path is refused, never cut short.
bool ComposeText(char *field, size_t room, const char *first, const char *second);

template <size_t Room> bool ComposeText(char (&field)[Room], const char *first, const char *second)
{
    return ComposeText(field, Room, first, second);
}

// The number of bytes of the character at `text`: 0 at the terminating zero,
// 2 for a lead byte of the ANSI code page followed by its trail byte, else 1.
size_t CharacterLength(const char *text);

// True when the last character of `text` is a backslash (not a trail byte 0x5C).
bool EndsWithBackslash(const char *text);

// The length of `path` up to and including its last backslash or colon
// character; 0 when it has none.
size_t FolderPartLength(const char *path);

// Blanks and control characters: the bytes 1 to 32. No trail byte of a
// multi-byte code page is one of them.
bool IsBlankOrControl(char c);

// Removes trailing blanks and control characters (1 to 32) in place.
void TrimTrailingBlanks(char *text);

// Compares two texts character by character, the single-byte letters a to z
// counted as A to Z; a lead byte and its trail byte compare as they are. 0 when
// equal, otherwise the difference of the first differing bytes (-255 to 255).
int CompareIgnoringAsciiCase(const char *first, const char *second);
