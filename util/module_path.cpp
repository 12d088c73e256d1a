#include "util/module_path.h"

#include "util/dbcs_string.h"

HMODULE GetCurrentModule()
{
    // The allocation base of our own code is our module handle; this works
    // on every Windows, unlike the newer by-address lookup.
    MEMORY_BASIC_INFORMATION info = {};
    static const int anchor = 0;
    if (VirtualQuery(&anchor, &info, sizeof info) == 0) return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}

CString GetModuleFolder(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) return CString();
    const int slash = FindLastBackslash(path);
    return slash < 0 ? CString() : CString(path, slash + 1);
}
