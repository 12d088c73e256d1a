// A capture stored by capture --archive, read back whole.
#pragma once

#include <string>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_list.h"
#include "classlib/file.h"

// Opens a stored capture to read, writers kept out, or false with a
// one-line message naming it: the file is missing, a folder, a device
// (NUL, COM1: reading a port would block), or empty.
bool OpenStoredCapture(const std::string& path, CFile& file, std::string& error);

// The one-line message of a stored capture that did not read.
std::string StoredCaptureFailure(const std::string& path, const CfgFileLoadError& failure);

// The list from the file, or false with a one-line message naming it: the
// file is missing, a folder, a device (NUL, COM1: reading a port would
// block), empty, or not a whole stored capture (damaged, truncated, or with
// bytes after its last record, or a record counting more lines than any
// memory holds), or too big for the memory left. The list
// changes only on success. Lines that a record shares with its twin in
// *sharing (loaded before) are held once.
bool LoadStoredCapture(const std::string& path, CCfgFileList& list, std::string& error,
                       const CCfgFileList* sharing = nullptr);
// The same from a file open to read at its start (the copy of standard
// input), which the messages call name.
bool LoadOpenStoredCapture(CFile& file, const std::string& name, CCfgFileList& list, std::string& error,
                           const CCfgFileList* sharing = nullptr);
