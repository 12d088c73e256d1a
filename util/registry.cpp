/*
 * Reads registry values through an owned key handle and bounded buffers. ReadText builds on
 * ReadData and cuts the result with TextUpToNul, which ForEachValue applies to names and data too.
 * ReadRegistryText opens a temporary RegistryKey for a single read and copies the text into the
 * caller's buffer.
 */
#include "util/registry.h"

#include <cstring>
#include <vector>

RegistryKey::RegistryKey(HKEY parent, const char* path)
{
    if (RegOpenKeyExA(parent, path, 0, KEY_READ, key_.Put()) != ERROR_SUCCESS) key_.Reset();
}

bool RegistryKey::ReadData(const char* name, DWORD maxBytes, std::string& data, DWORD* type) const
{
    if (!IsOpen()) return false;
    // At least one byte, so that the query gets a real pointer: with a null one it would report
    // success and only the size.
    std::vector<char> buffer(maxBytes > 0 ? maxBytes : 1);
    DWORD size = maxBytes, readType = REG_NONE;
    // Data longer than maxBytes fails here with ERROR_MORE_DATA, before either out-parameter is
    // written.
    if (RegQueryValueExA(key_.Get(), name, nullptr, &readType, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    data.assign(buffer.data(), size);
    if (type) *type = readType;
    return true;
}

bool RegistryKey::ReadText(const char* name, DWORD maxBytes, std::string& text, DWORD* type) const
{
    std::string data;
    if (!ReadData(name, maxBytes, data, type)) return false;
    text = TextUpToNul(data.data(), data.size());
    return true;
}

void RegistryKey::ForEachValue(DWORD maxName, DWORD maxData, const std::function<bool(const RegistryValue&)>& visit,
                               const std::function<void(const RegistryValue&)>& skipped) const
{
    if (!IsOpen()) return;
    std::vector<char> name(maxName > 0 ? maxName : 1), data(maxData > 0 ? maxData : 1);
    for (DWORD index = 0;; ++index) {
        // The call overwrites both sizes with the lengths it found, so they are set back to the
        // full capacity for each value.
        DWORD nameSize = maxName, dataSize = maxData, type = REG_NONE;
        const LONG status = RegEnumValueA(key_.Get(), index, name.data(), &nameSize, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &dataSize);
        if (status == ERROR_MORE_DATA) {
            // Calling an empty std::function would throw, and the default for skipped is empty.
            if (skipped) {
                // Asked again without the data: the name, when it fits, and
                // the data's size.
                RegistryValue value;
                nameSize = maxName;
                dataSize = 0;
                if (RegEnumValueA(key_.Get(), index, name.data(), &nameSize, nullptr, &type, nullptr, &dataSize) ==
                    ERROR_SUCCESS) {
                    value.name = TextUpToNul(name.data(), nameSize);
                    value.type = type;
                    value.size = dataSize;
                }
                // If the second query failed as well, value still has its defaults, hence the
                // empty name.
                skipped(value);
            }
            continue;
        }
        // ERROR_NO_MORE_ITEMS is the usual way out; any other error ends the walk too.
        if (status != ERROR_SUCCESS) return;
        RegistryValue value;
        value.name = TextUpToNul(name.data(), nameSize);
        value.type = type;
        value.size = dataSize;
        value.text = TextUpToNul(data.data(), dataSize);
        if (!visit(value)) return;
    }
}

// Registry strings may be stored without a NUL, so the search is bounded by size.
std::string TextUpToNul(const char* data, size_t size) { return std::string(data, strnlen(data, size)); }

bool ReadRegistryText(HKEY root, const char* keyPath, const char* valueName, char* buffer, DWORD size)
{
    if (!buffer || size == 0) return false;
    // Emptied before the read, so a failure below leaves an empty string.
    buffer[0] = '\0';
    std::string text;
    if (!RegistryKey(root, keyPath).ReadText(valueName, size, text)) return false;
    // A full buffer loses its last byte to the NUL.
    const size_t length = text.size() < size ? text.size() : size - 1;
    // With size 4, the data "ABCD" without a NUL is cut to "ABC", while "ABC" with its NUL is kept
    // whole.
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}
