// Host file names compared as Windows compares names. The conversions
// between the installer's texts and the host's are the codec's
// (platform/declarations/Codepage.h).
#pragma once

// The upper-case form with which file names are compared: Windows compares
// names by a simple per-character upcase table, not by locale.
char32_t UpcaseForNames(char32_t character);

// True when two UTF-8 names are equal without regard to case. A name that is
// not valid UTF-8 equals only itself, byte for byte.
bool NamesMatch(const char *first, const char *second);
