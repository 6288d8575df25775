#include "installer/PathText.h"

#include "platform/WinApi.h"

#include <string.h>

namespace
{

// A byte counted without regard to the case of a to z. No lead byte is a
// letter, so only the trail bytes need keeping from it (below).
int Folded(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

} // namespace

bool ComposeText(char *field, size_t room, const char *first, const char *second)
{
    size_t firstLength = strlen(first);
    size_t secondLength = strlen(second);
    if (firstLength + secondLength >= room) {
        field[0] = '\0';
        return false;
    }
    // The first text may be the field itself: move, then append.
    memmove(field, first, firstLength);
    memcpy(field + firstLength, second, secondLength + 1);
    return true;
}

size_t CharacterLength(const char *text)
{
    if (text[0] == '\0')
        return 0;
    if (text[1] != '\0' && IsDBCSLeadByte(static_cast<BYTE>(text[0])))
        return 2;
    return 1;
}

bool EndsWithBackslash(const char *text)
{
    char last = '\0';
    for (size_t length; (length = CharacterLength(text)) > 0; text += length)
        last = length == 1 ? *text : '\0';
    return last == '\\';
}

size_t FolderPartLength(const char *path)
{
    size_t folderLength = 0;
    size_t offset = 0;
    for (size_t length; (length = CharacterLength(path + offset)) > 0; offset += length)
        if (length == 1 && (path[offset] == '\\' || path[offset] == ':'))
            folderLength = offset + 1;
    return folderLength;
}

bool IsBlankOrControl(char c)
{
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

void TrimTrailingBlanks(char *text)
{
    size_t length = strlen(text);
    while (length > 0 && IsBlankOrControl(text[length - 1]))
        text[--length] = '\0';
}

int CompareIgnoringAsciiCase(const char *first, const char *second)
{
    for (;;) {
        // A lead byte: its trail byte in either text is no letter.
        bool pair = CharacterLength(first) == 2 || CharacterLength(second) == 2;
        int a = Folded(*first++);
        int b = Folded(*second++);
        if (a != b || a == 0)
            return a - b;
        if (pair) {
            a = static_cast<unsigned char>(*first++);
            b = static_cast<unsigned char>(*second++);
            if (a != b)
                return a - b;
        }
    }
}
