// Texts of the module's string table, and the system's error messages.
#pragma once

#include <windows.h>

#include "classlib/cstring.h"

// 1 with the text in buffer (cut to size - 1) when the table holds a
// non-empty text for id; 0 with the buffer untouched otherwise.
int LoadResString(char* buffer, int size, UINT id);
// The text, or empty.
CString LoadResText(UINT id);

// The system message of the thread's last error into buffer; empty when
// the system has none. Returns buffer.
char* GetLastErrorText(char* buffer, int size);
// The system message in a buffer the caller releases with LocalFree; null
// when the system has none.
char* GetLastErrorMessage();
char* GetErrorMessage(DWORD error);
