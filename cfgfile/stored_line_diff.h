// Two stored text records compared where they lie: their lines are walked
// in their stored form, not gathered, so that a long record with few
// changes costs no memory beyond its hunks.
#pragma once

#include <cstdint>
#include <vector>

#include "cfgfile/diff_hunks.h"
#include "cfgfile/edit_script.h"
#include "cfgfile/line_diff.h"
#include "cfgfile/record_view.h"

// Where a pair of lines starts in both stored texts: the search's cursor.
struct StoredLinePair {
    const uint8_t* oldAt = nullptr;
    const uint8_t* newAt = nullptr;
};

// What DiffStoredLines keeps from one call to the next where the caller
// hands it the same one (one per thread): the search's rounds, the runs
// it kept and the blocks between them.
struct StoredDiffScratch {
    edit_script_detail::GreedyScratch<StoredLinePair> search;
    std::vector<edit_script_detail::Snake> kept;
    std::vector<ChangeBlock> blocks;
};

// The hunks DiffLines gives for the two records' lines; false, with result
// untouched, where the changes are too many for a one-pass search (or the
// lines' length forms differ too much to be walked cheaply): the caller
// then compares the lines' views.
bool DiffStoredLines(const RecordView& oldRecord, const RecordView& newRecord, int context, LineDiff& result,
                     StoredDiffScratch& scratch);
bool DiffStoredLines(const RecordView& oldRecord, const RecordView& newRecord, int context, LineDiff& result);
