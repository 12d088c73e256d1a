/*
 * Turns hexadecimal and decimal text into integers or byte arrays. The hexadecimal readers work on
 * an upper-cased copy, so HexDigit needs only the capitals, and take the digits two at a time
 * through PairValue. ParseNumber hands text with a 0x prefix to HexToDword and the rest to
 * ReadDecimal, whose result it clamps to LONG.
 */
#include "util/number_parsing.h"

#include <climits>
#include <string>

#include "util/dbcs_string.h"

namespace {

std::string UpperCopy(const char* text)
{
    std::string upper(text ? text : "");
    if (!upper.empty()) CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    return upper;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // anything else counts as 0
}

BYTE PairValue(const char* pair) { return static_cast<BYTE>(HexDigit(pair[0]) * 16 + HexDigit(pair[1])); }

}  // namespace

BYTE HexToByte(const char* text)
{
    const std::string upper = UpperCopy(text);
    return upper.size() == 2 ? PairValue(upper.c_str()) : 0;
}

WORD HexToWord(const char* text)
{
    std::string upper = UpperCopy(text);
    // Longer text gives 0, not its last four digits. Shorter text is padded on the left: "1F"
    // becomes "001F", 0 * 256 + 31 = 31.
    if (upper.size() > 4) return 0;
    upper.insert(0, 4 - upper.size(), '0');
    return static_cast<WORD>(PairValue(upper.c_str()) * 256 + PairValue(upper.c_str() + 2));
}

DWORD HexToDword(const char* text)
{
    std::string upper = UpperCopy(text);
    if (upper.size() > 8) return 0;
    upper.insert(0, 8 - upper.size(), '0');
    DWORD value = 0;
    for (int i = 0; i < 8; i += 2) value = (value << 8) | PairValue(upper.c_str() + i);
    return value;
}

int HexToBytes(const char* text, BYTE* buffer, int size)
{
    std::string upper = UpperCopy(text);
    // An odd digit count gets a leading zero: "ABC" becomes "0ABC" and fills the bytes 0A BC.
    if (upper.size() % 2) upper.insert(0, 1, '0');
    const int count = static_cast<int>(upper.size() / 2);
    if (size < count || (count > 0 && !buffer)) return -1;
    for (int i = 0; i < count; ++i) buffer[i] = PairValue(upper.c_str() + 2 * i);
    return count;
}

void HexToDwordBytes(const char* text, BYTE* buffer)
{
    const std::string upper = UpperCopy(text);
    if (upper.size() != 8 || !buffer) return;
    // "12345678" is read from offsets 6, 4, 2, 0 and stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) buffer[i] = PairValue(upper.c_str() + 6 - 2 * i);  // least significant first
}

int64_t ReadDecimal(const char*& p)
{
    while (IsWhiteSpaceByte(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    constexpr int64_t kLimit = static_cast<int64_t>(LONG_MAX) + 1;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Growth stops at the limit, which keeps the product within 64 bits, but the loop still
        // consumes the remaining digits so that p ends after them.
        if (value < kLimit) value = value * 10 + (*p - '0');
    }
    if (value > kLimit) value = kLimit;
    return negative ? -value : value;
}

LONG ParseNumber(const char* text)
{
    const std::string upper = UpperCopy(text);
    // A bare "0x" is too short for this branch and reads as decimal 0; "0xFFFFFFFF" gives -1.
    if (upper.size() >= 3 && upper.compare(0, 2, "0X") == 0) return static_cast<LONG>(HexToDword(upper.c_str() + 2));
    // Decimal as atol reads it: white space, a sign, digits; saturating.
    const char* p = upper.c_str();
    const int64_t value = ReadDecimal(p);
    if (value > LONG_MAX) return LONG_MAX;
    if (value < LONG_MIN) return LONG_MIN;
    return static_cast<LONG>(value);
}
