// ANSI texts on the terminal: the installer's texts are Windows-1252 bytes,
// the terminal, the answer lines and the trace speak UTF-8. The conversions
// themselves are the codec's (platform/posix/Codepage.h).
#pragma once

#include <stddef.h>
#include <stdio.h>

namespace HostUi
{

// Writes `length` ANSI bytes to `file` in UTF-8.
void WriteAnsi(FILE *file, const char *ansi, size_t length);

} // namespace HostUi
