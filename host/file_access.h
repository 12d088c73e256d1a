// Files the host opens itself, and file failures in words for its
// messages ("the file is in use"), never a cause or exception name.
#pragma once

#include <windows.h>

#include <string>

#include "util/unique_resource.h"

class CFileException;

// The reason of a Win32 error on a file, in words.
std::string FileErrorReason(DWORD error);
// The reason a file operation of the class library failed.
std::string FileErrorReason(const CFileException& exception);

// Opens an existing file to read, sharing reading and writing as the
// capture does, so that a writer elsewhere is not disturbed. Invalid with
// "PATH is a folder", "PATH is a device, not a file", "cannot open PATH:
// path too long", "cannot open PATH: the file is in use" and so on when
// that fails.
UniqueFileHandle OpenToRead(const std::string& path, std::string& error);
