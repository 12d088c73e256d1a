// The module's four exports, C calling convention, undecorated names.
#pragma once

#include "extdll/cfginfo_header.h"

extern "C" {
void __cdecl StartDLL(void);
void __cdecl StopDLL(void);
const char* __cdecl GetExtDLLVersion(void);
CFGINFO_HEADER* __cdecl GetCfgFileInfo(void);
}

// How the host finds them with GetProcAddress.
using StartDLLFunction = void(__cdecl*)(void);
using StopDLLFunction = void(__cdecl*)(void);
using GetExtDLLVersionFunction = const char*(__cdecl*)(void);
using GetCfgFileInfoFunction = CFGINFO_HEADER*(__cdecl*)(void);
