// The prefix's settings (see PrefixSettings.h).
#include "platform/host/PrefixSettings.h"

#include "platform/declarations/Codepage.h"
#include "platform/host/HostPrefix.h"
#include "platform/host/HostSystemCalls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The default goes through TakeWindowsDirectory like a setting's value, so windowsFolder becomes
// "WINDOWS" by the same rules.
const char DefaultWindowsDirectory[] = "C:\\WINDOWS";

// The code page a setting is checked and written in, opened for each.
AnsiCodec SettingsCodec;

// Only spaces and tabs are blanks around a name or a value; any other whitespace stays part of the
// text.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The file's bytes, terminated, in `text` (PrefixSettingsRoom + 1 bytes); its
// length, 0 for no file, or -1 with the problem in `problem`. Only a regular
// file is read, opened without waiting, as a named pipe would make it wait.
long ReadSettingsFile(const char *path, char *text, char *problem, size_t room)
{
    // A missing file is no problem, and the caller keeps the defaults; any other failure to open
    // is told with errno's text.
    int file = HostSystem.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (file < 0) {
        if (errno == ENOENT)
            return 0;
        snprintf(problem, room, "%s: %s", path, strerror(errno));
        return -1;
    }
    struct stat status;
    if (HostSystem.fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        HostSystem.close(file);
        snprintf(problem, room, "%s: not a regular file", path);
        return -1;
    }
    long length = 0;
    for (;;) {
        // This asks for one byte past PrefixSettingsRoom. A 4096-byte file then reads 0 bytes more
        // and is taken, while a 4097th byte makes length exceed the room and the file is refused.
        ssize_t got = HostSystem.read(file, text + length, PrefixSettingsRoom + 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            snprintf(problem, room, "%s: %s", path, strerror(errno));
            HostSystem.close(file);
            return -1;
        }
        length += got;
        if (got == 0 || length > PrefixSettingsRoom)
            break;
    }
    HostSystem.close(file);
    if (length > PrefixSettingsRoom) {
        snprintf(problem, room, "%s: larger than %d bytes", path, PrefixSettingsRoom);
        return -1;
    }
    text[length] = '\0';
    // A zero byte would cut the text short without a word, so a file holding one is refused.
    if (strlen(text) != static_cast<size_t>(length)) {
        snprintf(problem, room, "%s: a zero byte in the text", path);
        return -1;
    }
    return length;
}

// The values of the file's lines, each with its line number (0: absent).
struct SettingLines {
    const char *windowsDirectory;
    int windowsDirectoryLine;
    const char *ansiCodePage;
    int ansiCodePageLine;
};

// One line, without its line break, into `lines`: null, or what is wrong with it.
const char *TakeLine(char *line, int number, SettingLines &lines)
{
    size_t length = strlen(line);
    // A final carriage return is dropped, so lines ending in CR LF read as lines ending in LF.
    if (length > 0 && line[length - 1] == '\r')
        line[--length] = '\0';
    while (IsBlank(*line))
        line++;
    // Only a # as the first non-blank character makes a comment; a # later in the line is part of
    // the value.
    if (*line == '\0' || *line == '#')
        return nullptr;
    // The first '=' splits the line, so a value may itself hold '='.
    char *equals = strchr(line, '=');
    if (!equals)
        return "a line without '='";
    char *end = equals;
    while (end > line && IsBlank(end[-1]))
        end--;
    *end = '\0';
    char *value = equals + 1;
    while (IsBlank(*value))
        value++;
    for (end = value + strlen(value); end > value && IsBlank(end[-1]);)
        *--end = '\0';
    // Names compare with case. A name repeated later replaces the earlier value and its line
    // number.
    if (strcmp(line, "WindowsDirectory") == 0) {
        lines.windowsDirectory = value;
        lines.windowsDirectoryLine = number;
    } else if (strcmp(line, "AnsiCodePage") == 0) {
        lines.ansiCodePage = value;
        lines.ansiCodePageLine = number;
    } else {
        return "an unknown setting (the ones known are WindowsDirectory and AnsiCodePage)";
    }
    return nullptr;
}

// A code page number that the platform serves as the ANSI code page; null,
// or what is wrong with it.
const char *TakeAnsiCodePage(const char *value, PrefixSettings &settings)
{
    unsigned number = 0;
    const char *digit = value;
    // The loop stops once the number reaches 100000, so a longer number stops on a digit and is
    // refused instead of overflowing. "932x" stops at 'x', and an empty value leaves digit at
    // value; both are refused.
    for (; *digit >= '0' && *digit <= '9' && number < 100000; digit++)
        number = number * 10 + static_cast<unsigned>(*digit - '0');
    if (digit == value || *digit != '\0')
        return "the ANSI code page must be a number, as 1252 or 932";
    // Opening the shared codec is the test that the platform serves this code page.
    if (!SettingsCodec.Open(number))
        return "an ANSI code page that this platform cannot serve (as 1252, 932, 936, 949 or "
               "950)";
    settings.ansiCodePage = number;
    return nullptr;
}

} // namespace

void DefaultPrefixSettings(PrefixSettings &settings)
{
    // The code page must be set first, as TakeWindowsDirectory encodes the names in
    // settings.ansiCodePage.
    settings.ansiCodePage = 1252;
    // The default's host folder follows from it as a setting's does.
    TakeWindowsDirectory(DefaultWindowsDirectory, settings);
}

const char *TakeWindowsDirectory(const char *value, PrefixSettings &settings)
{
    // The drive letter is copied as given, so "c:\Win" keeps its lowercase 'c' in
    // windowsDirectory.
    if ((value[0] != 'C' && value[0] != 'c') || value[1] != ':' || value[2] != '\\')
        return "the Windows directory must be a full path on drive C:, as C:\\WINDOWS";
    AnsiCodec &codec = SettingsCodec;
    if (!codec.Open(settings.ansiCodePage))
        return "an ANSI code page that this platform cannot serve";
    // Both results are built here and copied into settings only at the end, so any refusal leaves
    // settings unchanged.
    char ansi[WindowsDirectoryRoom];
    char folder[sizeof settings.windowsFolder];
    size_t used = 3;
    size_t folderUsed = 0;
    memcpy(ansi, value, 3);
    const char *name = value + 3; // the name being read
    // Each backslash or the end closes a name, which is checked and added to folder; every other
    // character is checked and encoded into ansi, one at a time.
    for (const char *c = name;;) {
        bool separator = *c == '\\' || *c == '\0';
        if (separator) {
            size_t length = static_cast<size_t>(c - name);
            // An empty name right after "C:\" at the end of the text means the root itself;
            // anywhere else it comes from a doubled or final backslash.
            if (length == 0)
                return *c == '\0' && c == value + 3
                           ? "the Windows directory cannot be the root of drive C:"
                           : "an empty name in the Windows directory (two backslashes, or one "
                             "at the end)";
            if ((length == 1 && name[0] == '.') || (length == 2 && !strncmp(name, "..", 2)))
                return "the Windows directory must not name . or ..";
            if (name[length - 1] == '.' || name[length - 1] == ' ')
                return "a name in the Windows directory ends with a period or a blank, which "
                       "Windows takes away";
            // The 2 keeps room for the '/' before this name and for the terminator.
            if (folderUsed + length + 2 > sizeof folder)
                return "the Windows directory is too long";
            if (folderUsed > 0)
                folder[folderUsed++] = '/';
            memcpy(folder + folderUsed, name, length);
            folderUsed += length;
            if (*c == '\0')
                break;
            // The limit counts bytes in the code page, so with 932 a two-byte character uses two
            // of the 247.
            if (used + 1 >= sizeof ansi)
                return "the Windows directory is too long (247 characters at most)";
            ansi[used++] = '\\';
            name = ++c;
            continue;
        }
        char32_t character;
        size_t size = DecodeUtf8(c, &character);
        if (size == 0)
            return "the Windows directory is not valid UTF-8";
        if (character < 0x20 || character == 0x7F)
            return "a control character in the Windows directory";
        // Only ASCII is looked up among the reserved characters; ':' is refused here too, past the
        // drive.
        if (character < 0x80 && strchr("<>:\"/|?*", static_cast<int>(character)))
            return "a character that Windows does not allow in a name (< > : \" / | ? *) in the "
                   "Windows directory";
        char bytes[2];
        size_t written = codec.Encode(character, bytes);
        if (written == 0) {
            // Static, so the text outlives the return; a later failure of this kind rewrites it.
            static char fault[80];
            snprintf(
                fault, sizeof fault, "a character of the Windows directory that %s%u cannot write",
                settings.ansiCodePage == 1252 ? "Windows-" : "code page ", settings.ansiCodePage);
            return fault;
        }
        if (used + written >= sizeof ansi)
            return "the Windows directory is too long (247 characters at most)";
        memcpy(ansi + used, bytes, written);
        used += written;
        c += size;
    }
    ansi[used] = '\0';
    folder[folderUsed] = '\0';
    memcpy(settings.windowsDirectory, ansi, used + 1);
    memcpy(settings.windowsFolder, folder, folderUsed + 1);
    return nullptr;
}

bool ReadPrefixSettings(const char *prefix, PrefixSettings &settings, char *problem, size_t room)
{
    DefaultPrefixSettings(settings);
    char path[HostPathRoom];
    int written = snprintf(path, sizeof path, "%s/settings", prefix);
    // A prefix too long to name its settings file counts as having no file: defaults, and true.
    if (written < 0 || static_cast<size_t>(written) >= sizeof path)
        return true; // no prefix that could hold the file
    char text[PrefixSettingsRoom + 1];
    long length = ReadSettingsFile(path, text, problem, room);
    if (length < 0)
        return false;
    // Values go into this copy, and settings is set only when every check passes, so a bad file
    // leaves the defaults.
    PrefixSettings taken = settings;
    SettingLines lines = {nullptr, 0, nullptr, 0};
    int number = 1;
    // Each '\n' is replaced by a terminator, so TakeLine sees one line; a file ending in '\n'
    // gives no extra empty line, as line then reaches text + length.
    for (char *line = text; line < text + length; number++) {
        char *end = strchr(line, '\n');
        if (end)
            *end = '\0';
        const char *wrong = TakeLine(line, number, lines);
        if (wrong) {
            snprintf(problem, room, "%s, line %d: %s", path, number, wrong);
            return false;
        }
        if (!end)
            break;
        line = end + 1;
    }
    // The code page first: the Windows directory is written in it.
    const char *wrong = nullptr;
    // When the code page is refused, the directory is not checked, and only the code page's line
    // is told.
    if (lines.ansiCodePage && (wrong = TakeAnsiCodePage(lines.ansiCodePage, taken)) != nullptr)
        number = lines.ansiCodePageLine;
    else if (lines.windowsDirectory &&
             (wrong = TakeWindowsDirectory(lines.windowsDirectory, taken)) != nullptr)
        number = lines.windowsDirectoryLine;
    if (wrong) {
        snprintf(problem, room, "%s, line %d: %s", path, number, wrong);
        return false;
    }
    settings = taken;
    return true;
}
