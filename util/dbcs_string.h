// String helpers for ANSI text that step over double-byte characters whole:
// a Shift-JIS trail byte may equal an ASCII byte such as the backslash.
#pragma once

// Byte position of the last backslash that is a character of its own, -1
// when there is none.
int FindLastBackslash(const char* text);
