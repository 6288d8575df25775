// The faults that the runner raises itself, before an instruction runs,
// where the emulator would run it on: a VEX or EVEX prefix (an invalid
// opcode on a processor without AVX), and a legacy SSE instruction whose
// 16-byte memory operand is not aligned (a general protection fault), its
// address worked out from the registers as the processor would.
#include "runner/InstructionNames.h"
#include "tests/runner/TestNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI: EAX aligned, the others not, so
// that the operand's address tells which registers were taken.
uint32_t Registers(int number)
{
    static const uint32_t values[8] = {0x00404000, 0x00404001, 0x00404002, 0x00404003,
                                       0x003eff04, 0x003eff05, 0x00404006, 0x00404007};
    return values[number];
}

struct Case {
    const char *what;
    std::vector<unsigned char> code;
    int exception;       // -1: the instruction runs
    const char *address; // the operand's address in the report, for 13
    bool variable;       // whether the answer depends on the registers
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.what;
}

const Case Cases[] = {
    {"movaps from [eax], aligned", {0x0F, 0x28, 0x00}, -1, nullptr, true},
    {"movaps from [ecx]", {0x0F, 0x28, 0x01}, 13, "0x00404001", true},
    {"movaps to [eax+1]", {0x0F, 0x29, 0x40, 0x01}, 13, "0x00404001", true},
    {"movaps from [eax+0x10], disp32", {0x0F, 0x28, 0x80, 0x10, 0, 0, 0}, -1, nullptr, true},
    {"movaps register to register", {0x0F, 0x28, 0xC1}, -1, nullptr, false},
    {"movaps from [0x00404008], absolute",
     {0x0F, 0x28, 0x05, 0x08, 0x40, 0x40, 0},
     13,
     "0x00404008",
     true},
    {"movaps from [eax+ecx*2+1], SIB", {0x0F, 0x28, 0x44, 0x48, 0x01}, 13, "0x00c0c003", true},
    {"movaps from [ebx*4+4], SIB without base",
     {0x0F, 0x28, 0x04, 0x9D, 0x04, 0, 0, 0},
     -1,
     nullptr,
     true},
    {"movapd from [edx]", {0x66, 0x0F, 0x28, 0x02}, 13, "0x00404002", true},
    {"movdqa from [esi]", {0x66, 0x0F, 0x6F, 0x06}, 13, "0x00404006", true},
    {"movdqu from [esi]", {0xF3, 0x0F, 0x6F, 0x06}, -1, nullptr, false},
    {"movups from [ecx]", {0x0F, 0x10, 0x01}, -1, nullptr, false},
    {"addps from [ecx]", {0x0F, 0x58, 0x01}, 13, "0x00404001", true},
    {"addss from [ecx], scalar", {0xF3, 0x0F, 0x58, 0x01}, -1, nullptr, false},
    {"paddd from [ecx], MMX", {0x0F, 0xFE, 0x01}, -1, nullptr, false},
    {"paddd from [ecx], SSE2", {0x66, 0x0F, 0xFE, 0x01}, 13, "0x00404001", true},
    {"pshufb from [ecx], SSSE3", {0x66, 0x0F, 0x38, 0x00, 0x01}, 13, "0x00404001", true},
    {"pmovsxbw from [ecx], 8 bytes", {0x66, 0x0F, 0x38, 0x20, 0x01}, -1, nullptr, false},
    {"pcmpestri from [ecx], unaligned by design",
     {0x66, 0x0F, 0x3A, 0x61, 0x01, 0x00},
     -1,
     nullptr,
     false},
    {"movaps through FS from [ecx]", {0x64, 0x0F, 0x28, 0x01}, 13, "0x00404001", true},
    {"vzeroupper", {0xC5, 0xF8, 0x77}, 6, nullptr, false},
    {"vmovaps with a three-byte VEX", {0xC4, 0xE1, 0x78, 0x28, 0x00}, 6, nullptr, false},
    {"an EVEX instruction", {0x62, 0xF1, 0x7C, 0x48, 0x28, 0x00}, 6, nullptr, false},
    {"lds, not VEX", {0xC5, 0x00}, -1, nullptr, false},
    {"bound, not EVEX", {0x62, 0x00}, -1, nullptr, false},
    {"an ordinary mov", {0x8B, 0x01}, -1, nullptr, false},
    {"a lone prefix", {0x66}, -1, nullptr, false},
    {"movaps cut short", {0x0F, 0x28}, -1, nullptr, true},
};

class InstructionCheck : public testing::TestWithParam<Case>
{
};

TEST_P(InstructionCheck, RaisesWhatTheProcessorWould)
{
    const Case &c = GetParam();
    char why[128] = "";
    bool variable = false;
    int exception = Runner::ExceptionOfInstruction(c.code.data(), c.code.size(), Registers, why,
                                                   sizeof why, &variable);
    EXPECT_EQ(exception, c.exception);
    // The runner takes an answer that holds whatever the registers as lasting.
    EXPECT_EQ(variable, c.variable);
    if (c.exception == 13) {
        EXPECT_THAT(why, testing::HasSubstr(std::string("operand at ") + c.address +
                                            ", which is not 16-byte aligned"));
    } else if (c.exception == 6) {
        EXPECT_THAT(why, testing::HasSubstr("which the emulated processor does not offer"));
    }
}

INSTANTIATE_TEST_SUITE_P(Instructions, InstructionCheck, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return NameOf(info.param.what);
                         });

} // namespace
