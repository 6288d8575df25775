// ANSI texts on the terminal: a program's texts are bytes of the ANSI code
// page, the terminal, the answer lines and the trace speak UTF-8. The conversions
// themselves are the codec's (platform/declarations/Codepage.h).
#pragma once

#include <stddef.h>
#include <stdio.h>

namespace HostUi
{

// Whether a Unicode character is a control character: C0 (below 0x20), DEL
// or C1 (0x80 to 0x9F, which Windows-1252's five undefined bytes map to).
// Written raw, such characters are the terminal's commands (ESC, BEL, CSI).
bool IsControlCharacter(char32_t character);

// The character a terminal shows for one ANSI byte of a program's text: its
// Unicode character, but a control character shows as a middle dot (a lead
// byte alone as U+FFFD). Every program-supplied text bound for the terminal
// is shown so.
char32_t ShownCharacter(unsigned char ansi);

// The character a terminal shows for a Unicode character of a program's text.
char32_t ShownUnicode(char32_t character);

// Writes `length` ANSI bytes to a terminal stream in UTF-8, each character
// (one or two bytes, by the code page) as ShownCharacter shows it; the bytes
// written.
size_t WriteShownAnsi(FILE *file, const char *ansi, size_t length);

// Writes `length` ANSI bytes to `file` in UTF-8 as they are, for a writer
// that escapes the control characters in its own format (the trace's JSON);
// the bytes written.
size_t WriteAnsi(FILE *file, const char *ansi, size_t length);

} // namespace HostUi
