// The host's logging, which the module finds by name in this program.
#pragma once

#include <windows.h>

// --log turns the host's debug log on (to stderr).
void EnableHostLog(bool enabled);

extern "C" {
__declspec(dllexport) void __cdecl OutputLogDebug(const char* text);
__declspec(dllexport) void __cdecl MessageLog(DWORD value);
}
