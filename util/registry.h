// Reading registry values into fixed buffers.
#pragma once

#include <windows.h>

// Reads a value's data into buffer (size bytes) and ends it with a NUL
// inside the buffer, whatever the data held; the type is not examined.
// False when the key or value cannot be read or does not fit.
bool ReadRegistryText(HKEY root, const char* keyPath, const char* valueName, char* buffer, DWORD size);
