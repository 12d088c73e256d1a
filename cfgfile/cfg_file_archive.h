// The byte form of a capture in an archive. Writing follows the stored
// form exactly; loading reads the same form back and hands out nothing half
// built.
#pragma once

#include "cfgfile/cfg_file_capture.h"
#include "cfgfile/cfg_file_list.h"
#include "classlib/archive.h"

// The most lines a text record of a capture holds: each takes at least its
// place in the array. A stored record counting more was not written by a
// capture: it is damage, whatever memory is left.
constexpr DWORD kMaxStoredTextLines = static_cast<DWORD>(kMaxTextRecordMemory / sizeof(CString));

// 1 when written, or at once for an archive that is loading; 0 when a file
// exception ended the writing (what was written stays).
int WriteCfgFileData(const CCfgFileData& record, CArchive& archive);
int WriteCfgFileList(const CCfgFileList& list, CArchive& archive);

// The list stored in the file at path, written beside it and put in its
// place only when whole: 1; or 0 with *error (when given) saying why, and
// an existing file left as it was.
int StoreCfgFileList(const CCfgFileList& list, const char* path, CFileException* error = nullptr);

// 1 with the record or list filled from the archive; 0 for an archive that
// is not loading, or a truncated or corrupt form, leaving the target as it
// was. A list is damaged also when bytes follow its last record.
int LoadCfgFileData(CCfgFileData& record, CArchive& archive);
// Why a list was not loaded: damage (invalidFile), a form cut short
// (endOfFile), a failed read, or too little memory (ERROR_NOT_ENOUGH_MEMORY)
// for a form that is whole.
struct CfgFileLoadError {
    int cause;
    LONG osError;
    // Damage of its own: a text record counts this many lines, which the
    // file's bytes allow but whose array no memory holds (no capture has
    // that many); 0 otherwise.
    DWORD linesNotHeld;
};
// *error (when given) says why a list was not loaded.
// A text line equal to the line near the same place of the record at the
// same place of *sharing (same folder and name) shares that line's block,
// so two captures of one machine hold their common lines once.
int LoadCfgFileList(CCfgFileList& list, CArchive& archive, CfgFileLoadError* error = nullptr,
                    const CCfgFileList* sharing = nullptr);
