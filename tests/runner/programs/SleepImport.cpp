// A program that imports an operation the runner does not implement
// (KERNEL32.dll!Sleep): refused at load, before it runs.
#include <windows.h>

#include <stdlib.h>

extern "C" void WinMainCRTStartup()
{
    Sleep(1);
    exit(0);
}
