// The characters of a foreign text (a captured line, a name, a message),
// decided once for every output: the text report, JSON and the pages.
//
// Code-page text is walked by the running ANSI code page: a lead byte and
// a byte the code page takes as its trail are one character; a byte the
// code page has no character for (a lead byte before a byte that is no
// trail of it, or last) is one byte of its own, and the next byte starts
// the next character. UTF-8 text is walked by code point, a byte that
// starts no well-formed sequence being one byte of its own.
//
// Such a byte, and a control character (C0 but TAB, and C1), show as \xNN:
// the byte, or the control's code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class CharClass : unsigned char { kPrintable, kControl, kNoCharacter };

struct TextChar {
    unsigned char length;  // bytes, 1 to 4
    CharClass what;
    unsigned char shown;   // what \xNN shows: the byte, or the control's code point
};

// The character at text, end being where the text ends (text < end).
TextChar AnsiCharAt(const char* text, const char* end);
TextChar Utf8CharAt(const char* text, const char* end);

// Where text stops being printable characters: end when it never does.
// Printable ASCII is stepped over a word at a time (a report holds
// megabytes of it).
const char* SkipPrintableAnsi(const char* text, const char* end);
const char* SkipPrintableUtf8(const char* text, const char* end);
// The same over printable characters beyond ASCII only, for a walk that
// treats ASCII itself (markup characters).
const char* SkipPrintableNonAsciiUtf8(const char* text, const char* end);

// "\xNN" of value appended to out.
void AppendCharEscape(std::string& out, unsigned char value);
void AppendCharEscape(std::wstring& out, unsigned char value);

// Code-page text to UTF-16: each character as the code page gives it, each
// byte that is no character as its \xNN, never taking the next character.
std::wstring AnsiToWide(const char* text, size_t length);
