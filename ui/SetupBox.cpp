#include "ui/SetupBox.h"

#include "installer/InstallerState.h"
#include "installer/PathText.h"
#include "ui/CenterOnDesktop.h"
#include "ui/MessageReporter.h"
#include "ui/resources/ProductTexts.h"
#include "ui/resources/ResourceIds.h"

#include <string.h>

namespace
{

const char DefaultDestFolder[] = DefaultDestEntry "\\";

void OnInitDialog(HWND dialog)
{
    CenterOnDesktop(dialog);
    SendMessageA(GetDlgItem(dialog, DestFolderEdit), EM_LIMITTEXT, PathRoom, 0);
    SetDlgItemTextA(dialog, DestFolderEdit, InstallerState.DestFolder);
    SetDlgItemTextA(dialog, ProgramsFolderText, InstallerState.ProgramsFolder);
    SetFocus(GetDlgItem(dialog, IDOK));
}

// Reads the entry into DestFolder and brings it into the form "folder\".
// False when no backslash fits after it: a 259-character entry is refused
// rather than cut, since the shortened name would be another folder.
bool NormaliseEntry(HWND dialog)
{
    char *folder = InstallerState.DestFolder;
    GetDlgItemTextA(dialog, DestFolderEdit, folder, PathRoom);
    TrimTrailingBlanks(folder);

    size_t length = strlen(folder);
    if (length == 0)
        return ComposeText(InstallerState.DestFolder, DefaultDestFolder, "");
    // A final 0x5C that is the trail byte of a character is no backslash.
    if (EndsWithBackslash(folder))
        return true;
    if (length + 1 >= PathRoom)
        return false;
    folder[length] = '\\';
    folder[length + 1] = '\0';
    // An entry that ends in a lone lead byte (half a character, as a cut text
    // may) would take the backslash as its trail byte: the folder would not
    // end with a backslash, and every file would land beside it.
    return EndsWithBackslash(folder);
}

// Creates DestFolder, or asks before using one that exists. True when accepted.
bool CreateOrConfirmFolder()
{
    // CreateDirectoryA does not clear the last error when it succeeds.
    SetLastError(ERROR_SUCCESS);
    CreateDirectoryA(InstallerState.DestFolder, nullptr);
    switch (GetLastError()) {
    case ERROR_SUCCESS:
        return true;
    case ERROR_ALREADY_EXISTS:
        return ReportMessage(MakeMessageCode(MsgProceed, BtnOkCancel), FolderExistsText) == IDOK;
    case ERROR_PATH_NOT_FOUND:
        ReportMessage(MakeMessageCode(MsgError, BtnOk), InvalidPathText);
        return false;
    default:
        ReportMessage(MakeMessageCode(MsgError, BtnOk), InvalidSpecText);
        return false;
    }
}

void OnOk(HWND dialog)
{
    if (!NormaliseEntry(dialog) || IsBlankOrControl(InstallerState.DestFolder[0])) {
        ReportMessage(MakeMessageCode(MsgError, BtnOk), InvalidSpecText);
        return;
    }
    if (!CreateOrConfirmFolder())
        return;
    InstallerState.CopyNeeded =
        CompareIgnoringAsciiCase(InstallerState.DestFolder, InstallerState.SetupFolder);
    EndDialog(dialog, 1);
}

} // namespace

INT_PTR CALLBACK SetupBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(dialog);
        return FALSE; // the focus stays on OK

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOk(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
