// String helpers for ANSI text that step over double-byte characters whole:
// a Shift-JIS trail byte may equal an ASCII byte such as the backslash.
// Lead bytes are those of the running ANSI code page. A lead byte that
// stands last is a character of its own; no walk reads past the NUL.
//
// Texts copied into caller buffers are cut to size - 1 bytes (never inside
// a double-byte character) and always NUL-terminated.
//
// The list helpers share one convention: -1 for an empty text; with a
// negative index, the number of pieces; with an index below that number,
// the piece goes into the buffer and the number is returned (-2 when it
// cannot be copied); with a larger index, as each helper says.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/cstring.h"

// Byte length of the character at text: 2 for a lead byte with its trail.
int DbcsCharLength(const char* text);
// Byte position of the first occurrence of find that starts on a character,
// from start on; -1 when none (also for an empty find).
int DbcsFind(const char* text, const char* find, int start = 0);
// Blank, tab, line feed, vertical tab, form feed, carriage return.
bool IsWhiteSpaceByte(char c);
std::string DbcsTrim(const std::string& text);
// Copies text into buffer by the rule above; false without a buffer.
bool DbcsCopy(const char* text, char* buffer, int size);

// Every occurrence of find replaced, left to right, without overlaps and
// without searching the replacement again; an empty find changes nothing.
CString ReplaceAll(const CString& text, const char* find, const char* replacement);
// ReplaceAll into a caller buffer; 1 when copied.
int ReplaceText(const char* text, const char* find, const char* replacement, char* buffer, int size);
// Byte position of the last backslash that is a character of its own, -1
// when there is none.
int FindLastBackslash(const char* text);
int SplitByDelimiter(const char* text, const char* delimiter, int index, char* buffer, int size);
int SplitQuoted(const char* text, const char* delimiter, const char* quote, int index, char* buffer, int size);
int GetQuotedText(const char* text, int index, char* buffer, int size);
int GetOptionValue(const char* text, const char* name, char* buffer, int size);
int MatchPattern(const char* a, const char* b);

BYTE HexToByte(const char* text);
WORD HexToWord(const char* text);
DWORD HexToDword(const char* text);
int HexToBytes(const char* text, BYTE* buffer, int size);
void HexToDwordBytes(const char* text, BYTE* buffer);
LONG ParseNumber(const char* text);

const char* GetMultiString(const char* list, int index);
const char* GetMultiStringN(const char* buffer, int index, int size);
// The text at index of a list of wide texts ended by an empty one, in the
// ANSI code page into buffer. 1 when the index was found, else 0.
int GetMultiStringW(const wchar_t* list, int index, char* buffer, int size);
const void* FindBytes(const void* data, const void* pattern, int count, int length);

int CenterText(const char* text, char* buffer, int ignored, int size);
int EscapeXmlText(const char* text, char* buffer, int size);
