// A program that executes one privileged or system instruction, named by the
// last word of its command line ("dr7", "cli", "sysenter", ...): in user mode,
// where Windows runs a program, each of them ends the process. An unknown
// word ends it with status 1.
#include "LastWord.h"

#include <windows.h>

#include <stdlib.h>

static void DescriptorTable()
{
    static unsigned char table[6];
    asm volatile("lgdt %0" ::"m"(table));
}

static void ReadModelRegister()
{
    unsigned low, high;
    asm volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(0x10));
}

static void InvalidatePage()
{
    static int page;
    asm volatile("invlpg %0" ::"m"(page));
}

static const struct {
    const char *word;
    void (*execute)();
} Instructions[] = {
    {"dr7", [] { asm volatile("mov %%eax, %%dr7" ::"a"(0x400)); }},
    {"cr0", [] { asm volatile("mov %%eax, %%cr0" ::"a"(0)); }},
    {"cr3", [] { asm volatile("mov %%eax, %%cr3" ::"a"(0)); }},
    {"cr4", [] { asm volatile("mov %%eax, %%cr4" ::"a"(0)); }},
    {"cli", [] { asm volatile("cli"); }},
    {"in",
     [] {
         asm volatile("inb $0x60, %%al" ::: "eax");
     }},
    {"out", [] { asm volatile("outb %%al, $0x80" ::"a"(0)); }},
    {"lgdt", DescriptorTable},
    {"wrmsr", [] { asm volatile("wrmsr" ::"c"(0x10), "a"(0), "d"(0)); }},
    {"rdmsr", ReadModelRegister},
    {"invd", [] { asm volatile("invd"); }},
    {"invlpg", InvalidatePage},
    {"wbinvd", [] { asm volatile("wbinvd"); }},
    {"clts", [] { asm volatile("clts"); }},
    {"hlt", [] { asm volatile("hlt"); }},
    {"sysenter", [] { asm volatile("sysenter"); }},
    {"syscall", [] { asm volatile(".byte 0x0f, 0x05"); }},
    {"int2e", [] { asm volatile("int $0x2e"); }},
};

extern "C" void WinMainCRTStartup()
{
    const char *line = GetCommandLineA();
    for (const auto &instruction : Instructions) {
        if (LastWordIs(line, instruction.word)) {
            instruction.execute();
            exit(0);
        }
    }
    exit(1);
}
