/*
 * Copies, deletes and moves registry keys by recursion, one call per key. A copy walks the
 * source's values and then its subkeys by rising index, while a deletion works from the leaves up.
 * A move is the copy followed by the deletion, in that order because the copy reads the source.
 */
#include "util/registry_tree.h"

#include <vector>

#include "classlib/unique_resource.h"

void CopyRegistryTree(HKEY targetParent, const char* targetName, HKEY sourceParent, const char* sourceName)
{
    // Read access is all a copy needs of its source.
    UniqueRegKey source;
    if (RegOpenKeyExA(sourceParent, sourceName, 0, KEY_READ, source.Put()) != ERROR_SUCCESS) return;
    UniqueRegKey target;
    DWORD disposition = 0;
    if (RegCreateKeyExA(targetParent, targetName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        target.Put(), &disposition) != ERROR_SUCCESS)
        return;
    if (disposition != REG_CREATED_NEW_KEY) return;  // an existing target is left as it is

    char name[1024];
    std::vector<BYTE> data(4096);
    for (DWORD index = 0;; ++index) {
        // Both sizes are overwritten by each call and must start again at full capacity.
        DWORD nameSize = sizeof name, dataSize = static_cast<DWORD>(data.size()), type = 0;
        if (RegEnumValueA(source.Get(), index, name, &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            break;
        RegSetValueExA(target.Get(), name, 0, type, data.data(), dataSize);
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(source.Get(), index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The subkey keeps its name under the new parent; both parent handles stay open until the
        // recursion returns.
        CopyRegistryTree(target.Get(), name, source.Get(), name);
    }
}

void DeleteRegistryTree(HKEY parent, const char* name)
{
    UniqueRegKey key;
    if (RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, key.Put()) == ERROR_SUCCESS) {
        char child[1024];
        // RegDeleteKeyA refuses a key that still has subkeys, so the children go first.
        for (;;) {
            DWORD size = sizeof child;
            // The index stays 0 because each deletion moves the rest down: once A of A, B, C is
            // gone, B is at 0. Counting up would skip B.
            if (RegEnumKeyExA(key.Get(), 0, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            DeleteRegistryTree(key.Get(), child);
            // A subkey that stays would be met at index 0 for ever.
            UniqueRegKey still;
            if (RegOpenKeyExA(key.Get(), child, 0, KEY_READ, still.Put()) == ERROR_SUCCESS) break;
        }
    }
    // Windows removes a deleted key only when its last handle is closed, so this one is released
    // first.
    key.Close();
    RegDeleteKeyA(parent, name);
}

void MoveRegistryTree(HKEY targetParent, const char* targetName, HKEY sourceParent, const char* sourceName)
{
    CopyRegistryTree(targetParent, targetName, sourceParent, sourceName);
    DeleteRegistryTree(sourceParent, sourceName);
}
