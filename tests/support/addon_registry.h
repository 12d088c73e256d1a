// The product's AddOnCfgFiles key, wiped before and after each test that
// writes registrations (those tests share one CTest resource lock).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

class AddOnRegistry : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // One registration: the value name is the pattern, the data the flags.
    void Register(const std::string& pattern, const std::string& flags, DWORD type = REG_SZ, bool withNul = true);
};
