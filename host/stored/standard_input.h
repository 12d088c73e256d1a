// "-" where a command reads a file: what standard input holds.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/unique_resource.h"

// The argument that names standard input, and how messages name it.
constexpr char kStandardInputName[] = "-";
constexpr char kStandardInputWords[] = "standard input";

// Standard input read to its end, at most limit bytes: false with a
// message when it is the console (nothing was piped or redirected into
// it), cannot be read, or holds more.
bool ReadStandardInput(std::string& bytes, size_t limit, std::string& error);

// Standard input copied into a temporary file, for the readers of a file:
// copy is left open to read from its start. The system deletes the file
// with its last handle, so it never outlives the process, however that
// ends (a kill too). False with a message as ReadStandardInput's.
bool CopyStandardInput(UniqueFileHandle& copy, std::string& error);

// A small file read whole (at most limit bytes), or standard input for
// "-": false with a message naming the file, and "PATH is too large to be
// WHAT" beyond the limit.
bool ReadSmallFile(const std::string& path, DWORD limit, const char* what, std::string& text, std::string& error);

class CCfgFileList;
// A stored capture from a file, or from standard input for "-", which the
// messages name so (see LoadStoredCapture).
bool LoadStoredOrPiped(const std::string& source, CCfgFileList& list, std::string& error);
