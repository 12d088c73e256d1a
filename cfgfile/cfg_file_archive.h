// The byte form of a capture in an archive. Writing follows the stored
// form exactly; loading reads the same form back and hands out nothing half
// built.
#pragma once

#include "cfgfile/cfg_file_list.h"
#include "classlib/archive.h"

// 1 when written, or at once for an archive that is loading; 0 when a file
// exception ended the writing (what was written stays).
int WriteCfgFileData(const CCfgFileData& record, CArchive& archive);
int WriteCfgFileList(const CCfgFileList& list, CArchive& archive);

// 1 with the record or list filled from the archive; 0 for an archive that
// is not loading, or a truncated or corrupt form, leaving the target as it
// was.
int LoadCfgFileData(CCfgFileData& record, CArchive& archive);
int LoadCfgFileList(CCfgFileList& list, CArchive& archive);
