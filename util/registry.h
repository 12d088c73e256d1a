// Reading the registry: a key open for reading, its values as bounded
// texts, and the fixed-buffer read the exports' callers use.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "classlib/unique_resource.h"

// One value met while enumerating a key.
struct RegistryValue {
    std::string name;
    DWORD type = REG_NONE;
    DWORD size = 0;    // bytes of data the registry holds
    std::string text;  // the data up to its first NUL
};

// A key opened for reading; every read on a key that did not open fails.
// A read that fails leaves its out-parameters untouched.
class RegistryKey {
public:
    RegistryKey(HKEY parent, const char* path);

    bool IsOpen() const { return key_.IsValid(); }
    HKEY Get() const { return key_.Get(); }

    // The value's data as it is, when it is at most maxBytes long.
    bool ReadData(const char* name, DWORD maxBytes, std::string& data, DWORD* type = nullptr) const;
    // The same, cut at the data's first NUL (data need not carry one).
    bool ReadText(const char* name, DWORD maxBytes, std::string& text, DWORD* type = nullptr) const;

    // Each value in the registry's order until visit answers false. A value
    // whose name (with its NUL) exceeds maxName or whose data exceeds
    // maxData is skipped, not the rest; skipped, when given, is told of it:
    // its name and data size, or an empty name when the name is too long.
    void ForEachValue(DWORD maxName, DWORD maxData, const std::function<bool(const RegistryValue&)>& visit,
                      const std::function<void(const RegistryValue&)>& skipped = nullptr) const;

private:
    UniqueRegKey key_;
};

// Text up to the first NUL of data, or all of it.
std::string TextUpToNul(const char* data, size_t size);

// A value's text (RegistryKey::ReadText of at most size bytes) into buffer,
// cut to size - 1 bytes; the type is not examined. False, with the buffer
// empty, when the key or value cannot be read or does not fit.
bool ReadRegistryText(HKEY root, const char* keyPath, const char* valueName, char* buffer, DWORD size);
