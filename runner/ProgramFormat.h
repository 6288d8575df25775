// printf-style formatting with the program's own arguments: the format and
// the argument list (a va_list of i386, a pointer to the 32-bit arguments on
// the emulated stack) are the program's.
#pragma once

#include "runner/Emulator.h"

#include <stddef.h>

namespace Runner
{

// Formats into `out` (room bytes, always terminated) and returns the length of
// the whole text, which may be more than fits. Conversions: %s (null as
// "(null)"), %c, %d, %i, %u, %x, %X, %o, %p and %%, with flags, a width and a
// precision given as digits, and the h and l sizes. Anything else (a width
// from the arguments, %n, a floating-point conversion) fails the run, naming
// the format.
size_t FormatFromProgram(const char *format, Address arguments, char *out, size_t room);

} // namespace Runner
