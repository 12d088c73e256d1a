#include "util/registry.h"

#include "classlib/unique_resource.h"

bool ReadRegistryText(HKEY root, const char* keyPath, const char* valueName, char* buffer, DWORD size)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    UniqueRegKey key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
    DWORD length = size;
    if (RegQueryValueExA(key.Get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &length) !=
        ERROR_SUCCESS) {
        buffer[0] = '\0';
        return false;
    }
    // Data need not carry its NUL; a full buffer loses its last byte to it.
    buffer[length < size ? length : size - 1] = '\0';
    return true;
}
