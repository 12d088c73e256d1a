// Writing a captured file back to disk, with its captured times.
#pragma once

#include "cfgfile/cfg_file_data.h"
#include "classlib/file_exception.h"

// 1 when the file was written whole and its times set, and then put in the
// target's place; 0 otherwise, with *error (when given) saying why, and an
// existing target left exactly as it was. Nothing is left half written.
int WriteBackCfgFile(const CCfgFileData& record, const CString& targetPath, CFileException* error = nullptr);
