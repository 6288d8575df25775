#include "runner/ProgramText.h"

namespace Runner
{

ProgramText::ProgramText(Address address, const char *what, bool mayBeResourceId)
{
    if (address == 0 || (mayBeResourceId && address < 0x10000)) {
        pointer = reinterpret_cast<const char *>(static_cast<uintptr_t>(address));
        return;
    }
    ReadText(address, text, sizeof text, what);
    pointer = text;
}

ProgramWideText::ProgramWideText(Address address, const char *what)
{
    pointer = nullptr;
    if (address == 0)
        return;
    for (uint32_t i = 0; i < ProgramTextRoom; i++) {
        CheckRange(address, 2 * (uint64_t{i} + 1), what);
        text[i] = ReadHalf(address + 2 * i, what);
        if (text[i] == 0) {
            pointer = text;
            return;
        }
    }
    FailRun("%s: the UTF-16 text at 0x%08x is longer than the %d units that the runner takes "
            "(last import called: %s)",
            what, address, ProgramTextRoom - 1, LastImportCalled());
}

void CopyToProgram(Address address, const void *data, uint32_t count, uint32_t room,
                   const char *what)
{
    WriteMemory(address, data, count < room ? count : room, what);
}

} // namespace Runner
