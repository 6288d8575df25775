// The host's ANSI texts: the code page, its lead bytes, the conversion to
// UTF-16 and the length of an ANSI text. They stand on the one codec of every
// platform off Windows (platform/declarations/Codepage.cpp), which converts;
// what is the host's own here is that the prefix's settings name the code
// page (HostPrefix.cpp), and Windows' rules for the arguments.
#include "platform/WinApiExtras.h"

#include "platform/host/HostPrefix.h"
#include "platform/declarations/Codepage.h"

#include <string.h>

int WINAPI lstrlenA(LPCSTR text)
{
    return text ? static_cast<int>(strlen(text)) : 0;
}

UINT WINAPI GetACP()
{
    PrefixFolder(); // its settings name the code page
    return AnsiCodePage();
}

BOOL WINAPI IsDBCSLeadByte(BYTE testChar)
{
    PrefixFolder(); // its settings name the code page
    return IsAnsiLeadByte(testChar) ? TRUE : FALSE;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount,
                               LPWSTR wideChar, int wideCharCount)
{
    // The ANSI code page, whichever way it is named.
    if (codePage != CP_ACP && codePage != GetACP()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (!multiByte || multiByteCount == 0 || multiByteCount < -1 || wideCharCount < 0 ||
        (!wideChar && wideCharCount > 0) ||
        (wideChar && static_cast<const void *>(wideChar) == static_cast<const void *>(multiByte))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the whole text and its terminating zero.
    size_t count =
        multiByteCount == -1 ? strlen(multiByte) + 1 : static_cast<size_t>(multiByteCount);
    size_t room = static_cast<size_t>(wideCharCount);
    size_t units = 0;
    GetACP();
    for (size_t at = 0; at < count;) {
        char32_t character;
        at += Ansi().Decode(multiByte + at, count - at, &character);
        if (character == 0xFFFD && (flags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        // Every character of these code pages is one UTF-16 unit.
        if (room > 0 && units < room)
            wideChar[units] = static_cast<WCHAR>(character);
        units++;
    }
    if (room > 0 && units > room) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(units); // with no room given, the room needed
}
