// The fuzz targets' code page 932 lead-byte rule against the platform's,
// for every byte: the native build decides double-byte text as Windows does.
#include <gtest/gtest.h>

#include <windows.h>

#include "fuzz/native/code_page_932.h"

TEST(NativeLeadBytesTest, Cp932RuleIsThePlatformsForEveryByte)
{
    for (int byte = 0; byte < 256; ++byte) {
        const bool platform = IsDBCSLeadByteEx(932, static_cast<BYTE>(byte)) != 0;
        EXPECT_EQ(native_code_page::IsLeadByte932(static_cast<unsigned char>(byte)), platform) << "byte 0x" << std::hex << byte;
    }
}
