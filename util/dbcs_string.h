// String helpers for ANSI text that step over double-byte characters whole:
// a Shift-JIS trail byte may equal an ASCII byte such as the backslash.
// Lead bytes are those of the running ANSI code page. A lead byte that
// stands last is a character of its own; no walk reads past the NUL.
//
// Texts copied into caller buffers are cut to size - 1 bytes (never inside
// a double-byte character) and always NUL-terminated.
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
// White space off the start, the end, or both; a double-byte character is
// never white space.
std::string DbcsTrimStart(const std::string& text);
std::string DbcsTrimEnd(const std::string& text);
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
int MatchPattern(const char* a, const char* b);
const void* FindBytes(const void* data, const void* pattern, int count, int length);
