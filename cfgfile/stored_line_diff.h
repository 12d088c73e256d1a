// Two stored text records compared where they lie: their lines are walked
// in their stored form, not gathered, so that a long record with few
// changes costs no memory beyond its hunks.
#pragma once

#include "cfgfile/line_diff.h"
#include "cfgfile/record_view.h"

// The hunks DiffLines gives for the two records' lines; false, with result
// untouched, where the changes are too many for a one-pass search (or the
// lines' length forms differ too much to be walked cheaply): the caller
// then compares the lines' views.
bool DiffStoredLines(const RecordView& oldRecord, const RecordView& newRecord, int context, LineDiff& result);
