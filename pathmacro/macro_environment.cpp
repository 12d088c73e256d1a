/*
 * Answers the macro questions from the running Windows: folders, registry texts, environment
 * variables and INI entries. The one shared object keeps nothing between calls; results pass
 * through local buffers. Folder calls report failure as an empty string, the registry and
 * environment calls through their return value.
 */
#include "pathmacro/macro_environment.h"

#include <string>

#include "platform/windows_dir.h"
#include "util/registry.h"

namespace {

// 260 characters and the terminating NUL.
constexpr UINT kFolderBuffer = 261;
constexpr DWORD kRegistryTextBuffer = 1024;

class PlatformEnvironment : public MacroEnvironment {
public:
    CString WindowsDir() const override
    {
        char buffer[kFolderBuffer];
        const int length = GetWindowsDir(buffer, sizeof buffer);
        return length > 0 && length < static_cast<int>(sizeof buffer) ? CString(buffer) : CString();
    }

    CString SystemDir() const override
    {
        char buffer[kFolderBuffer];
        const UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
        // A buffer too small makes the call return the size it needs, which is not below the
        // buffer's size; that and 0 give an empty string.
        return length > 0 && length < sizeof buffer ? CString(buffer) : CString();
    }

    CString TempPath() const override
    {
        char buffer[kFolderBuffer];
        const DWORD length = GetTempPathA(sizeof buffer, buffer);
        return length > 0 && length < sizeof buffer ? CString(buffer) : CString();
    }

    RegistryReadResult ReadRegistry(HKEY root, const char* subkey, const char* value, CString& text) const override
    {
        const RegistryKey key(root, subkey);
        if (!key.IsOpen()) return RegistryReadResult::KeyMissing;
        std::string data;
        if (!key.ReadText(value, kRegistryTextBuffer, data)) return RegistryReadResult::ValueMissing;
        text = data.c_str();
        return RegistryReadResult::Ok;
    }

    bool ExpandEnvironment(const char* text, CString& expanded) const override
    {
        char buffer[kFolderBuffer];
        const DWORD needed = ExpandEnvironmentStringsA(text, buffer, sizeof buffer);
        // The count includes the NUL, so 261 still fits: 260 characters and the NUL.
        if (needed == 0 || needed > sizeof buffer) return false;
        expanded = buffer;
        return true;
    }

    CString ReadIniEntry(const char* file, const char* section, const char* key, const char* fallback) const override
    {
        char buffer[2048];
        // An entry longer than 2047 bytes is cut short.
        GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, file);
        return CString(buffer);
    }
};

}  // namespace

const MacroEnvironment& PlatformMacroEnvironment()
{
    static const PlatformEnvironment environment;
    return environment;
}
