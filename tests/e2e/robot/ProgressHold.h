// What the robot and its hook in the installer share: the progress window's
// caption and the names of the two events by which the installer, about to
// close that window, waits until the robot has written it down.
#pragma once

#include <windows.h>

#include <stdio.h>

const wchar_t ProgressCaption[] = L"Zarquel Software Installation Status";

// The hook's function in RobotHook.dll, a WH_CBT hook on the installer's thread.
const char ProgressHookName[] = "HoldClosingProgressWindow";

// "held": set by the installer's thread when it is about to destroy the
// progress window; "noted": set by the robot once it has written it down.
inline void ProgressEventName(wchar_t *name, size_t room, const wchar_t *which, DWORD processId)
{
    swprintf(name, room, L"ZarquelRobotProgress-%ls-%lu", which, (unsigned long)processId);
}

// How long the installer waits for a robot that has gone: a guard only.
const DWORD ProgressHoldGuardMs = 60000;
