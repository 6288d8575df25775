// The names of instructions and processor exceptions in the runner's fault
// reports.
#include "runner/InstructionNames.h"

#include <stdio.h>
#include <string.h>

namespace Runner
{

void InstructionName(const unsigned char *code, size_t size, char *out, size_t room)
{
    // i ends at the first byte that is not a prefix. The extra code[i] != 0 test is needed because
    // strchr also matches the string's terminator, so without it a zero opcode byte would be
    // skipped as a prefix.
    size_t i = 0;
    // Prefixes: operand and address size, repeats, segments, lock.
    while (i < size && strchr("\x66\x67\xF2\xF3\x2E\x36\x3E\x26\x64\x65\xF0", code[i]) != nullptr &&
           code[i] != 0)
        i++;
    // When the bytes are all prefixes, or size is zero, there is no opcode to name.
    if (i >= size) {
        snprintf(out, room, "an instruction");
        return;
    }
    unsigned char op = code[i];
    const char *name = nullptr;
    // One-byte opcodes named directly. Any other opcode leaves name null, and only 0F is looked at
    // further below.
    switch (op) {
    case 0xFA:
        name = "cli";
        break;
    case 0xFB:
        name = "sti";
        break;
    case 0xF4:
        name = "hlt";
        break;
    case 0xE4:
    case 0xE5:
    case 0xEC:
    case 0xED:
        name = "in";
        break;
    case 0xE6:
    case 0xE7:
    case 0xEE:
    case 0xEF:
        name = "out";
        break;
    case 0x6C:
    case 0x6D:
        name = "ins";
        break;
    case 0x6E:
    case 0x6F:
        name = "outs";
        break;
    case 0xCF:
        name = "iret";
        break;
    case 0xCC:
        name = "int3";
        break;
    case 0xCE:
        name = "into";
        break;
    case 0xF1:
        name = "int1";
        break;
    case 0x8E:
        name = "mov to a segment register";
        break;
    // The vector comes from the immediate byte, e.g. CD 21 gives "int 0x21". When that byte is
    // beyond size, plain "int" is written.
    case 0xCD:
        if (i + 1 < size) {
            snprintf(out, room, "int 0x%02x", code[i + 1]);
            return;
        }
        name = "int";
        break;
    default:
        break;
    }
    // For 0F xx the ModRM byte supplies reg (bits 5..3) and whether the operand is memory (mod !=
    // 3). If the ModRM byte is missing, reg is 0 and memory is false.
    if (op == 0x0F && i + 1 < size) {
        unsigned char second = code[i + 1];
        unsigned reg = i + 2 < size ? (code[i + 2] >> 3) & 7 : 0;
        bool memory = i + 2 < size && (code[i + 2] >> 6) != 3;
        static const char *const Group6[8] = {"sldt", "str",  "lldt",  "ltr",
                                              "verr", "verw", "0f 00", "0f 00"};
        static const char *const Group7[8] = {"sgdt", "sidt",  "lgdt", "lidt",
                                              "smsw", "0f 01", "lmsw", "invlpg"};
        switch (second) {
        case 0x00:
            name = Group6[reg];
            break;
        case 0x01:
            // Register forms of 0F 01 are named from Group7 only for reg 4 and 6. For example, 0F
            // 01 E0 (mod 3, reg 4) gives "smsw", while 0F 01 D8 (mod 3, reg 3) gives the generic
            // text.
            name = memory || reg == 4 || reg == 6 ? Group7[reg] : "a system instruction (0f 01)";
            break;
        case 0x05:
            name = "syscall";
            break;
        case 0x06:
            name = "clts";
            break;
        case 0x07:
            name = "sysret";
            break;
        case 0x08:
            name = "invd";
            break;
        case 0x09:
            name = "wbinvd";
            break;
        case 0x0B:
            name = "ud2";
            break;
        // The register number is the ModRM reg field: 0F 20 C0 gives "mov from CR0", and 0F 22 D8
        // gives "mov to CR3".
        case 0x20:
            snprintf(out, room, "mov from CR%u", reg);
            return;
        case 0x21:
            snprintf(out, room, "mov from DR%u", reg);
            return;
        case 0x22:
            snprintf(out, room, "mov to CR%u", reg);
            return;
        case 0x23:
            snprintf(out, room, "mov to DR%u", reg);
            return;
        case 0x30:
            name = "wrmsr";
            break;
        case 0x31:
            name = "rdtsc";
            break;
        case 0x32:
            name = "rdmsr";
            break;
        case 0x33:
            name = "rdpmc";
            break;
        case 0x34:
            name = "sysenter";
            break;
        case 0x35:
            name = "sysexit";
            break;
        default:
            break;
        }
    }
    // Anything unmatched, including a lone 0F with no second byte, falls back to "an instruction".
    snprintf(out, room, "%s", name != nullptr ? name : "an instruction");
}

// Returns null for every number not listed (2, 9, 15, 18 and above), so callers must handle null.
const char *ExceptionName(uint32_t number)
{
    switch (number) {
    case 0:
        return "divide error";
    case 1:
        return "debug exception";
    case 3:
        return "breakpoint";
    case 4:
        return "overflow";
    case 5:
        return "bound range exceeded";
    case 6:
        return "invalid opcode";
    case 7:
        return "no math coprocessor";
    case 8:
        return "double fault";
    case 10:
        return "invalid task state segment";
    case 11:
        return "segment not present";
    case 12:
        return "stack-segment fault";
    case 13:
        return "general protection fault";
    case 14:
        return "page fault";
    case 16:
        return "floating-point error";
    case 17:
        return "alignment check";
    case 19:
        return "SIMD floating-point exception";
    default:
        return nullptr;
    }
}

namespace
{

// The legacy SSE instructions whose 16-byte memory operand must be aligned:
// by opcode map (1: 0F xx, 2: 0F 38 xx, 3: 0F 3A xx), mandatory prefix and
// opcode range. movups, movdqu, lddqu, the scalar forms and those with an
// 8-byte or smaller operand take any address; so do the MMX forms.
enum MandatoryPrefix : uint8_t { NoPrefix, Prefix66, PrefixF3, PrefixF2 };

// One row covers the opcodes first..last inclusive, within one opcode map and one mandatory
// prefix.
const struct AlignedRange {
    uint8_t map;
    MandatoryPrefix prefix;
    uint8_t first, last;
} AlignedOperands[] = {
    {1, NoPrefix, 0x14, 0x15}, {1, NoPrefix, 0x28, 0x29}, {1, NoPrefix, 0x2B, 0x2B},
    {1, NoPrefix, 0x51, 0x59}, {1, NoPrefix, 0x5B, 0x5F}, {1, NoPrefix, 0xC2, 0xC2},
    {1, NoPrefix, 0xC6, 0xC6}, {1, Prefix66, 0x14, 0x15}, {1, Prefix66, 0x28, 0x29},
    {1, Prefix66, 0x2B, 0x2B}, {1, Prefix66, 0x51, 0x51}, {1, Prefix66, 0x54, 0x6D},
    {1, Prefix66, 0x6F, 0x70}, {1, Prefix66, 0x74, 0x76}, {1, Prefix66, 0x7C, 0x7D},
    {1, Prefix66, 0x7F, 0x7F}, {1, Prefix66, 0xC2, 0xC2}, {1, Prefix66, 0xC6, 0xC6},
    {1, Prefix66, 0xD0, 0xD5}, {1, Prefix66, 0xD8, 0xEF}, {1, Prefix66, 0xF1, 0xF6},
    {1, Prefix66, 0xF8, 0xFE}, {1, PrefixF3, 0x5B, 0x5B}, {1, PrefixF3, 0x70, 0x70},
    {1, PrefixF2, 0x70, 0x70}, {1, PrefixF2, 0x7C, 0x7D}, {1, PrefixF2, 0xD0, 0xD0},
    {1, PrefixF2, 0xE6, 0xE6}, {2, Prefix66, 0x00, 0x0B}, {2, Prefix66, 0x10, 0x10},
    {2, Prefix66, 0x14, 0x15}, {2, Prefix66, 0x17, 0x17}, {2, Prefix66, 0x1C, 0x1E},
    {2, Prefix66, 0x28, 0x2B}, {2, Prefix66, 0x37, 0x41}, {2, Prefix66, 0xDB, 0xDF},
    {3, Prefix66, 0x08, 0x0F}, {3, Prefix66, 0x40, 0x42}, {3, Prefix66, 0x44, 0x44},
    {3, Prefix66, 0xDF, 0xDF},
};

// Linear scan: true when any row holds the opcode for this map and prefix.
bool NeedsAlignedOperand(int map, MandatoryPrefix prefix, uint8_t opcode)
{
    for (const AlignedRange &range : AlignedOperands)
        if (range.map == map && range.prefix == prefix && opcode >= range.first &&
            opcode <= range.last)
            return true;
    return false;
}

// Only movaps, movapd and movdqa get their own names; every other listed opcode is reported
// generically.
const char *AlignedName(int map, MandatoryPrefix prefix, uint8_t opcode)
{
    if (map == 1 && (opcode == 0x28 || opcode == 0x29))
        return prefix == Prefix66 ? "movapd" : "movaps";
    if (map == 1 && prefix == Prefix66 && (opcode == 0x6F || opcode == 0x7F))
        return "movdqa";
    return "an SSE instruction";
}

// The bytes of an instruction, read without passing its end.
class InstructionBytes
{
  public:
    // Next and Peek return 0 past size instead of reading beyond it, so a truncated instruction
    // decodes as zero bytes.
    InstructionBytes(const unsigned char *code, size_t size) : code(code), size(size) {}
    bool More() const { return at < size; }
    uint8_t Next() { return at < size ? code[at++] : 0; }
    uint8_t Peek(size_t ahead = 0) const { return at + ahead < size ? code[at + ahead] : 0; }
    // Little-endian: the bytes 78 56 34 12 give 0x12345678.
    uint32_t Next32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; i++)
            value |= static_cast<uint32_t>(Next()) << (8 * i);
        return value;
    }

  private:
    const unsigned char *code;
    size_t size;
    size_t at = 0;
};

} // namespace

// Returns 6 for a VEX or EVEX instruction, or 13 for an aligned SSE operand at a misaligned
// address, with why filled in; otherwise it returns -1. value is called with ModRM/SIB register
// numbers to compute the address. *variable is set only on the memory-operand path and is
// otherwise left untouched.
int ExceptionOfInstruction(const unsigned char *code, size_t size, GeneralRegister value, char *why,
                           size_t whyRoom, bool *variable)
{
    InstructionBytes bytes(code, size);
    bool operand16 = false, address16 = false, repeat = false, repeatNot = false;
    // Each prefix is first peeked and then consumed. The first non-prefix byte is left unread for
    // op. Segment and lock prefixes are consumed without effect.
    for (bool prefix = true; prefix && bytes.More();) {
        switch (bytes.Peek()) {
        case 0x66:
            operand16 = true;
            break;
        case 0x67:
            address16 = true;
            break;
        case 0xF3:
            repeat = true;
            break;
        case 0xF2:
            repeatNot = true;
            break;
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0x26:
        case 0x64:
        case 0x65:
        case 0xF0:
            break;
        default:
            prefix = false;
            continue;
        }
        bytes.Next();
    }
    uint8_t op = bytes.Next();
    // In 32-bit code C4, C5 and 62 with a register operand are the VEX and
    // EVEX prefixes (otherwise LES, LDS and BOUND).
    if ((op == 0xC4 || op == 0xC5 || op == 0x62) && (bytes.Peek() & 0xC0) == 0xC0) {
        snprintf(why, whyRoom, "%s, which the emulated processor does not offer",
                 op == 0x62 ? "an AVX-512 instruction (EVEX prefix)"
                            : "an AVX instruction (VEX prefix)");
        // 6 is the number that ExceptionName calls "invalid opcode".
        return 6;
    }
    if (op != 0x0F)
        return -1;
    int map = 1;
    uint8_t opcode = bytes.Next();
    // 0F 38 and 0F 3A select maps 2 and 3, and the opcode is the byte after them.
    if (opcode == 0x38 || opcode == 0x3A) {
        map = opcode == 0x38 ? 2 : 3;
        opcode = bytes.Next();
    }
    // The precedence is F3, then F2, then 66. For example, 66 F3 0F 6F counts as PrefixF3, which
    // matches no row, so it returns -1.
    MandatoryPrefix prefix = repeat      ? PrefixF3
                             : repeatNot ? PrefixF2
                             : operand16 ? Prefix66
                                         : NoPrefix;
    if (!NeedsAlignedOperand(map, prefix, opcode))
        return -1;
    uint8_t modrm = bytes.Next();
    int mod = modrm >> 6, rm = modrm & 7;
    // A register operand; 16-bit addressing, which no 32-bit program uses, is
    // left to the engine.
    if (mod == 3 || address16)
        return -1;
    *variable = true;
    uint32_t address = 0;
    // rm 4 brings a SIB byte, and index 4 means no index. SIB 0x88 gives value(1)*4 + value(0).
    // Base 5 with mod 0 means a disp32 replaces the base.
    if (rm == 4) {
        uint8_t sib = bytes.Next();
        int scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
        if (index != 4)
            address += value(index) << scale;
        if (base == 5 && mod == 0)
            address += bytes.Next32();
        else
            address += value(base);
    } else if (rm == 5 && mod == 0) {
        // mod 0 with rm 5 is an absolute 32-bit address with no register.
        address = bytes.Next32();
    } else {
        address = value(rm);
    }
    // The displacement follows any SIB byte: mod 1 adds a sign-extended byte (0xF0 adds -16), and
    // mod 2 adds a 32-bit word.
    if (mod == 1)
        address += static_cast<uint32_t>(static_cast<int8_t>(bytes.Next()));
    else if (mod == 2)
        address += bytes.Next32();
    // The operand is aligned when the low four bits are zero. For 0x1008, 0x1008 & 15 = 8, so the
    // fault is reported.
    if ((address & 15) == 0)
        return -1;
    snprintf(why, whyRoom,
             "%s with its 16-byte memory operand at 0x%08x, which is not 16-byte aligned",
             AlignedName(map, prefix, opcode), address);
    // 13 is the number that ExceptionName calls "general protection fault".
    return 13;
}

} // namespace Runner
