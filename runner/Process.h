// Running a 32-bit Windows program: what Win32Run's main does.
#pragma once

namespace Runner
{

// The commit Win32Run was built from, for --version (cmake/CommitVersion.cmake).
extern const char BuiltFromCommit[];

// Win32Run [OPTION]... PROGRAM.EXE [ARGUMENT]... (Win32Run --help)
//
// Loads PROGRAM.EXE and runs it until it ends; its exit status, or
// LoadRefusedStatus for a wrong command line or a program that is not
// started (not loaded, or no prefix), or the end of the process with
// RunFailedStatus when the run fails. --help and --version print to standard
// output and return 0.
int RunProgram(int argc, char **argv);

} // namespace Runner
