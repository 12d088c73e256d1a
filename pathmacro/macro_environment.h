// What path macros ask of the machine, behind one interface so that the
// macro rules can also be exercised over a made-up machine.
#pragma once

#include <windows.h>

#include "classlib/cstring.h"

enum class RegistryReadResult { Ok, KeyMissing, ValueMissing };

class MacroEnvironment {
public:
    virtual ~MacroEnvironment() = default;
    virtual CString WindowsDir() const = 0;
    virtual CString SystemDir() const = 0;
    // With its final backslash, as the platform gives it; empty when none.
    virtual CString TempPath() const = 0;
    // The value's text up to its first NUL (1024 bytes at most).
    virtual RegistryReadResult ReadRegistry(HKEY root, const char* subkey, const char* value, CString& text) const = 0;
    // false when the expansion does not fit 260 characters.
    virtual bool ExpandEnvironment(const char* text, CString& expanded) const = 0;
    // The entry's text, or the default when file, section or key is missing.
    virtual CString ReadIniEntry(const char* file, const char* section, const char* key, const char* fallback) const = 0;
};

// The running machine.
const MacroEnvironment& PlatformMacroEnvironment();
