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

} // namespace Runner
