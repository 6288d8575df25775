// The window manager's finder over the program's own compiled resource file.
#include "platform/host/ProgramResources.h"

#include "platform/host/ui/DialogSource.h"
#include "platform/host/ui/DialogTemplate.h"

namespace
{

bool FindDialogInProgramResources(LPCSTR name, const BYTE **data, size_t *dataSize,
                                  char *storedName, size_t storedNameRoom)
{
    return HostUi::FindDialogResource(ProgramResourceFile, ProgramResourceFileSize, name, data,
                                      dataSize, storedName, storedNameRoom);
}

} // namespace

void UseProgramDialogTemplates()
{
    HostUi::SetDialogTemplateFinder(FindDialogInProgramResources);
}
