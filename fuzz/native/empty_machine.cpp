// The running machine of the native build: no folders, registry values,
// environment or INI entries. The path macro target brings a machine of
// its own; this one only completes the link of the readers that name it.
#include "pathmacro/macro_environment.h"
#include "platform/version.h"

namespace {

class EmptyMachine : public MacroEnvironment {
public:
    CString WindowsDir() const override { return CString(); }
    CString SystemDir() const override { return CString(); }
    CString TempPath() const override { return CString(); }
    RegistryReadResult ReadRegistry(HKEY, const char*, const char*, CString&) const override
    {
        return RegistryReadResult::KeyMissing;
    }
    bool ExpandEnvironment(const char*, CString&) const override { return false; }
    CString ReadIniEntry(const char*, const char*, const char*, const char* fallback) const override
    {
        return CString(fallback);
    }
};

}  // namespace

const MacroEnvironment& PlatformMacroEnvironment()
{
    static const EmptyMachine machine;
    return machine;
}

// No Windows runs natively: every version predicate answers 0. The add-on
// selection target brings the answers of each emulated Windows itself.
int IsWin9x() { return 0; }
int IsWin95() { return 0; }
int IsWin98() { return 0; }
int IsWinMe() { return 0; }
int IsWinNT() { return 0; }
int IsWinNTMajor(DWORD) { return 0; }
int IsNT51Client() { return 0; }
int IsServer2003() { return 0; }
