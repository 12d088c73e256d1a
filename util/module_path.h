// Where the running code lives: its own module (the DLL, or the program that
// links the library statically) and the folders of modules.
#pragma once

#include <windows.h>

#include "classlib/cstring.h"

// The module that holds this library's code.
HMODULE GetCurrentModule();

// Folder of a module's file with its trailing backslash; null for the
// process's program. Empty when the name cannot be read.
CString GetModuleFolder(HMODULE module);
