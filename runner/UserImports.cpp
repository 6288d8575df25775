// USER32.dll: dialogs, controls, texts, rectangles and message boxes, each by
// the host's window manager; the program's dialog procedures run from it.
#include "runner/Imports.h"
#include "runner/ProgramText.h"
#include "runner/WindowBridge.h"

#include <string.h>

namespace Runner
{

namespace
{

HINSTANCE HostInstance()
{
    return GetModuleHandleA(nullptr);
}

uint32_t CreateDialogParam(const Arguments &a)
{
    ProgramText name(a[1], "CreateDialogParamA's template name", true);
    HWND dialog = CreateDialogParamA(HostInstance(), name.get(), HostWindow(a[2]),
                                     HostDialogProcedure(a[3], name.get()),
                                     static_cast<LPARAM>(static_cast<int32_t>(a[4])));
    return ProgramWindow(dialog);
}

uint32_t DialogBoxParam(const Arguments &a)
{
    ProgramText name(a[1], "DialogBoxParamA's template name", true);
    INT_PTR result = DialogBoxParamA(HostInstance(), name.get(), HostWindow(a[2]),
                                     HostDialogProcedure(a[3], name.get()),
                                     static_cast<LPARAM>(static_cast<int32_t>(a[4])));
    return static_cast<uint32_t>(result);
}

uint32_t DestroyWindowImport(const Arguments &a)
{
    return static_cast<uint32_t>(DestroyWindow(HostWindow(a[0])));
}

uint32_t EndDialogImport(const Arguments &a)
{
    return static_cast<uint32_t>(
        EndDialog(HostWindow(a[0]), static_cast<INT_PTR>(static_cast<int32_t>(a[1]))));
}

uint32_t GetDesktopWindowImport(const Arguments &)
{
    return ProgramWindow(GetDesktopWindow());
}

uint32_t GetDlgItemImport(const Arguments &a)
{
    return ProgramWindow(GetDlgItem(HostWindow(a[0]), static_cast<int>(a[1])));
}

uint32_t GetDlgItemText(const Arguments &a)
{
    char text[ProgramTextRoom] = "";
    int room = static_cast<int>(a[3]);
    int hostRoom = room > ProgramTextRoom ? ProgramTextRoom : room;
    UINT length = GetDlgItemTextA(HostWindow(a[0]), static_cast<int>(a[1]), text, hostRoom);
    if (hostRoom > 0)
        CopyToProgram(a[2], text, length + 1, static_cast<uint32_t>(hostRoom),
                      "GetDlgItemTextA's buffer");
    return length;
}

uint32_t GetWindowRectImport(const Arguments &a)
{
    RECT rect;
    BOOL done = GetWindowRect(HostWindow(a[0]), a[1] == 0 ? nullptr : &rect);
    if (done) {
        int32_t sides[4] = {rect.left, rect.top, rect.right, rect.bottom};
        WriteMemory(a[1], sides, sizeof sides, "GetWindowRect's rectangle");
    }
    return static_cast<uint32_t>(done);
}

uint32_t MessageBox(const Arguments &a)
{
    ProgramText text(a[1], "MessageBoxA's text"), caption(a[2], "MessageBoxA's caption");
    return static_cast<uint32_t>(MessageBoxA(HostWindow(a[0]), text.get(), caption.get(), a[3]));
}

uint32_t MoveWindowImport(const Arguments &a)
{
    return static_cast<uint32_t>(MoveWindow(HostWindow(a[0]), static_cast<int>(a[1]),
                                            static_cast<int>(a[2]), static_cast<int>(a[3]),
                                            static_cast<int>(a[4]), static_cast<BOOL>(a[5])));
}

uint32_t SendMessage(const Arguments &a)
{
    return static_cast<uint32_t>(SendMessageFromProgram(HostWindow(a[0]), a[1], a[2], a[3]));
}

uint32_t SetDlgItemText(const Arguments &a)
{
    ProgramText text(a[2], "SetDlgItemTextA's text");
    return static_cast<uint32_t>(
        SetDlgItemTextA(HostWindow(a[0]), static_cast<int>(a[1]), text.get()));
}

uint32_t SetFocusImport(const Arguments &a)
{
    return ProgramWindow(SetFocus(HostWindow(a[0])));
}

uint32_t SetWindowText(const Arguments &a)
{
    ProgramText text(a[1], "SetWindowTextA's text");
    return static_cast<uint32_t>(SetWindowTextA(HostWindow(a[0]), text.get()));
}

const ImportDefinition Imports[] = {
    {"CreateDialogParamA", 5, CreateDialogParam},
    {"DestroyWindow", 1, DestroyWindowImport},
    {"DialogBoxParamA", 5, DialogBoxParam},
    {"EndDialog", 2, EndDialogImport},
    {"GetDesktopWindow", 0, GetDesktopWindowImport},
    {"GetDlgItem", 2, GetDlgItemImport},
    {"GetDlgItemTextA", 4, GetDlgItemText},
    {"GetWindowRect", 2, GetWindowRectImport},
    {"MessageBoxA", 4, MessageBox},
    {"MoveWindow", 6, MoveWindowImport},
    {"SendMessageA", 4, SendMessage},
    {"SetDlgItemTextA", 3, SetDlgItemText},
    {"SetFocus", 1, SetFocusImport},
    {"SetWindowTextA", 2, SetWindowText},
};

} // namespace

const ImportLibrary User32Library = {"USER32.dll", StandardCall, Imports,
                                     sizeof Imports / sizeof Imports[0]};

} // namespace Runner
