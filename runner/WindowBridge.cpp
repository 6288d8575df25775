#include "runner/WindowBridge.h"

#include "runner/ProgramCalls.h"
#include "runner/ProgramText.h"

#include <stdio.h>
#include <string.h>

namespace Runner
{

namespace
{

// The program's dialog procedures, one native thunk each.
enum { MaxProcedures = 8 };

struct ProgramProcedure {
    Address address;
    char what[128];
};

ProgramProcedure Procedures[MaxProcedures];
int ProcedureCount = 0;

const char *KnownMessage(UINT message)
{
    switch (message) {
    case WM_INITDIALOG:
        return "WM_INITDIALOG";
    case WM_COMMAND:
        return "WM_COMMAND";
    case WM_CLOSE:
        return "WM_CLOSE";
    case WM_SETTEXT:
        return "WM_SETTEXT";
    case WM_GETTEXT:
        return "WM_GETTEXT";
    case WM_DESTROY:
        return "WM_DESTROY";
    case EM_LIMITTEXT:
        return "EM_LIMITTEXT";
    }
    return nullptr;
}

const char *MessageName(UINT message)
{
    const char *name = KnownMessage(message);
    return name != nullptr ? name : "a message";
}

// A native parameter that the program receives as a 32-bit value: handles,
// identifiers and the program's own 32-bit values all fit.
uint32_t ProgramValue(uintptr_t value, UINT message)
{
    int64_t signedValue = static_cast<int64_t>(static_cast<intptr_t>(value));
    bool fits = static_cast<uint64_t>(value) <= 0xFFFFFFFFu ||
                (signedValue < 0 && signedValue >= INT32_MIN);
    if (!fits)
        FailRun("a parameter of message 0x%04x does not fit the program's 32 bits", message);
    return static_cast<uint32_t>(value);
}

INT_PTR RunProcedure(int slot, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const ProgramProcedure &procedure = Procedures[slot];
    char what[192];
    snprintf(what, sizeof what, "%s, called with %s (0x%04x),", procedure.what,
             MessageName(message), message);
    ProgramCall call(what);
    uint32_t arguments[4] = {ProgramWindow(window), message, ProgramValue(wParam, message), 0};
    uint32_t textRoom = 0;
    Address text = 0;
    if (message == WM_SETTEXT && lParam != 0) {
        // The text goes on the emulated stack for the time of the call.
        const char *native = reinterpret_cast<const char *>(lParam);
        uint32_t length = static_cast<uint32_t>(strnlen(native, ProgramTextRoom - 1));
        text = call.Reserve(length + 1);
        WriteMemory(text, native, length, "a message's text");
        WriteMemory(text + length, "", 1, "a message's text");
    } else if (message == WM_GETTEXT && lParam != 0) {
        textRoom = wParam > ProgramTextRoom ? static_cast<uint32_t>(ProgramTextRoom)
                                            : static_cast<uint32_t>(wParam);
        text = call.Reserve(textRoom);
        arguments[2] = textRoom;
    } else {
        arguments[3] = ProgramValue(static_cast<uintptr_t>(lParam), message);
    }
    if (text != 0)
        arguments[3] = text;
    int32_t result = static_cast<int32_t>(call.Call(procedure.address, arguments, 4));
    // A procedure that handled WM_GETTEXT wrote the text; otherwise the host's
    // default handling writes it.
    if (message == WM_GETTEXT && lParam != 0 && textRoom > 0 && result != 0) {
        char copied[ProgramTextRoom];
        ReadMemory(text, copied, textRoom, "a message's text");
        copied[textRoom - 1] = '\0';
        memcpy(reinterpret_cast<char *>(lParam), copied, strlen(copied) + 1);
    }
    return result;
}

template <int Slot> INT_PTR CALLBACK Thunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunProcedure(Slot, window, message, wParam, lParam);
}

const DLGPROC Thunks[MaxProcedures] = {Thunk<0>, Thunk<1>, Thunk<2>, Thunk<3>,
                                       Thunk<4>, Thunk<5>, Thunk<6>, Thunk<7>};

} // namespace

const char *WindowMessageName(UINT message)
{
    return KnownMessage(message);
}

HWND HostWindow(uint32_t handle)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
}

uint32_t ProgramWindow(HWND window)
{
    return ProgramValue(reinterpret_cast<uintptr_t>(window), 0);
}

DLGPROC HostDialogProcedure(Address procedure, const char *templateName)
{
    if (procedure == 0)
        return nullptr;
    for (int i = 0; i < ProcedureCount; i++)
        if (Procedures[i].address == procedure)
            return Thunks[i];
    if (ProcedureCount == MaxProcedures)
        FailRun("more than %d dialog procedures", MaxProcedures);
    ProgramProcedure &entry = Procedures[ProcedureCount];
    entry.address = procedure;
    char name[64];
    if (reinterpret_cast<uintptr_t>(templateName) < 0x10000)
        snprintf(name, sizeof name, "#%u",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(templateName)));
    else
        snprintf(name, sizeof name, "%s", templateName);
    snprintf(entry.what, sizeof entry.what, "the dialog procedure at 0x%08x (dialog \"%s\")",
             procedure, name);
    return Thunks[ProcedureCount++];
}

LRESULT SendMessageFromProgram(HWND window, UINT message, uint32_t wParam, uint32_t lParam)
{
    if (message == WM_SETTEXT) {
        ProgramText text(lParam, "WM_SETTEXT's text");
        return SendMessageA(window, message, wParam, reinterpret_cast<LPARAM>(text.get()));
    }
    if (message == WM_GETTEXT) {
        char text[ProgramTextRoom] = "";
        uint32_t room = wParam > ProgramTextRoom ? static_cast<uint32_t>(ProgramTextRoom) : wParam;
        LRESULT length =
            SendMessageA(window, message, room, lParam == 0 ? 0 : reinterpret_cast<LPARAM>(text));
        if (lParam != 0 && room > 0)
            CopyToProgram(lParam, text, static_cast<uint32_t>(strnlen(text, room - 1)) + 1, room,
                          "WM_GETTEXT's buffer");
        return length;
    }
    // Everything else the installer sends is numbers and handles.
    return SendMessageA(window, message, wParam, static_cast<LPARAM>(static_cast<int32_t>(lParam)));
}

} // namespace Runner
