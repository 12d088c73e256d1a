// The product's hex-dump text: a heading, a rule, and a line per 16 bytes
// with the offset, the bytes in two groups of eight and the characters.
#pragma once

#include <cstddef>
#include <cstdint>

// Length of every full line: the prefix, 75 characters and the line end.
size_t HexDumpLineLength(const char* prefix, int crlf);

// 0 when every byte was dumped into buffer; otherwise the size figure: the
// text length the whole dump wants (less what was dumped). A buffer too
// small for one line gets nothing.
unsigned HexDumpEx(char* buffer, unsigned size, const void* data, unsigned start, unsigned count, int crlf,
                   const char* prefix, int heading);
unsigned HexDump(char* buffer, unsigned size, const void* data, unsigned count, int crlf, const char* prefix);
