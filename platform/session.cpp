#include "platform/session.h"

#include <cstring>
#include <string>

#include "classlib/file_names.h"
#include "classlib/module_function.h"
#include "fileinfo/file_helpers.h"
#include "fileinfo/version_info.h"
#include "platform/version.h"
#include "util/dbcs_string.h"
#include "util/registry.h"

namespace {

constexpr WORD kArchitectureIA64 = 6;
constexpr WORD kArchitectureAMD64 = 9;

// Both names pass through here before they are compared, so case and trailing blanks make no
// difference: "desk-1 " and "DESK-1" are equal.
std::string NormalizedName(const char* name)
{
    // Trailing white space only.
    std::string text = DbcsTrimEnd(name);
    if (!text.empty()) CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The variable's text; false when unset or longer than the buffer.
bool ReadVariable(const char* name, char (&buffer)[256])
{
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer;
}

}  // namespace

bool ClientNameIsRemote(const char* clientName, const char* computerName)
{
    const std::string client = NormalizedName(clientName);
    // The console session of a terminal server (and every Wine session) is
    // named "Console": the user sits at this computer.
    if (client == "CONSOLE") return false;
    return client != NormalizedName(computerName);
}

bool ArchitectureIs64Bit(WORD architecture)
{
    return architecture == kArchitectureIA64 || architecture == kArchitectureAMD64;
}

bool VersionsDisagree(DWORD reportedMajor, DWORD reportedMinor, DWORD fileMajor, DWORD fileMinor)
{
    // Kernel libraries of 4.x and older carry no reliable version.
    if (fileMajor <= 4) return false;
    // For example, a reported 5.1 over a 6.1 kernel file disagrees; build and revision do not
    // count.
    return !(fileMajor == reportedMajor && fileMinor == reportedMinor);
}

bool LayerSelectsOlderWindows(const char* layers)
{
    // Matched as case-sensitive substrings, since the text may name several layers: "WIN98
    // 256COLOR" matches WIN98, and "WINXPSP2" matches WINXP.
    for (const char* layer : {"WIN95", "WIN98", "NT4SP5", "WIN2000", "WINXP"})
        if (std::strstr(layers, layer)) return true;
    return false;
}

int IsRemoteClient()
{
    char client[256];
    const DWORD clientLength = GetEnvironmentVariableA("CLIENTNAME", client, sizeof client);
    // An unset or empty CLIENTNAME means no remote client.
    if (clientLength == 0) return 0;
    // A name too long to read is neither this computer's nor "Console".
    if (clientLength >= sizeof client) return 1;
    char computer[256];
    if (!ReadVariable("COMPUTERNAME", computer)) {
        DWORD size = sizeof computer;
        // When both sources fail, the name to compare with is empty, which an ordinary client name
        // does not match.
        if (!GetComputerNameA(computer, &size)) computer[0] = '\0';
    }
    return ClientNameIsRemote(client, computer) ? 1 : 0;
}

int IsRemoteSession() { return GetSystemMetrics(SM_REMOTESESSION); }

// A 32-bit process on 64-bit Windows gets an emulated processor from GetSystemInfo;
// GetNativeSystemInfo tells the real one. It is looked up at run time, and GetSystemInfo answers
// when it is absent.
void GetSystemInfoNative(OSVERSIONINFOA version, SYSTEM_INFO* info)
{
    // Only 5.2 and later are asked for the native view.
    const bool modern = version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 2);
    if (modern) {
        OptionalFunction<void(WINAPI*)(SYSTEM_INFO*)> native("kernel32.dll", "GetNativeSystemInfo");
        if (native.Get()) {
            native.Get()(info);
            return;
        }
    }
    GetSystemInfo(info);
}

WORD GetNativeProcessorArchitecture()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // If this fails, the version stays 0.0 and the plain GetSystemInfo is used.
    GetVersionExA(&version);
    SYSTEM_INFO info = {};
    GetSystemInfoNative(version, &info);
    return info.wProcessorArchitecture;
}

int IsOS64Bit() { return ArchitectureIs64Bit(GetNativeProcessorArchitecture()) ? 1 : 0; }
int IsOSIA64() { return GetNativeProcessorArchitecture() == kArchitectureIA64 ? 1 : 0; }
int IsOSAMD64() { return GetNativeProcessorArchitecture() == kArchitectureAMD64 ? 1 : 0; }

int IsProcessWow64(HANDLE process)
{
    if (!process || !IsOS64Bit()) return 0;
    OptionalFunction<BOOL(WINAPI*)(HANDLE, BOOL*)> query("kernel32.dll", "IsWow64Process");
    // Stays FALSE when the function is absent or fails, which answers 0.
    BOOL answer = FALSE;
    if (query.Get()) query.Get()(process, &answer);
    return answer ? 1 : 0;
}

int IsNT51ClientX64() { return IsNT51Client() && IsOS64Bit() ? 1 : 0; }
int IsServer2003X64() { return IsServer2003() && IsOS64Bit() ? 1 : 0; }

namespace {

// Program paths and their layer texts.
constexpr DWORD kLayerBuffer = 1024;

// Short names let two spellings of one path, long or 8.3, compare equal; a path that cannot be
// resolved gives an empty text.
std::string ShortPath(const char* path)
{
    char buffer[1024] = {};
    return GetShortPathNameA(path, buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

bool ReadProgramLayers(std::string& layers)
{
    char program[1024] = {};
    if (!GetModuleFileNameA(nullptr, program, sizeof program)) return false;
    const std::string programShort = ShortPath(program);
    if (programShort.empty()) return false;
    const RegistryKey key(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers");
    bool found = false;
    key.ForEachValue(kLayerBuffer, kLayerBuffer, [&](const RegistryValue& entry) {
        if (entry.type != REG_SZ || entry.size == 0) return true;
        const std::string entryShort = ShortPath(entry.name.c_str());
        if (entryShort.empty() || !SameFileName(entryShort, programShort)) return true;
        layers = entry.text;
        found = true;
        return false;
    });
    return found;
}

// Compatibility mode makes GetVersionExA report an older Windows, while the kernel file keeps its
// own version, so the two are compared. The layer text in the registry decides only when the file
// is not found.
int IsCompatModeActive()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return 0;

    char folder[1024] = {};
    GetWindowsDirectoryA(folder, sizeof folder);
    const std::string kernel = DbcsTrim(folder) + "\\system32\\kernel32.dll";
    if (IsFileExist(kernel.c_str())) {
        DWORD major = 0, minor = 0, build = 0, revision = 0;
        // A version that cannot be read counts as no compatibility mode.
        if (!GetFileVersionNumbers(kernel.c_str(), &major, &minor, &build, &revision)) return 0;
        return VersionsDisagree(version.dwMajorVersion, version.dwMinorVersion, major, minor) ? 1 : 0;
    }
    std::string layers;
    return ReadProgramLayers(layers) && LayerSelectsOlderWindows(layers.c_str()) ? 1 : 0;
}
