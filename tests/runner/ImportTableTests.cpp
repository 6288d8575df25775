// The runner's import tables against the program's side of each call: every
// operation with the number of 4-byte stack arguments that a 32-bit caller
// pushes for it (what its decorated __stdcall name says, @4 per argument)
// and the convention that says who pops them. The runner derives the counts
// from the host's prototypes, where a parameter that is 8 bytes wide on the
// host (a pointer, an INT_PTR) still takes one word on the program's stack.
#include "runner/Imports.h"

#include <gtest/gtest.h>

#include <string.h>

#include <set>
#include <string>

namespace
{

struct Expected {
    const Runner::ImportLibrary *library;
    const char *name;
    int argumentCount;
};

const Expected Operations[] = {
    {&Runner::Kernel32Library, "CopyFileA", 3},
    {&Runner::Kernel32Library, "CreateDirectoryA", 2},
    {&Runner::Kernel32Library, "GetCommandLineA", 0},
    {&Runner::Kernel32Library, "GetFileAttributesA", 1},
    {&Runner::Kernel32Library, "GetLastError", 0},
    {&Runner::Kernel32Library, "GetModuleFileNameA", 3},
    {&Runner::Kernel32Library, "GetModuleHandleA", 1},
    {&Runner::Kernel32Library, "GetWindowsDirectoryA", 2},
    {&Runner::Kernel32Library, "IsDBCSLeadByte", 1},
    {&Runner::Kernel32Library, "MultiByteToWideChar", 6},
    {&Runner::Kernel32Library, "SetFileAttributesA", 2},
    {&Runner::Kernel32Library, "SetLastError", 1},
    {&Runner::Kernel32Library, "lstrlenA", 1},
    {&Runner::User32Library, "CreateDialogParamA", 5},
    {&Runner::User32Library, "DestroyWindow", 1},
    {&Runner::User32Library, "DialogBoxParamA", 5},
    {&Runner::User32Library, "EndDialog", 2},
    {&Runner::User32Library, "GetDesktopWindow", 0},
    {&Runner::User32Library, "GetDlgItem", 2},
    {&Runner::User32Library, "GetDlgItemTextA", 4},
    {&Runner::User32Library, "GetWindowRect", 2},
    {&Runner::User32Library, "MessageBoxA", 4},
    {&Runner::User32Library, "MoveWindow", 6},
    {&Runner::User32Library, "SendMessageA", 4},
    {&Runner::User32Library, "SetDlgItemTextA", 3},
    {&Runner::User32Library, "SetFocus", 1},
    {&Runner::User32Library, "SetWindowTextA", 2},
    {&Runner::Ole32Library, "CoCreateInstance", 5},
    {&Runner::Ole32Library, "CoInitialize", 1},
    {&Runner::MsvcrtLibrary, "_vsnprintf", 4},
    {&Runner::MsvcrtLibrary, "exit", 1},
    {&Runner::MsvcrtLibrary, "fclose", 1},
    {&Runner::MsvcrtLibrary, "fopen", 2},
    {&Runner::MsvcrtLibrary, "memmove", 3},
    {&Runner::MsvcrtLibrary, "strlen", 1},
};

TEST(ImportTables, EachOperationTakesTheArgumentsThatTheProgramPushes)
{
    std::set<std::string> listed;
    for (const Expected &expected : Operations) {
        const char *dll;
        Runner::Convention convention;
        const Runner::ImportDefinition *import =
            Runner::FindImport(expected.library->dll, expected.name, &dll, &convention);
        ASSERT_NE(import, nullptr) << expected.name;
        EXPECT_EQ(import->argumentCount, expected.argumentCount) << expected.name;
        listed.insert(std::string(expected.library->dll) + "!" + expected.name);
    }
    const Runner::ImportLibrary *libraries[] = {&Runner::Kernel32Library, &Runner::User32Library,
                                                &Runner::Ole32Library, &Runner::MsvcrtLibrary};
    for (const Runner::ImportLibrary *library : libraries)
        for (int i = 0; i < library->count; i++)
            EXPECT_EQ(listed.count(std::string(library->dll) + "!" + library->imports[i].name), 1u)
                << library->dll << "!" << library->imports[i].name << " has no expected count here";
}

} // namespace
