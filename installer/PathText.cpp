#include "installer/PathText.h"

#include "platform/WinApi.h"

#include <string.h>

namespace
{

// Walks one text byte by byte, knowing of each byte whether it is a
// character of its own or a part of a two-byte character.
struct CharacterWalk {
    const char *text;
    bool trailNext = false; // the next byte is the trail byte of a pair

    // The next byte, 0 at the end and from then on; `single` tells whether it
    // is a character of its own.
    unsigned char Next(bool &single)
    {
        unsigned char byte = static_cast<unsigned char>(*text);
        single = !trailNext && CharacterLength(text) != 2;
        trailNext = !trailNext && !single;
        if (byte != 0)
            text++;
        return byte;
    }
};

int FoldedIfLetter(unsigned char byte, bool single)
{
    if (single && byte >= 'a' && byte <= 'z')
        return byte - ('a' - 'A');
    return byte;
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
    CharacterWalk firstWalk{first};
    CharacterWalk secondWalk{second};
    for (;;) {
        bool firstSingle, secondSingle;
        unsigned char firstByte = firstWalk.Next(firstSingle);
        unsigned char secondByte = secondWalk.Next(secondSingle);
        int a = FoldedIfLetter(firstByte, firstSingle);
        int b = FoldedIfLetter(secondByte, secondSingle);
        if (a != b || a == 0)
            return a - b;
    }
}
