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

// In a prefix of their own: the ANSI code page is the prefix's.
class WideConversion : public HostTest
{
};
class TextCodec : public HostTest
{
};
class HostText : public HostTest
{
};

struct ConversionCase {
    const char *ansi;
    int count; // -1: with the terminating zero
    std::vector<char16_t> wide;
};

TEST_F(WideConversion, ConvertsWindows1252)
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

TEST_F(WideConversion, TooSmallABufferFailsWithInsufficientBuffer)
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

TEST_F(WideConversion, RefusesWhatWindowsRefuses)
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

TEST_F(HostText, lstrlenACountsBytes)
{
    EXPECT_EQ(lstrlenA("C:\\Zarquel\\"), 11);
    EXPECT_EQ(lstrlenA("Gr\xF6\xDF"
                       "e"),
              5);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

TEST_F(HostText, ConversionsAreBoundedAndExact)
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

TEST_F(HostText, NamesMatchWithoutRegardToCase)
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
TEST_F(TextCodec, BadUtf8IsRefusedByNamesAndReplacedInShownTexts)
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
TEST_F(TextCodec, TextThatDoesNotFitIsEmptiedOrCutAtACharacter)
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
TEST_F(TextCodec, HighBytesMapAsWindows1252)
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

namespace
{

// The ANSI code page for one test, Windows-1252 again afterwards.
struct CodePageInUse {
    explicit CodePageInUse(unsigned codePage) { EXPECT_TRUE(UseAnsiCodePage(codePage)); }
    ~CodePageInUse() { UseAnsiCodePage(1252); }
};

} // namespace

// Each code page's texts to UTF-8 (the host's file names) and back, byte for
// byte: trail bytes of 0x5C stay inside their character.
TEST_F(TextCodec, EachCodePageRoundTripsItsNames)
{
    const struct {
        unsigned codePage;
        const char *ansi;
        const char *utf8;
    } rows[] = {
        {932, "C:\\Zarquel\x95\x5C", "C:\\Zarquel\xE8\xA1\xA8"}, // 表
        {932, "C:\\\x83\x5C\\\x8B\x40\x94\x5C",
         "C:\\\xE3\x82\xBD\\\xE6\xA9\x9F\xE8\x83\xBD"}, // ソ\機能
        {932, "\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},  // half-width katakana, one byte each
        {936, "C:\\\xDF\x5C", "C:\\\xE9\x81\x8B"},      // 運
        {950, "C:\\\xA5\x5C", "C:\\\xE5\x8A\x9F"},      // 功
        {949, "C:\\\xC0\xA9\xB5\xB5", "C:\\\xEC\x9C\x88\xEB\x8F\x84"}, // 윈도
        {1252, "Gr\xF6\xDF\x80\x81", "Gr\xC3\xB6\xC3\x9F\xE2\x82\xAC\xC2\x81"},
        {1251, "\xCE\xD1\x98", "\xD0\x9E\xD0\xA1\xC2\x98"}, // ОС, an undefined byte
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.codePage << " " << row.utf8);
        CodePageInUse codePage(row.codePage);
        EXPECT_EQ(AnsiCodePage(), row.codePage);
        char utf8[64];
        char ansi[64];
        EXPECT_TRUE(AnsiToUtf8(row.ansi, utf8, sizeof utf8, TextFit::WholeOrEmpty));
        EXPECT_STREQ(utf8, row.utf8);
        EXPECT_TRUE(Utf8ToAnsi(row.utf8, ansi, sizeof ansi, TextFit::WholeOrEmpty));
        EXPECT_STREQ(ansi, row.ansi);
        // MultiByteToWideChar: one unit per character, the terminator included.
        char16_t wide[64];
        int units = MultiByteToWideChar(CP_ACP, 0, row.ansi, -1, wide, 64);
        ASSERT_GT(units, 0);
        EXPECT_EQ(MultiByteToWideChar(row.codePage, 0, row.ansi, -1, nullptr, 0), units);
        char back[64];
        EXPECT_TRUE(Utf16ToUtf8(wide, back, sizeof back, TextFit::WholeOrEmpty));
        EXPECT_STREQ(back, row.utf8);
        EXPECT_EQ(static_cast<size_t>(units), Utf16Length(row.utf8) + 1);
    }
}

// What a code page cannot write becomes '?' (never a best fit: the yen sign
// is not the backslash), and a lead byte without its trail is U+FFFD.
TEST_F(TextCodec, WhatACodePageCannotWriteOrReadIsReplaced)
{
    const struct {
        unsigned codePage;
        const char *utf8;
        const char *ansi;
    } toAnsi[] = {
        {932, "\xC2\xA5\\\xC3\xA9", "?\\?"}, // ¥ and é
        {932, "\xE8\xA1\xA8\xF0\x9F\x98\x80", "\x95\x5C?"},
        {936, "\xE3\x82\xBD\xEC\x9C\x88", "\xA5\xBD?"}, // ソ, 윈
        {1252, "\xE8\xA1\xA8", "?"},
    };
    for (const auto &row : toAnsi) {
        SCOPED_TRACE(row.utf8);
        CodePageInUse codePage(row.codePage);
        char ansi[16];
        EXPECT_TRUE(Utf8ToAnsi(row.utf8, ansi, sizeof ansi, TextFit::WholeOrEmpty));
        EXPECT_STREQ(ansi, row.ansi);
    }

    CodePageInUse codePage(932);
    EXPECT_TRUE(IsAnsiLeadByte(0x95));
    EXPECT_TRUE(IsAnsiLeadByte(0xE0));
    EXPECT_FALSE(IsAnsiLeadByte(0xB1));
    EXPECT_FALSE(IsAnsiLeadByte('\\'));
    char utf8[16];
    EXPECT_TRUE(AnsiToUtf8("a\x95", utf8, sizeof utf8, TextFit::WholeOrEmpty));
    EXPECT_STREQ(utf8, "a\xEF\xBF\xBD");
    char16_t wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x95", -1, wide, 8), 3);
    EXPECT_EQ(std::vector<char16_t>(wide, wide + 3), (std::vector<char16_t>{'a', 0xFFFD, 0}));
    // A counted text that ends on a lead byte: its trail is not read.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x95\x5C", 1, wide, 8), 1);
    EXPECT_EQ(wide[0], 0xFFFD);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\x95", -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // Another code page than the machine's is refused.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", -1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Two-byte characters count and cut as wholes.
    EXPECT_FALSE(AnsiToUtf8("\x95\x5C\x95\x5C", utf8, 6, TextFit::CutAtCharacter));
    EXPECT_STREQ(utf8, "\xE8\xA1\xA8");
    char ansi[4];
    EXPECT_FALSE(Utf8ToAnsi("a\xE8\xA1\xA8", ansi, 3, TextFit::CutAtCharacter));
    EXPECT_STREQ(ansi, "a");
}

// Only the code pages Windows offers as ANSI code pages, where iconv has them
// and writes each byte of a single-byte one (Windows' undefined 0x80-0x9F aside).
TEST_F(TextCodec, OnlyAnsiCodePagesAreServed)
{
    for (unsigned codePage : {932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1254u, 1256u, 1258u}) {
        AnsiCodec codec;
        EXPECT_TRUE(codec.Open(codePage)) << codePage;
        EXPECT_EQ(codec.CodePage(), codePage);
        codec.Close();
        EXPECT_EQ(codec.CodePage(), 0u);
    }
    // 874, 1253, 1255 and 1257 leave bytes above 0x9F undefined in iconv.
    for (unsigned codePage : {0u, 437u, 850u, 65001u, 1200u, 20127u, 874u, 1253u, 1255u, 1257u}) {
        AnsiCodec codec;
        EXPECT_FALSE(codec.Open(codePage)) << codePage;
        EXPECT_FALSE(UseAnsiCodePage(codePage)) << codePage;
        EXPECT_EQ(AnsiCodePage(), 1252u);
    }
}

// The kernel's lead-byte test follows the prefix's code page.
TEST_F(TextCodec, TheLeadByteTestFollowsTheCodePage)
{
    const struct {
        const char *settings;
        BYTE leads[4];  // lead bytes
        BYTE others[4]; // single bytes
    } cases[] = {
        {"", {}, {0x81, 0x95, 0xE0, '\\'}},
        {"AnsiCodePage=932", {0x81, 0x95, 0x9F, 0xE0}, {0x80, 0xA0, 0xB1, 0xFD}},
        {"AnsiCodePage=936", {0x81, 0xB9, 0xDF, 0xFE}, {0x80, 0x5C, 0x7F, 0xFF}},
        {"AnsiCodePage=949", {0x81, 0xB0, 0xC0, 0xFE}, {0x80, 0x41, 0x5C, 0xFF}},
        {"AnsiCodePage=950", {0x81, 0xA5, 0xB9, 0xFE}, {0x80, 0x41, 0x5C, 0xFF}},
        {"AnsiCodePage=1251", {}, {0x81, 0xCE, 0xD1, 0xFF}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.settings);
        std::string prefix = Scratch + "/" + std::to_string(&each - cases);
        WriteFile(prefix + "/settings", each.settings);
        UsePrefix(prefix.c_str());
        for (BYTE lead : each.leads)
            if (lead != 0) {
                EXPECT_TRUE(IsDBCSLeadByte(lead)) << int{lead};
            }
        for (BYTE other : each.others)
            EXPECT_FALSE(IsDBCSLeadByte(other)) << int{other};
        EXPECT_FALSE(IsDBCSLeadByte(0));
        EXPECT_FALSE(IsDBCSLeadByte('A'));
    }
}
