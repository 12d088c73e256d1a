// The Windows folder, also on an NT 4 terminal server, where the platform
// answers with the signed-in user's folder instead.
#pragma once

#include <windows.h>

// NT 4 server whose product suite is the terminal server.
int IsTerminalServer();
// The first entry of ProductSuite names the terminal server (exact case).
bool ProductSuiteIsTerminalServer(const char* productSuite);

// The folder without a trailing backslash. Its length, or the size needed
// when the buffer is too small (the buffer then holds an empty text).
int GetWindowsDir(char* buffer, UINT size);
