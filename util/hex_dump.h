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
// A buffer size that holds the whole dump of count bytes and its NUL: the
// size figure of an empty buffer, which leaves out the heading and the rule.
unsigned HexDumpBufferSize(unsigned count, int crlf, const char* prefix, int heading);

// The same dump in pieces, for data that is not held at once. The heading
// and the rule (buffer of 2 * HexDumpLineLength + 13 bytes); then the data
// lines of each piece into a buffer of HexDumpPieceCapacity bytes. A piece
// starts at offset, a multiple of 16 unless no piece follows; its offsets
// run on from there in at least digits digits (the module's four, and more
// where an offset needs them). Given HexDumpOffsetDigits of the whole
// dump's size, every line and the heading's "ADDR" have one width. Both
// answer the length written (no NUL after a piece).
int HexDumpOffsetDigits(uint64_t size);
size_t HexDumpHeading(char* buffer, size_t size, const char* prefix, int crlf, int digits = 4);
size_t HexDumpPieceCapacity(size_t count, const char* prefix, int crlf);
size_t HexDumpPiece(char* buffer, const void* data, size_t count, uint64_t offset, int crlf, const char* prefix,
                    int digits = 4);
