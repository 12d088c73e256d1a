// The environment the product runs in: remote sessions, 64-bit Windows,
// WOW64, compatibility layers.
// Functions newer than the oldest supported Windows are looked up by name
// on every call.
#pragma once

#include <windows.h>

#include <string>

// Pure rules over what was read.
// CLIENTNAME names another computer than COMPUTERNAME (trailing white
// space and letter case aside); "Console" is the local console session.
bool ClientNameIsRemote(const char* clientName, const char* computerName);
bool ArchitectureIs64Bit(WORD architecture);
// The program sees another version than its kernel library carries.
bool VersionsDisagree(DWORD reportedMajor, DWORD reportedMinor, DWORD fileMajor, DWORD fileMinor);
// A layer text that makes a program see an older Windows.
bool LayerSelectsOlderWindows(const char* layers);

int IsRemoteClient();
int IsRemoteSession();
void GetSystemInfoNative(OSVERSIONINFOA version, SYSTEM_INFO* info);
WORD GetNativeProcessorArchitecture();
int IsOS64Bit();
int IsOSIA64();
int IsOSAMD64();
int IsProcessWow64(HANDLE process);
int IsNT51ClientX64();
int IsServer2003X64();
int IsCompatModeActive();
// The layer text registered under AppCompatFlags\Layers for the running
// program (its path compared in short form); false when there is none.
bool ReadProgramLayers(std::string& layers);
