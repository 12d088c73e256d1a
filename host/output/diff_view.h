// How the host shows a comparison of two captures: the text with unified
// hunks and hex dumps, the --stat summary, or one JSON document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cfgfile/cfg_file_compare.h"
#include "host/advice/advice.h"
#include "host/commands/advice_inputs.h"
#include "host/output/diff_colour.h"

struct DiffFindings;

// What each side is, as the user named it ("-" for a fresh capture), and
// the findings that changed between them, when they were checked.
struct DiffSides {
    std::string oldName;
    std::string newName;
    const DiffFindings* findings = nullptr;
};

// The findings new in NEW and resolved since OLD, each beside the record
// of the comparison whose change brought it.
struct DiffFindings {
    struct Changes {
        std::vector<const advice::Finding*> added, resolved;
        bool Any() const { return !added.empty() || !resolved.empty(); }
    };
    advice::Language language = advice::Language::kEnglish;
    const CaptureAdvice* oldAdvice = nullptr;
    const CaptureAdvice* newAdvice = nullptr;
    std::vector<Changes> byRecord;  // one per record of the comparison
    // About records the comparison does not list: unchanged files whose
    // findings differ by what each side could check.
    Changes elsewhere;
    size_t added = 0, resolved = 0;

    // A finding's line in UTF-8, from the side it is of.
    const std::string& TextUtf8(const advice::Finding& finding) const
    {
        return oldAdvice->Holds(finding) ? oldAdvice->TextUtf8(finding) : newAdvice->TextUtf8(finding);
    }
};
// Valid as long as both sides' findings are.
DiffFindings PlaceFindingChanges(const CaptureDiff& diff, const CaptureAdvice& oldAdvice, const CaptureAdvice& newAdvice,
                                 advice::Language language);

// UTF-8, so that Unicode lines keep every character; coloured when colours
// are given.
std::string FormatDiffText(const CaptureDiff& diff, const DiffSides& sides, const DiffColours& colours = DiffColours());
// A record's hunks laid out for FormatDiffText with the same colours,
// where the comparison calls it (see CompareCaptures).
void PrepareDiffText(RecordDiff& record, const DiffColours& colours);
// The tags of the hunks laid out early, by the output they are for.
constexpr int kTextHunks = 1;
constexpr int kPageHunks = 2;
// Whether a record's hunks are few enough to lay out early: the report
// lays out longer ones itself, so that they are not held twice.
bool HunksToPrepare(const RecordDiff& record);
// ANSI text.
std::string FormatDiffStat(const CaptureDiff& diff);
// UTF-8.
std::string FormatDiffJson(const CaptureDiff& diff, const DiffSides& sides);

// Pieces that every view of a comparison shows alike.
const char* ChangeNameOf(RecordChange change);  // "changed", "added", "removed"
std::string RecordPath(const CCfgFileData& record);  // FOLDER\NAME, ANSI
// "@@ -2,7 +2,7 @@" as diff -u writes it: a count of 1 is left out
// ("@@ -5 +5 @@").
std::string HunkHeader(const DiffHunk& hunk);
void AppendHunkHeader(std::string& out, const DiffHunk& hunk);
std::string StatusText(StatusField field, int64_t value);  // local dates, attribute letters
std::string SideLabelOf(const std::string& name);  // "-" said as this machine
// The first ranges of a binary change get dumps of both sides.
constexpr size_t kDumpedByteRanges = 3;
// One side's hex dump around a range, a line of context each side, file
// offsets, every line after prefix; empty when that side has no bytes there.
// Offsets have at least digits digits: RangeDumpDigits keeps both sides of
// a record in one width.
std::string RangeDumpText(std::string_view bytes, uint32_t offset, uint32_t length, const char* prefix, int digits = 4);
int RangeDumpDigits(const RecordDiff& record);
// What a status value shows: "-" for the side of an error record.
std::string StatusSideText(const StatusChange& change, bool oldSide);
// FOLDER\NAME of both sides of a renamed record: "OLD -> NEW".
std::string RenameText(const RecordDiff& record);
// The shape of a side with an error record's reason: "error: REASON".
std::string ShapeWithReason(RecordShape shape, const CCfgFileData& record);
// What the lines of a record whose line ends alone changed say, and what
// a text record compared as bytes with a binary one is compared as.
extern const char kLineEndsDifferText[];
extern const char kLinesAsBytesText[];
