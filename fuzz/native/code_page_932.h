// The lead bytes of code page 932 as a rule of its own, with no platform
// header: the native windows.h answers IsDBCSLeadByte with it, and a Wine
// test (tests/native_lead_bytes_test.cpp) holds it to the platform's
// IsDBCSLeadByteEx(932, b) for every byte.
#pragma once

namespace native_code_page {

constexpr bool IsLeadByte932(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace native_code_page
