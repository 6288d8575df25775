// msvcrt's _vsnprintf as the runner gives it to the program: the format and
// its arguments in emulated memory (an i386 va_list is a pointer to them), the
// text written into the program's buffer with msvcrt's bounds.
#include "runner/Emulator.h"
#include "runner/Imports.h"

#include <gtest/gtest.h>

#include <string.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

using Runner::Address;

struct Argument {
    enum Kind { NumberKind, TextKind, NullTextKind } kind;
    const char *text;
    uint32_t number;
};

struct Formatting {
    const char *format;
    std::vector<Argument> arguments;
    uint32_t count;     // the room that the program gives
    std::string buffer; // the bytes in the buffer afterwards, up to the first of the fill
    int32_t result;
};

void PrintTo(const Formatting &formatting, std::ostream *out)
{
    *out << '"' << formatting.format << "\" in " << formatting.count << " bytes";
}

const Argument NullText = {Argument::NullTextKind, nullptr, 0};

Argument Text(const char *text)
{
    return {Argument::TextKind, text, 0};
}

Argument Number(uint32_t number)
{
    return {Argument::NumberKind, nullptr, number};
}

const char Fill = '#';

// The installer's own messages first, then each conversion and msvcrt's bounds.
const Formatting Formattings[] = {
    {"File %s is missing!",
     {Text("Zarquel.TXT")},
     64,
     std::string("File Zarquel.TXT is missing!\0", 29),
     28},
    {"Zarquel software is not in Setup's folder:\n%s",
     {Text("D:\\DISK1\\")},
     128,
     std::string("Zarquel software is not in Setup's folder:\nD:\\DISK1\\\0", 53),
     52},
    {"%d|%i|%u|%x|%X|%o|%c|%%",
     {Number(static_cast<uint32_t>(-5)), Number(42), Number(4000000000u), Number(255), Number(255),
      Number(8), Number('A')},
     64,
     std::string("-5|42|4000000000|ff|FF|10|A|%\0", 30),
     29},
    {"[%5s|%-4d|%03u|%.2s|%ld]",
     {Text("ab"), Number(7), Number(9), Text("xyz"), Number(12)},
     64,
     std::string("[   ab|7   |009|xy|12]\0", 23),
     22},
    {"%p", {Number(0x401000)}, 16, std::string("00401000\0", 9), 8},
    {"%s", {NullText}, 16, std::string("(null)\0", 7), 6},
    // The text and its zero fit exactly.
    {"abc", {}, 4, std::string("abc\0", 4), 3},
    // No room for the zero: none is written, the count is the length.
    {"abcd", {}, 4, "abcd", 4},
    // Cut: the room filled, no zero, -1.
    {"abcdef", {}, 4, "abcd", -1},
    {"%s and more", {Text("Zarquel")}, 5, "Zarqu", -1},
    // A precision beyond any room is clipped, with the same text.
    {"%.999999999s|%.1s", {Text("ab"), Text("cd")}, 16, std::string("ab|c\0", 5), 4},
};

class Vsnprintf : public testing::TestWithParam<Formatting>
{
  protected:
    // Writable memory of the program's, for its texts, buffer and stack.
    static const Address ProgramData = 0x00100000;
    static const uint32_t ProgramDataSize = 0x10000;
    static Address NextByte;

    static void SetUpTestSuite()
    {
        char error[256];
        ASSERT_TRUE(Runner::StartEmulator({1000000, 10}, error, sizeof error)) << error;
        ASSERT_TRUE(Runner::MapMemory(ProgramData, ProgramDataSize));
        NextByte = ProgramData;
    }

    Address Place(const void *data, uint32_t size)
    {
        Address address = NextByte;
        NextByte += (size + 15) & ~15u;
        EXPECT_LE(NextByte, ProgramData + ProgramDataSize);
        Runner::WriteMemory(address, data, size, "a test's data");
        return address;
    }
};

TEST_P(Vsnprintf, WritesAsMsvcrtDoes)
{
    const Formatting &f = GetParam();
    std::vector<uint32_t> values;
    for (const Argument &argument : f.arguments) {
        if (argument.kind == Argument::TextKind)
            values.push_back(
                Place(argument.text, static_cast<uint32_t>(strlen(argument.text)) + 1));
        else
            values.push_back(argument.number); // 0 for the null text
    }
    uint32_t room = f.count + 16;
    std::string fill(room, Fill);
    Address buffer = Place(fill.data(), room);
    Address format = Place(f.format, static_cast<uint32_t>(strlen(f.format)) + 1);
    Address list = values.empty() ? Place("", 1)
                                  : Place(values.data(), static_cast<uint32_t>(4 * values.size()));
    uint32_t frame[5] = {0, buffer, f.count, format,
                         list}; // the return address, then the arguments
    Address stack = Place(frame, sizeof frame);

    const char *dll;
    Runner::Convention convention;
    const Runner::ImportDefinition *vsnprintf =
        Runner::FindImport("MSVCRT.DLL", "_vsnprintf", &dll, &convention);
    ASSERT_NE(vsnprintf, nullptr);
    EXPECT_EQ(convention, Runner::CCall);
    int32_t result = static_cast<int32_t>(vsnprintf->handler(Runner::Arguments(stack, *vsnprintf)));

    std::string written(room, '\0');
    Runner::ReadMemory(buffer, &written[0], room, "the test's buffer");
    EXPECT_EQ(result, f.result) << f.format;
    EXPECT_EQ(written.substr(0, written.find(Fill)), f.buffer) << f.format;
}

Address Vsnprintf::NextByte;

INSTANTIATE_TEST_SUITE_P(Formats, Vsnprintf, testing::ValuesIn(Formattings)); // numbered by row

} // namespace
