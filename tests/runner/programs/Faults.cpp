// Programs that go wrong while they run, chosen by the last word of the
// command line: "null-write" writes to address 0 after calling lstrlenA;
// "endless-loop" never ends; "runner-write" rewrites the entry of lstrlenA in
// the runner's region; "code-memmove" and "header-memmove" have memmove write
// into the program's code and headers; "wide-format" asks _vsnprintf for
// hundreds of conversions a billion characters wide; "control-format" gives
// _vsnprintf an unknown conversion in a format with terminal control bytes;
// "control-template" asks for a dialog template named with them;
// "invalid-opcode" executes ud2, "divide-by-zero" divides by zero,
// "thread-block" reads through FS, "kernel-jump" jumps to ring 0's code;
// "rect-at-top", "memmove-at-top" and "format-at-top" have GetWindowRect,
// memmove and _vsnprintf write past the end of the 4 GiB address space;
// "misaligned-movaps" reads an SSE operand aligned, then one that is not
// 16-byte aligned with the same instruction,
// "vzeroupper" executes an AVX instruction; "message-recursion" has its
// dialog procedure send itself a message for every message it gets;
// "call-flood" calls lstrlenA without end on a long text with terminal
// control bytes.
#include "LastWord.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Format(char *out, size_t room, const char *format, ...)
{
    va_list values;
    va_start(values, format);
    int length = _vsnprintf(out, room, format, values);
    va_end(values);
    return length;
}

// Through a pointer, so that the compiler calls msvcrt's and inlines nothing.
static void *(*volatile Move)(void *, const void *, size_t) = memmove;

static INT_PTR CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

static INT_PTR CALLBACK Recurse(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG || message == WM_USER)
        SendMessageA(dialog, WM_USER, 0, 0);
    return FALSE;
}

// An address that the compiler cannot know.
static void *At(UINT_PTR address)
{
    return reinterpret_cast<void *>(address + static_cast<UINT_PTR>(lstrlenA("")));
}

extern "C" void WinMainCRTStartup()
{
    const char *line = GetCommandLineA();
    // Counts the compiler cannot know, so that memmove stays a call.
    size_t one = static_cast<size_t>(lstrlenA("x"));
    if (LastWordIs(line, "null-write")) {
        volatile int *nowhere =
            reinterpret_cast<volatile int *>(static_cast<INT_PTR>(lstrlenA("")));
        *nowhere = 1;
    } else if (LastWordIs(line, "endless-loop")) {
        for (volatile unsigned counter = 0;; counter++) {
        }
    } else if (LastWordIs(line, "runner-write")) {
        // The entry point that the import table holds for lstrlenA.
        volatile unsigned char *entry = reinterpret_cast<volatile unsigned char *>(lstrlenA);
        entry[0] = 0xC3;
    } else if (LastWordIs(line, "code-memmove")) {
        Move(reinterpret_cast<void *>(WinMainCRTStartup), "\xC3", one);
    } else if (LastWordIs(line, "header-memmove")) {
        Move(GetModuleHandleA(nullptr), "ZM", one + 1);
    } else if (LastWordIs(line, "wide-format")) {
        static char format[370 * 11 + 1];
        static int values[370];
        for (int i = 0; i < 370; i++)
            memcpy(format + 11 * i, "%999999999d", 11);
        char text[64];
        _vsnprintf(text, sizeof text, format, reinterpret_cast<va_list>(values));
    } else if (LastWordIs(line, "control-format")) {
        char text[64];
        Format(text, sizeof text, "\x1b]0;title\x07\x1b[2J%q", 1);
    } else if (LastWordIs(line, "invalid-opcode")) {
        asm volatile("ud2");
    } else if (LastWordIs(line, "divide-by-zero")) {
        volatile int zero = 0;
        exit(lstrlenA("x") / zero);
    } else if (LastWordIs(line, "thread-block")) {
        // Windows' thread information block through FS, which the runner leaves null.
        unsigned block;
        asm volatile("movl %%fs:0x18, %0" : "=r"(block));
        exit(static_cast<int>(block));
    } else if (LastWordIs(line, "kernel-jump")) {
        asm volatile("ljmp $0x08, $0"); // to the kernel's code segment
    } else if (LastWordIs(line, "rect-at-top")) {
        GetWindowRect(GetDesktopWindow(), static_cast<RECT *>(At(0xFFFFFFF8)));
    } else if (LastWordIs(line, "memmove-at-top")) {
        Move(At(0xFFFFF000), GetModuleHandleA(nullptr), 0x2000 * one);
    } else if (LastWordIs(line, "format-at-top")) {
        Format(static_cast<char *>(At(0xFFFFFFF0)), 64, "%s and more", "a text of 20 bytes");
    } else if (LastWordIs(line, "misaligned-movaps")) {
        // The same instruction twice: aligned, which runs, then not.
        static char bytes[64] __attribute__((aligned(16)));
        for (size_t offset = 0; offset <= one; offset++)
            asm volatile(".byte 0x0f, 0x28, 0x00" ::"a"(bytes + offset)); // movaps (%eax), %xmm0
    } else if (LastWordIs(line, "vzeroupper")) {
        asm volatile(".byte 0xc5, 0xf8, 0x77"); // vzeroupper
    } else if (LastWordIs(line, "message-recursion")) {
        CreateDialogParamA(GetModuleHandleA(nullptr), "SetupBox", nullptr, Recurse, 0);
    } else if (LastWordIs(line, "call-flood")) {
        static char text[300];
        memset(text, 'x', sizeof text - 1);
        memcpy(text, "\x1b[2J\x07", 5);
        for (;;)
            lstrlenA(text);
    } else if (LastWordIs(line, "control-template")) {
        if (DialogBoxParamA(GetModuleHandleA(nullptr),
                            "\x1b[2J\x07"
                            "Box",
                            nullptr, Procedure, 0) == -1)
            exit(static_cast<int>(GetLastError() & 0xFF));
    }
    exit(0);
}
