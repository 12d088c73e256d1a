// A Unicode record's text and lines, apart from the comparison that first
// needed them, for every reader of such a record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Code-page text to UTF-16 (the running code page by the rule every output
// shows it by, util/text_chars.h; another as the system converts it).
std::wstring CodePageToWide(UINT codePage, const char* text, int length);
// The UTF-16 text of a Unicode record up to its first NUL: little-endian as
// it is, big-endian swapped, UTF-8 converted, and a body without a
// byte-order mark as text of the code page.
std::wstring UnicodeRecordText(const uint8_t* bytes, int32_t count);
// Its lines, viewed in it: each ended by CR-LF, a lone LF or a lone CR (the
// report's rule); text after the last line end is a last line when it is
// not empty.
std::vector<std::wstring_view> SplitWideLines(const std::wstring& text);
