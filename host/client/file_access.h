// Files the host opens itself, and file failures in words for its
// messages ("the file is in use"), never a cause or exception name.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/file_exception.h"
#include "classlib/unique_resource.h"

// The reason of a Win32 error on a file, in words (the class library's
// words, or Windows's own text for the errors it has none for).
std::string FileErrorReason(DWORD error);
// The same for a file exception: its error's words, Windows's text where
// the class library has none, and only then its cause's words.
std::string FileFailureReason(const CFileException& failure);

// What a replacing write writes, for its failure message.
enum class ReplacedFile { kFile, kArchive, kPage };
// The message of a failed replacing write of path (restore's file, capture
// --archive, every --html): "cannot write the page PATH: REASON", and where
// the old one is now when the replace could not put it back.
std::string ReplacingWriteFailure(ReplacedFile what, const std::string& path, const CFileException& failure);

// Opens an existing file to read, sharing reading and writing as the
// capture does, so that a writer elsewhere is not disturbed. Invalid with
// "PATH is a folder, not a file", "PATH is a device, not a file", "cannot
// open PATH: the path is too long", "cannot open PATH: another program is
// using the file" and so on when that fails.
UniqueFileHandle OpenToRead(const std::string& path, std::string& error);
