// The robot's hook in the installer (RobotHook.dll, loaded into the
// installer's thread by SetWindowsHookExW(WH_CBT)): before the progress
// window is destroyed, while it is still shown, the thread waits until the
// robot has written the window down. A window that lives a few milliseconds
// is thus seen however busy the machine is. Nothing else changes: every other
// call goes on at once.
#include "ProgressHold.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK
    HoldClosingProgressWindow(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_DESTROYWND) {
        HWND window = (HWND)wParam;
        wchar_t caption[64] = L"";
        InternalGetWindowText(window, caption, 64);
        if (lstrcmpW(caption, ProgressCaption) == 0 && IsWindowVisible(window)) {
            wchar_t heldName[64], notedName[64];
            ProgressEventName(heldName, 64, L"held", GetCurrentProcessId());
            ProgressEventName(notedName, 64, L"noted", GetCurrentProcessId());
            HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, heldName);
            HANDLE noted = OpenEventW(SYNCHRONIZE, FALSE, notedName);
            if (held && noted && SetEvent(held))
                WaitForSingleObject(noted, ProgressHoldGuardMs);
            if (held)
                CloseHandle(held);
            if (noted)
                CloseHandle(noted);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
