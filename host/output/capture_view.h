// How the host shows a list of records: the report text or JSON.
#pragma once

#include <string>

#include "cfgfile/cfg_file_list.h"

constexpr int kDefaultReportWidth = 84;
// The module keeps 5 of the width's bytes free; a numbered line needs its
// number ("0000 "), ": " and a character, which may be double-byte.
constexpr int kMinimumReportWidth = 5 + 5 + 2 + 2;
constexpr int kMaximumReportWidth = 100000;


// An error record's reason, its last line (the lines before it were read
// before the failure); empty for another record, and for a stored error
// record, which keeps no lines.
std::string ErrorReasonOf(const CCfgFileData& record);

// version may be null (a stored capture does not carry one).
void PrintCaptureJson(const char* version, const CCfgFileList& list);
void PrintCaptureReport(const CCfgFileList& list, int width);

// --width N: false with a message when N is no number or out of range.
bool ParseWidth(const std::string& text, int& width, std::string& error);
