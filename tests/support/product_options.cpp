/*
 * SetUp opens the key and saves two values, the test changes them, and TearDown writes them back
 * or deletes those that were absent. Other names a test sets are not restored.
 */
#include "tests/support/product_options.h"

#include "util/product_keys.h"

void ProductOptionsKey::SetUp()
{
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductOptionsKeyPath, 0, KEY_READ | KEY_WRITE, key_.Put()), ERROR_SUCCESS);
    Save("ProductType", productType_);
    Save("ProductSuite", productSuite_);
}

void ProductOptionsKey::TearDown()
{
    Restore("ProductType", productType_);
    Restore("ProductSuite", productSuite_);
}

void ProductOptionsKey::Save(const char* name, Saved& saved)
{
    // The size goes in as the room available and comes back as the bytes stored, which Restore
    // writes.
    saved.size = sizeof saved.data;
    saved.present = RegQueryValueExA(key_.Get(), name, nullptr, &saved.type, saved.data, &saved.size) == ERROR_SUCCESS;
}

void ProductOptionsKey::Restore(const char* name, const Saved& saved)
{
    if (saved.present) RegSetValueExA(key_.Get(), name, 0, saved.type, saved.data, saved.size);
    else RegDeleteValueA(key_.Get(), name);
}

void ProductOptionsKey::SetText(const char* name, const std::string& text, DWORD type)
{
    RegSetValueExA(key_.Get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

// No NUL is added, so the caller's string carries them all: "a", NUL, "b", NUL, NUL is 5 bytes.
void ProductOptionsKey::SetMultiText(const char* name, const std::string& entriesWithNuls)
{
    RegSetValueExA(key_.Get(), name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(entriesWithNuls.data()),
                   static_cast<DWORD>(entriesWithNuls.size()));
}
