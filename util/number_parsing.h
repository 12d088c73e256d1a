// Numbers written as text: hexadecimal digits (upper or lower case; any
// other character counts as 0) and decimal numbers as atol reads them.
#pragma once

#include <windows.h>

#include <cstdint>

BYTE HexToByte(const char* text);
WORD HexToWord(const char* text);
DWORD HexToDword(const char* text);
int HexToBytes(const char* text, BYTE* buffer, int size);
void HexToDwordBytes(const char* text, BYTE* buffer);
// White space, an optional sign and decimal digits from p on, as the C
// library reads them; p ends after the last digit. The magnitude saturates
// at 2^31, so each sign's 32-bit limit is reached.
int64_t ReadDecimal(const char*& p);
// A decimal number, or hexadecimal after "0x"; saturating at LONG's range.
LONG ParseNumber(const char* text);
