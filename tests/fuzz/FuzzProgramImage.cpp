// Win32Run's loader fed whole program files: the headers read, the sections
// placed and protected, the relocations applied, the imports bound, the
// resources looked up and every dialog template found read by the host's
// template reader. A file is loaded or refused with a message; the loader
// never reads outside the file or the image, and every resource it hands out
// lies inside the image.
#include "fuzz/FuzzCheck.h"
#include "platform/host/ui/DialogTemplate.h"
#include "runner/Emulator.h"
#include "runner/PeImage.h"

#include <string.h>

namespace
{

const uint16_t DialogType = 5; // RT_DIALOG

bool StartOnce()
{
    char error[256];
    // The loader runs no instruction: the limits are never reached.
    return Runner::StartEmulator({1, 1}, error, sizeof error);
}

void ReadDialog(const char *name)
{
    const uint8_t *data;
    size_t size;
    char stored[64];
    if (!Runner::FindImageResource(DialogType, name, &data, &size, stored, sizeof stored))
        return;
    Require(strnlen(stored, sizeof stored) < sizeof stored);
    static HostUi::DialogTemplate dialog;
    HostUi::ParseDialogTemplate(data, size, &dialog);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = StartOnce();
    Require(started);
    Runner::LoadedImage image;
    char error[1024] = "";
    if (Runner::LoadImageBytes(data, size, &image, error, sizeof error)) {
        Require(image.base >= 0x10000 && image.size > 0 && image.base + image.size > image.base &&
                image.base + image.size <= Runner::RunnerBase);
        ReadDialog("SETUPBOX");
        ReadDialog("showbox");
        ReadDialog("#1");
        ReadDialog(reinterpret_cast<const char *>(1));
    } else {
        Require(error[0] != '\0' && strnlen(error, sizeof error) < sizeof error);
    }
    Runner::UnloadImage();
    return 0;
}
