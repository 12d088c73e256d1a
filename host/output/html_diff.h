// A comparison of two captures as one HTML page: the --stat summary with
// links, and per changed record its status changes, coloured hunks with
// old and new line numbers, and byte ranges with both sides' dumps.
#pragma once

#include <string>

#include "cfgfile/cfg_file_compare.h"
#include "host/output/diff_view.h"

// Writes the page to path, replacing it only once whole; false with a
// message naming path.
bool WriteDiffPage(const std::string& path, const CaptureDiff& diff, const DiffSides& sides, std::string& error);
// A record's hunks laid out for the page, where the comparison calls it
// (see CompareCaptures).
void PrepareDiffPage(RecordDiff& record);
