// The ANSI code page (Windows-1252) as MultiByteToWideChar converts it, and
// the text lengths the installer measures.
#include "HostFixture.h"

#include "platform/host/HostNames.h"
#include "platform/declarations/Codepage.h"

#include <iconv.h>
#include <string.h>
#include <vector>

namespace
{

struct ConversionCase {
    const char *ansi;
    int count; // -1: with the terminating zero
    std::vector<char16_t> wide;
};

TEST(MultiByteToWideChar, ConvertsWindows1252)
{
    const ConversionCase rows[] = {
        {"Zarquel", -1, {'Z', 'a', 'r', 'q', 'u', 'e', 'l', 0}},
        {"Gr\xF6\xDF"
         "e",
         -1,
         {'G', 'r', 0x00F6, 0x00DF, 'e', 0}},
        // The bytes 0x80 to 0x9F: euro sign, quotes, Ÿ, and the undefined ones
        // as the control characters of the same value.
        {"\x80\x84\x93\x9F\x81\x8D", -1, {0x20AC, 0x201E, 0x201C, 0x0178, 0x0081, 0x008D, 0}},
        {"\xA0\xFF", -1, {0x00A0, 0x00FF, 0}},
        // An explicit count converts just those bytes, zeros included.
        {"ab\0cd", 5, {'a', 'b', 0, 'c', 'd'}},
        {"\xE9t\xE9", 2, {0x00E9, 't'}},
    };
    for (const ConversionCase &row : rows) {
        char16_t wide[16];
        int converted = MultiByteToWideChar(CP_ACP, 0, row.ansi, row.count, wide, 16);
        ASSERT_EQ(converted, static_cast<int>(row.wide.size())) << row.ansi;
        EXPECT_EQ(std::vector<char16_t>(wide, wide + converted), row.wide) << row.ansi;
        // With no room given, the room needed.
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, row.ansi, row.count, nullptr, 0), converted);
    }
}

TEST(MultiByteToWideChar, TooSmallABufferFailsWithInsufficientBuffer)
{
    char16_t wide[8];
    for (char16_t &unit : wide)
        unit = u'#';
    SetLastError(0);
    // Five characters and the terminator do not fit five units.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                  "Gr\xF6\xDF"
                                  "e",
                                  -1, wide, 5),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(wide[5], u'#'); // nothing written beyond the room given
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                  "Gr\xF6\xDF"
                                  "e",
                                  -1, wide, 6),
              6);
}

TEST(MultiByteToWideChar, RefusesWhatWindowsRefuses)
{
    char16_t wide[8];
    struct {
        UINT codePage;
        DWORD flags;
        const char *text;
        int count;
        int room;
        DWORD error;
    } rows[] = {
        {CP_ACP, 0, nullptr, -1, 8, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "text", 0, 8, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "text", -2, 8, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0, "text", -1, -1, ERROR_INVALID_PARAMETER},
        {CP_ACP, 0x4, "text", -1, 8, ERROR_INVALID_FLAGS},
        {437, 0, "text", -1, 8, ERROR_INVALID_PARAMETER},
    };
    for (const auto &row : rows) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(row.codePage, row.flags, row.text, row.count, wide, row.room),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(row.error));
    }
    // The code page named by its number is the same as the ANSI code page.
    EXPECT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, "\x80", -1, wide, 8), 2);
    EXPECT_EQ(wide[0], 0x20AC);
}

TEST(lstrlenA, CountsBytes)
{
    EXPECT_EQ(lstrlenA("C:\\Zarquel\\"), 11);
    EXPECT_EQ(lstrlenA("Gr\xF6\xDF"
                       "e"),
              5);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

TEST(HostText, ConversionsAreBoundedAndExact)
{
    char out[16];
    EXPECT_TRUE(AnsiToUtf8("Gr\xF6\xDF"
                           "e\x80",
                           out, sizeof out, TextFit::WholeOrEmpty));
    EXPECT_STREQ(out, "Gr\xC3\xB6\xC3\x9F"
                      "e\xE2\x82\xAC");
    // "€" takes three bytes: "€€€€€" needs 16 with the terminator.
    EXPECT_FALSE(AnsiToUtf8("\x80\x80\x80\x80\x80", out, 15, TextFit::WholeOrEmpty));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(AnsiToUtf8("\x80\x80\x80\x80\x80", out, 16, TextFit::WholeOrEmpty));

    // Characters the code page lacks, and bytes that are not UTF-8, become '?'.
    EXPECT_TRUE(Utf8ToAnsi("\xC3\xB6\xE2\x82\xAC\xE4\xB8\xAD\xFF"
                           "a",
                           out, sizeof out, TextFit::WholeOrEmpty));
    EXPECT_STREQ(out, "\xF6\x80??a");

    const char16_t wide[] = {'a', 0x00E9, 0xD83D, 0xDE00, 0xDC00, 0};
    EXPECT_TRUE(Utf16ToUtf8(wide, out, sizeof out, TextFit::WholeOrEmpty));
    EXPECT_STREQ(out, "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(HostText, NamesMatchWithoutRegardToCase)
{
    struct {
        const char *first;
        const char *second;
        bool match;
    } rows[] = {
        {"Zarquel32.EXE", "zarquel32.exe", true},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "GR\xC3\x96\xC3\x9F"
         "E",
         true}, // Größe, GRÖßE
        {"\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF", "\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8", true}, // šœžÿ
        {"stra\xC3\x9F"
         "e",
         "STRASSE", false}, // no expansion, as Windows
        {"Zarquel", "Zarquel32", false},
        {"a\xFF", "A\xFF", false}, // not UTF-8: only the same bytes match
        {"a\xFF", "a\xFF", true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(NamesMatch(row.first, row.second), row.match) << row.first << " " << row.second;
}

// A byte that is not UTF-8: the strict decoder, for names, refuses it; the
// replacing one, for shown texts, takes it as one byte of U+FFFD.
TEST(TextCodec, BadUtf8IsRefusedByNamesAndReplacedInShownTexts)
{
    struct {
        const char *bytes;
        size_t length; // 0: not a character
        char32_t character;
    } rows[] = {
        {"\xE2\x82\xAC", 3, 0x20AC},      // a whole character
        {"\xF0\x9F\x98\x80", 4, 0x1F600}, // beyond the basic plane
        {"\xFF", 0, 0},                   // never in UTF-8
        {"\x82\xAC", 0, 0},               // a continuation byte first
        {"\xC0\xAF", 0, 0},               // overlong '/'
        {"\xED\xA0\x80", 0, 0},           // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},       // beyond U+10FFFF
        {"\xE2\x82", 0, 0},               // cut short by the end of the text
    };
    for (const auto &row : rows) {
        char32_t strict = 0;
        EXPECT_EQ(DecodeUtf8(row.bytes, &strict), row.length) << row.bytes;
        char32_t replaced = 0;
        size_t used = DecodeUtf8Replacing(row.bytes, &replaced);
        EXPECT_EQ(used, row.length == 0 ? 1 : row.length) << row.bytes;
        EXPECT_EQ(replaced, row.length == 0 ? U'\xFFFD' : row.character) << row.bytes;
        if (row.length > 0) {
            EXPECT_EQ(strict, row.character);
        }
    }
    char32_t character;
    EXPECT_EQ(DecodeUtf8("", &character), 0u);
    EXPECT_EQ(DecodeUtf8Replacing("", &character), 0u);
    // Made ANSI it is '?'; counted as a path's length, one unit.
    char ansi[8];
    EXPECT_TRUE(Utf8ToAnsi("a\xFF"
                           "b",
                           ansi, sizeof ansi, TextFit::WholeOrEmpty));
    EXPECT_STREQ(ansi, "a?b");
    EXPECT_EQ(Utf16Length("a\xFF"
                          "b\xF0\x9F\x98\x80"),
              5u);
}

// A text that does not fit: names and paths get nothing, shown texts are cut
// after the last whole character that fits, never inside a UTF-8 sequence or
// a surrogate pair, and nothing is written beyond the room.
TEST(TextCodec, TextThatDoesNotFitIsEmptiedOrCutAtACharacter)
{
    enum Conversion { FromAnsi, ToAnsi, FromUtf16 };
    const char16_t pair[] = {'a', 0xD83D, 0xDE00, 'b', 0}; // a, U+1F600, b
    struct {
        Conversion conversion;
        const char *text;
        size_t room;
        bool fits;
        const char *whole; // the output with TextFit::WholeOrEmpty
        const char *cut;   // with TextFit::CutAtCharacter
    } rows[] = {
        {FromAnsi,
         "a\x80"
         "b",
         6, true,
         "a\xE2\x82\xAC"
         "b",
         "a\xE2\x82\xAC"
         "b"},
        // "€" is three bytes: with room for two, "b" is not taken after it.
        {FromAnsi,
         "a\x80"
         "b",
         4, false, "", "a"},
        {FromAnsi,
         "a\x80"
         "b",
         5, false, "", "a\xE2\x82\xAC"},
        {FromAnsi, "abc", 1, false, "", ""},
        // One UTF-8 character is one ANSI byte, whatever its length.
        {ToAnsi, "\xE2\x82\xAC\xC3\xB6", 2, false, "", "\x80"},
        {ToAnsi, "\xE2\x82\xAC\xC3\xB6", 3, true, "\x80\xF6", "\x80\xF6"},
        {ToAnsi,
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         4, false, "", "Gr\xF6"},
        {FromUtf16, nullptr, 4, false, "", "a"},
        {FromUtf16, nullptr, 6, false, "", "a\xF0\x9F\x98\x80"},
        {FromUtf16, nullptr, 7, true,
         "a\xF0\x9F\x98\x80"
         "b",
         "a\xF0\x9F\x98\x80"
         "b"},
    };
    for (const auto &row : rows) {
        for (TextFit fit : {TextFit::WholeOrEmpty, TextFit::CutAtCharacter}) {
            char out[16];
            memset(out, '#', sizeof out);
            bool fitted = row.conversion == FromAnsi ? AnsiToUtf8(row.text, out, row.room, fit)
                          : row.conversion == ToAnsi ? Utf8ToAnsi(row.text, out, row.room, fit)
                                                     : Utf16ToUtf8(pair, out, row.room, fit);
            const char *expected = fit == TextFit::WholeOrEmpty ? row.whole : row.cut;
            SCOPED_TRACE(testing::Message() << "row " << (&row - rows) << ", room " << row.room);
            EXPECT_EQ(fitted, row.fits);
            EXPECT_STREQ(out, expected);
            EXPECT_EQ(out[row.room], '#');
        }
    }
    // No room: nothing written, and nothing fits.
    char none = '#';
    EXPECT_FALSE(AnsiToUtf8("", &none, 0, TextFit::CutAtCharacter));
    EXPECT_FALSE(Utf8ToAnsi("a", &none, 0, TextFit::WholeOrEmpty));
    EXPECT_EQ(none, '#');
}

// The bytes 0x80 to 0x9F against the C library's own Windows-1252 table, which
// leaves the five undefined bytes out: Windows maps those to the control
// characters of the same value. Each mapped character goes back to its byte.
TEST(TextCodec, HighBytesMapAsWindows1252)
{
    std::vector<int> undefined;
    iconv_t library = iconv_open("UTF-8", "CP1252");
    ASSERT_NE(library, reinterpret_cast<iconv_t>(-1));
    for (int byte = 0x80; byte <= 0x9F; byte++) {
        char in[2] = {static_cast<char>(byte), 0};
        char expected[8] = {};
        char *from = in;
        char *to = expected;
        size_t left = 1;
        size_t room = sizeof expected - 1;
        iconv(library, nullptr, nullptr, nullptr, nullptr);
        bool defined = iconv(library, &from, &left, &to, &room) != static_cast<size_t>(-1);
        char ours[8];
        ASSERT_TRUE(AnsiToUtf8(in, ours, sizeof ours, TextFit::WholeOrEmpty));
        char16_t character = AnsiToUnicode(static_cast<unsigned char>(byte));
        if (defined) {
            EXPECT_STREQ(ours, expected) << byte;
        } else {
            undefined.push_back(byte);
            EXPECT_EQ(character, byte);
        }
        EXPECT_EQ(UnicodeToAnsi(character), byte);
        EXPECT_EQ(UnicodeToAnsiOrDefault(character), static_cast<char>(byte));
    }
    iconv_close(library);
    EXPECT_EQ(undefined, (std::vector<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
    // A character the code page lacks has no byte; the default character is '?'.
    EXPECT_EQ(UnicodeToAnsi(0x4E2D), -1);
    EXPECT_EQ(UnicodeToAnsiOrDefault(0x4E2D), '?');
}

} // namespace
