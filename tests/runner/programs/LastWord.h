// The test programs' choice of behaviour: the last word of the command line.
// Only what the runner offers is imported (lstrlenA, no C library parsing).
#pragma once

#include <windows.h>

static inline bool LastWordIs(const char *line, const char *word)
{
    int length = lstrlenA(line), wordLength = lstrlenA(word);
    if (length < wordLength + 1 || line[length - wordLength - 1] != ' ')
        return false;
    for (int i = 0; i < wordLength; i++)
        if (line[length - wordLength + i] != word[i])
            return false;
    return true;
}
