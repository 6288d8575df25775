// What went wrong in one run, gathered by the manifest rule and the sequence
// and turned into the closing report.
#pragma once

#include <stdint.h>

// A manifest file was missing or could not be copied.
const uint32_t FilesIncomplete = 1;
// A Start Menu shortcut could not be written.
const uint32_t ShortcutFailed = 2;
