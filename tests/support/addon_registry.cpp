/*
 * Each test starts and ends without the add-on key in HKEY_LOCAL_MACHINE; the first Register call
 * creates it, and later calls add values to it.
 */
#include "tests/support/addon_registry.h"

#include "classlib/unique_resource.h"
#include "util/product_keys.h"
#include "util/registry_tree.h"

namespace {
const std::string kAddOnPath = kAddOnKeyPath;
}

void AddOnRegistry::SetUp() { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kAddOnPath.c_str()); }

void AddOnRegistry::TearDown() { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kAddOnPath.c_str()); }

// Without withNul the data ends at the last character: flags "ab" are stored as 2 bytes instead of
// 3.
void AddOnRegistry::Register(const std::string& pattern, const std::string& flags, DWORD type, bool withNul)
{
    UniqueRegKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAddOnPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(),
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.Get(), pattern.c_str(), 0, type, reinterpret_cast<const BYTE*>(flags.c_str()),
                             static_cast<DWORD>(flags.size() + (withNul ? 1 : 0))),
              ERROR_SUCCESS);
}
