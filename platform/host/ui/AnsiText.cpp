#include "platform/host/ui/AnsiText.h"

#include "platform/posix/Codepage.h"

namespace HostUi
{

void WriteAnsi(FILE *file, const char *ansi, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        char utf8[4];
        fwrite(utf8, 1, EncodeUtf8(AnsiToUnicode(static_cast<unsigned char>(ansi[i])), utf8), file);
    }
}

} // namespace HostUi
