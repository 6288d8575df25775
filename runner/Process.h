// Running a 32-bit Windows program: what Win32Run's main does.
#pragma once

namespace Runner
{

// Win32Run [--max-instructions N] [--max-seconds S] [--statistics] PROGRAM.EXE [ARGUMENTS]
//
// Loads PROGRAM.EXE and runs it until it ends; its exit status, or
// LoadRefusedStatus for a program that is not loaded, or the end of the
// process with RunFailedStatus when the run fails.
int RunProgram(int argc, char **argv);

} // namespace Runner
