// Reads the candidate files into records, one per candidate, in order.
#pragma once

#include <vector>

#include "cfgfile/cfg_file_list.h"
#include "classlib/archive.h"

constexpr int kMaxCapturedLine = 1023;
constexpr char kFileReadError[] = "CFGFILE : File Read Error";

// One line of a text file: it ends at LF, CR-LF or a lone CR; one longer
// than 1023 characters is cut into pieces, a piece that ends right at a
// line end taking that line end along. False at the end of the file when
// nothing was read.
bool ReadCapturedLine(CArchive& archive, char (&buffer)[kMaxCapturedLine + 1], int& length);

// A new record for one candidate entry ("<BIN>" or "<UTF>" prefix, or a
// text file's path). A file that cannot be read gives an error record.
CCfgFileData* CaptureCandidate(const CString& entry);

void CaptureCandidates(const std::vector<CString>& candidates, CCfgFileList& list);

// The whole job: the candidates of this machine into the list.
void CaptureCfgFiles(CCfgFileList& list);
