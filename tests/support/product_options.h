// The ProductOptions key, with ProductType and ProductSuite put back as
// they were after each test (such tests share a CTest resource lock).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "classlib/unique_resource.h"

class ProductOptionsKey : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A value of the key; the text is stored with its NUL.
    void SetText(const char* name, const std::string& text, DWORD type = REG_SZ);
    void SetMultiText(const char* name, const std::string& entriesWithNuls);

private:
    struct Saved {
        bool present = false;
        DWORD type = 0;
        BYTE data[512] = {};
        DWORD size = 0;
    };
    void Save(const char* name, Saved& saved);
    void Restore(const char* name, const Saved& saved);

    UniqueRegKey key_;
    Saved productType_, productSuite_;
};
