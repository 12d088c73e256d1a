// Writing a captured file back to disk, with its captured times.
#pragma once

#include "cfgfile/cfg_file_data.h"

// 1 when the file was written and its times set; 0 otherwise. A file that
// could not be written whole is deleted again.
int WriteBackCfgFile(const CCfgFileData& record, const CString& targetPath);
