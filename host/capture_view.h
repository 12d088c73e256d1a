// How the host shows a list of records: the report text or JSON.
#pragma once

#include <string>

#include "cfgfile/cfg_file_list.h"

constexpr int kDefaultReportWidth = 84;

// version may be null (a stored capture does not carry one).
void PrintCaptureJson(const char* version, const CCfgFileList& list);
void PrintCaptureReport(const CCfgFileList& list, int width);

// --width N: false with a message when N is no number.
bool ParseWidth(const std::string& text, int& width, std::string& error);
