// Hands log lines to the product's logging, which lives in the core library
// or the host program; both are optional.
#pragma once

#include <windows.h>

// One line, without its end. Nonzero when a logging module was found.
int WriteDebugLog(const char* text);

// One value for the host's message log. Nonzero when the host was found.
int WriteMessageLog(DWORD value);
