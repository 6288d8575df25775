// Programs that go wrong while they run, chosen by the command line:
// "null-write" writes to address 0 after calling lstrlenA; "endless-loop"
// never ends.
#include <windows.h>

#include <stdlib.h>

// Whether the command line ends with `word`; only what the runner offers is imported.
static bool Ends(const char *line, const char *word)
{
    int length = lstrlenA(line), wordLength = lstrlenA(word);
    if (length < wordLength)
        return false;
    for (int i = 0; i < wordLength; i++)
        if (line[length - wordLength + i] != word[i])
            return false;
    return true;
}

extern "C" void WinMainCRTStartup()
{
    const char *line = GetCommandLineA();
    if (Ends(line, "null-write")) {
        volatile int *nowhere =
            reinterpret_cast<volatile int *>(static_cast<INT_PTR>(lstrlenA("")));
        *nowhere = 1;
    } else if (Ends(line, "endless-loop")) {
        for (volatile unsigned counter = 0;; counter++) {
        }
    }
    exit(0);
}
