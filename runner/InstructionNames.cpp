// The names of instructions and processor exceptions in the runner's fault
// reports.
#include "runner/InstructionNames.h"

#include <stdio.h>
#include <string.h>

namespace Runner
{

void InstructionName(const unsigned char *code, size_t size, char *out, size_t room)
{
    size_t i = 0;
    // Prefixes: operand and address size, repeats, segments, lock.
    while (i < size && strchr("\x66\x67\xF2\xF3\x2E\x36\x3E\x26\x64\x65\xF0", code[i]) != nullptr &&
           code[i] != 0)
        i++;
    if (i >= size) {
        snprintf(out, room, "an instruction");
        return;
    }
    unsigned char op = code[i];
    const char *name = nullptr;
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
    snprintf(out, room, "%s", name != nullptr ? name : "an instruction");
}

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

} // namespace Runner
