// Lists in one text (pieces between delimiters, quoted pieces, options)
// and lists of NUL-ended texts, walked as util/dbcs_string.h says.
//
// The list helpers share one convention: -1 for an empty text; with a
// negative index, the number of pieces; with an index below that number,
// the piece goes into the buffer and the number is returned (-2 when it
// cannot be copied); with a larger index, as each helper says.
#pragma once

#include <windows.h>

int SplitByDelimiter(const char* text, const char* delimiter, int index, char* buffer, int size);
int SplitQuoted(const char* text, const char* delimiter, const char* quote, int index, char* buffer, int size);
int GetQuotedText(const char* text, int index, char* buffer, int size);
int GetOptionValue(const char* text, const char* name, char* buffer, int size);

const char* GetMultiString(const char* list, int index);
const char* GetMultiStringN(const char* buffer, int index, int size);
// The text at index of a list of wide texts ended by an empty one, in the
// ANSI code page into buffer. 1 when the index was found, else 0.
int GetMultiStringW(const wchar_t* list, int index, char* buffer, int size);
