// Reads the candidate files into records, one per candidate, in order.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "cfgfile/cfg_file_list.h"

constexpr int kMaxCapturedLine = 1023;
constexpr char kFileReadError[] = "CFGFILE : File Read Error";

// The memory a text record's lines may take (their texts and their places
// in the array). A file whose lines would take more (a big log registered
// by mistake) gives an error record, as does one the address space cannot
// hold, so that one file never costs the whole capture or the host's
// room to show it.
constexpr size_t kMaxTextRecordMemory = 256u * 1024 * 1024;

// A new record for one candidate entry ("<BIN>" or "<UTF>" prefix, or a
// text file's path). A file that cannot be read gives an error record.
// Text lines follow CArchive::ReadString, in pieces of at most 1023 bytes.
std::unique_ptr<CCfgFileData> CaptureCandidate(const CString& entry);

void CaptureCandidates(const std::vector<CString>& candidates, CCfgFileList& list);

// The whole job: the candidates of this machine into the list.
void CaptureCfgFiles(CCfgFileList& list);
