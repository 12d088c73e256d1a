// Writing a captured file back to disk, with its captured times.
#pragma once

#include <cstdint>

#include "cfgfile/cfg_file_data.h"
#include "classlib/file_exception.h"

// 1 when the file was written whole and its times set, and then put in the
// target's place; 0 otherwise, with *error (when given) saying why, and an
// existing target left exactly as it was. Nothing is left half written.
// Text and error records are written as their lines, each with CR-LF.
int WriteBackCfgFile(const CCfgFileData& record, const CString& targetPath, CFileException* error = nullptr);

// The bytes WriteBackCfgFile writes for the record: its bytes, or its lines
// and a CR-LF after each.
int64_t WriteBackSize(const CCfgFileData& record);

// True when the record's status holds the size the file had when it was
// captured: the status was read (the size comes with the times), which a
// record made otherwise, or one whose status read failed, lacks.
bool HasCapturedSize(const CCfgFileData& record);

// How what WriteBackCfgFile writes stands to the file the record was
// captured from.
enum class RecordAgainstFile {
    gives,    // it makes the captured size
    differs,  // it does not: for text, long lines split, LF or CR ends, no end
              // after the last line; for bytes, a file that changed while read
    unknown,  // the captured size was never read
};
RecordAgainstFile CompareWithCapturedFile(const CCfgFileData& record);
