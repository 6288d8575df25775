#include "installer/Installation.h"

#include "installer/FileManifest.h"
#include "installer/InstallerState.h"
#include "installer/PathText.h"
#include "installer/ProblemFlags.h"
#include "shell/Shortcut.h"
#include "ui/MessageReporter.h"
#include "ui/SetupBox.h"
#include "ui/ShowBox.h"
#include "ui/resources/ProductTexts.h"

namespace
{

// Points `programName` in DestFolder from `linkName` in ProgramsFolder.
HRESULT WriteShortcut(const char *programName, const char *linkName, const char *description)
{
    ComposeText(InstallerState.ShortcutPath, InstallerState.ProgramsFolder, linkName);
    if (!ComposeText(InstallerState.TargetPath, InstallerState.DestFolder, programName))
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    return CreateShortcut(InstallerState.TargetPath, InstallerState.DestFolder,
                          InstallerState.ShortcutPath, description);
}

void ReportOutcome(uint32_t problemFlags)
{
    if (problemFlags & FilesIncomplete)
        ReportMessage(MakeMessageCode(MsgWarning, BtnOk), FilesMissingText);
    if (problemFlags & ShortcutFailed)
        ReportMessage(MakeMessageCode(MsgError, BtnOk), StartMenuFailedText);
    if (problemFlags == 0)
        ReportMessage(MakeMessageCode(MsgInformation, BtnOk), FinishedText);
}

} // namespace

int RunInstallation(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    uint32_t problemFlags = 0;

    DeriveSetupFolder(instance);
    DeriveProgramsFolder();

    if (!PresentInSetupFolder(MainProgramName)) {
        ReportMessage(MakeMessageCode(MsgError, BtnOk), NotInSetupFolderFormat,
                      InstallerState.SetupFolder);
        return 0;
    }

    // Only a cancelled dialog ends the run; a dialog that could not be made (-1) goes on.
    if (DialogBoxParamA(instance, "SetupBox", nullptr, SetupBoxProc, 0) == 0)
        return 0;

    HWND progressWindow = CreateDialogParamA(instance, "ShowBox", nullptr, ShowBoxProc, 0);

    for (int row = 0; row < ManifestRowCount; row++)
        InstallManifestRow(row, problemFlags);

    SetWindowTextA(InstallerState.StatusLine, "  Creating Start Menu shortcuts...");
    CoInitialize(nullptr);
    // Either shortcut missing from the Start Menu is a failure the user must
    // hear of; both are tried whatever the first one gave.
    if (FAILED(WriteShortcut(MainProgramName, ZarquelLinkName, ZarquelLinkDescription)))
        problemFlags |= ShortcutFailed;
    if (FAILED(WriteShortcut(MirtanLinkProgram, MirtanLinkName, MirtanLinkDescription)))
        problemFlags |= ShortcutFailed;

    SendMessageA(progressWindow, WM_CLOSE, 0, 0);

    ReportOutcome(problemFlags);
    return 0;
}
