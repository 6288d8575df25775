// USER32.dll: dialogs, controls, texts, rectangles and message boxes, each by
// the host's window manager; the program's dialog procedures run from it.
#include "runner/ImportSignature.h"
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

// The operations that differ from the host's, by their Windows names.
namespace User32
{

uint32_t CreateDialogParamA(const Arguments &a)
{
    ProgramText name(a[1], "CreateDialogParamA's template name", true);
    HWND dialog = ::CreateDialogParamA(HostInstance(), name.get(), HostWindow(a[2]),
                                       HostDialogProcedure(a[3], name.get()),
                                       static_cast<LPARAM>(static_cast<int32_t>(a[4])));
    return ProgramWindow(dialog);
}

uint32_t DialogBoxParamA(const Arguments &a)
{
    ProgramText name(a[1], "DialogBoxParamA's template name", true);
    INT_PTR result = ::DialogBoxParamA(HostInstance(), name.get(), HostWindow(a[2]),
                                       HostDialogProcedure(a[3], name.get()),
                                       static_cast<LPARAM>(static_cast<int32_t>(a[4])));
    return static_cast<uint32_t>(result);
}

uint32_t SendMessageA(const Arguments &a)
{
    return static_cast<uint32_t>(SendMessageFromProgram(HostWindow(a[0]), a[1], a[2], a[3]));
}

} // namespace User32

constexpr ImportDefinition Imports[] = {
    Handled<decltype(::CreateDialogParamA)>("CreateDialogParamA", User32::CreateDialogParamA,
                                            "instance", "template", "owner", "procedure",
                                            "parameter"),
    PassedThrough<::DestroyWindow>("DestroyWindow", "window"),
    Handled<decltype(::DialogBoxParamA)>("DialogBoxParamA", User32::DialogBoxParamA, "instance",
                                         "template", "owner", "procedure", "parameter"),
    PassedThrough<::EndDialog>("EndDialog", "dialog", "result"),
    PassedThrough<::GetDesktopWindow>("GetDesktopWindow"),
    PassedThrough<::GetDlgItem>("GetDlgItem", "dialog", "id"),
    PassedThrough<::GetDlgItemTextA>("GetDlgItemTextA", "dialog", "id", "buffer", "size"),
    PassedThrough<::GetWindowRect>("GetWindowRect", "window", "rectangle"),
    PassedThrough<::MessageBoxA>("MessageBoxA", "owner", "text", "caption", "type"),
    PassedThrough<::MoveWindow>("MoveWindow", "window", "x", "y", "width", "height", "repaint"),
    Handled<decltype(::SendMessageA)>("SendMessageA", User32::SendMessageA, "window", "message",
                                      "wParam", "lParam"),
    PassedThrough<::SetDlgItemTextA>("SetDlgItemTextA", "dialog", "id", "text"),
    PassedThrough<::SetFocus>("SetFocus", "window"),
    PassedThrough<::SetWindowTextA>("SetWindowTextA", "window", "text"),
};

} // namespace

const ImportLibrary User32Library = {"USER32.dll", StandardCall, Imports,
                                     sizeof Imports / sizeof Imports[0]};

} // namespace Runner
