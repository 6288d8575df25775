// A program that misuses the shell link object, chosen by the last word of
// the command line: a method of one interface called with the object of
// another ("link-method-on-file": IShellLinkA::SetPath with the
// IPersistFile pointer; "class-id-on-link": IPersist::GetClassID with the
// link; "save-on-link": IPersistFile::Save with the link), a call through a
// slot that the interface's table does not have ("slot-past-table": slot 20
// of IPersistFile's), and the interface pointer written past the end of the
// address space ("pointer-at-top"). "well-used" uses both interfaces as
// they are meant to be and ends with 0.
#include "LastWord.h"

#include <windows.h>

#include <objidl.h>
#include <shlobj.h>
#include <stdlib.h>

typedef HRESULT(WINAPI *TextMethod)(void *self, LPCSTR text);
typedef HRESULT(WINAPI *ClassIdMethod)(void *self, CLSID *identifier);
typedef HRESULT(WINAPI *SaveMethod)(void *self, LPCOLESTR name, BOOL remember);
typedef HRESULT(WINAPI *NoArguments)(void *self);

// The method in `slot` of the table of the interface pointer `object`.
template <typename Method> static Method Slot(void *object, int slot)
{
    return reinterpret_cast<Method>((*static_cast<void ***>(object))[slot]);
}

extern "C" void WinMainCRTStartup()
{
    const char *line = GetCommandLineA();
    if (FAILED(CoInitialize(nullptr)))
        exit(10);
    if (LastWordIs(line, "pointer-at-top")) {
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                         reinterpret_cast<void **>(static_cast<INT_PTR>(-2)));
        exit(11);
    }
    IShellLinkA *link = nullptr;
    IPersistFile *file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void **>(&link))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))))
        exit(12);
    CLSID identifier;
    if (LastWordIs(line, "link-method-on-file"))
        Slot<TextMethod>(link, 20)(file, "C:\\Zarquel\\Zarquel32.exe");
    else if (LastWordIs(line, "class-id-on-link"))
        Slot<ClassIdMethod>(file, 3)(link, &identifier);
    else if (LastWordIs(line, "save-on-link"))
        Slot<SaveMethod>(file, 6)(link, L"C:\\Zarquel.lnk", TRUE);
    else if (LastWordIs(line, "slot-past-table"))
        Slot<NoArguments>(file, 20)(file);
    else if (LastWordIs(line, "well-used"))
        exit(link->SetPath("C:\\Zarquel\\Zarquel32.exe") == S_OK &&
                     file->GetClassID(&identifier) == S_OK && file->Release() == 1 &&
                     link->Release() == 0
                 ? 0
                 : 13);
    exit(14);
}
