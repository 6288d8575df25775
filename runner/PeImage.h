// Loading a 32-bit Windows program as Windows does: the PE32 headers checked
// (i386, an executable for the GUI subsystem), the sections mapped at the
// image base (moved with its relocations when that place is taken), the
// import table bound by DLL and name to the runner's operations, and the
// resources kept for the dialog manager.
#pragma once

#include "runner/Emulator.h"

#include <stddef.h>
#include <stdint.h>

namespace Runner
{

struct LoadedImage {
    Address base;
    uint32_t size;
    Address entry;
    uint32_t stackReserve;
    // The executable sections, from the first to the end of the last.
    Address codeBegin, codeEnd;
};

// Reads the file at `path` and maps it into the emulated memory. False with
// the reason in `error` when the file is not a program that the runner runs:
// not PE32, not i386, not a GUI executable, an import that the runner does
// not implement (named with its DLL), no application manifest, more sections
// (96), imported DLLs (64), imports (4096) or longer import names (255 bytes)
// than any such program has.
bool LoadImage(const char *path, LoadedImage *image, char *error, size_t errorRoom);
// The same from the file's bytes.
bool LoadImageBytes(const uint8_t *file, size_t size, LoadedImage *image, char *error,
                    size_t errorRoom);
// Forgets the image and frees its memory, emulated and the runner's, so that
// another may load (the loader's fuzz target loads one after another).
void UnloadImage();

// The resource of type `type` and name `name` in the loaded program, found as
// Windows' FindResource does: a name without regard to case, "#N" or an
// integer resource (a value below 0x10000) for an ordinal. The first language
// counts. Its bytes, and its stored name in ANSI ("#N" for an ordinal).
bool FindImageResource(uint16_t type, const char *name, const uint8_t **data, size_t *size,
                       char *storedName, size_t storedNameRoom);

} // namespace Runner
