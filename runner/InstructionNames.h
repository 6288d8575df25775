// The names of instructions and processor exceptions in the runner's fault
// reports.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace Runner
{

// The name of the instruction whose bytes are `code` ("mov to DR7", "cli",
// "int 0x2e", ...): the privileged and system instructions by name, anything
// else as "an instruction". Always terminated within `room`.
void InstructionName(const unsigned char *code, size_t size, char *out, size_t room);

// What processor exception `number` is called ("general protection fault"),
// or null for a number that is no exception.
const char *ExceptionName(uint32_t number);

// The general registers in the instruction encoding's order (EAX, ECX, EDX,
// EBX, ESP, EBP, ESI, EDI), as an instruction's memory operand names them.
typedef uint32_t (*GeneralRegister)(int number);

// The processor exception that the instruction whose bytes are `code` raises
// on the emulated processor (a Pentium 4 class: SSE to SSE4, no AVX) where
// the engine would run it on: 6 (invalid opcode) for an instruction with a
// VEX or EVEX prefix (AVX and later), 13 (general protection) for a legacy
// SSE instruction whose 16-byte memory operand is not 16-byte aligned
// (movaps, movdqa, addps ...). -1 for any other instruction. `why` says
// what is wrong ("movaps with its 16-byte memory operand at 0x0040a001, ...").
// `variable` is set when the answer depends on the registers (an operand's
// address), left alone otherwise.
int ExceptionOfInstruction(const unsigned char *code, size_t size, GeneralRegister value, char *why,
                           size_t whyRoom, bool *variable);

} // namespace Runner
