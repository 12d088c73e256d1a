// What changed between two captures: records paired by folder and name,
// and for each pair the changes of its kind, status, lines or bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cfgfile/cfg_file_list.h"
#include "cfgfile/line_diff.h"
#include "cfgfile/record_stream.h"
#include "cfgfile/record_view.h"
#include "cfgfile/unicode_text.h"

enum class RecordChange { kAdded, kRemoved, kChanged };

// The kind as a user tells records apart: an error record whose error line
// says the file does not exist is a file that vanished.
enum class RecordShape { kError, kNotFound, kText, kBinary, kUnicode };

enum class StatusField { kSize, kAttribute, kModified, kCreated };

struct StatusChange {
    StatusField field;
    int64_t oldValue;  // bytes, the attribute byte, or seconds since 1970 (UTC)
    int64_t newValue;
    // False for the side of an error record beside a file that appeared
    // or vanished: its status was never read, so it has no value.
    bool oldKnown = true;
    bool newKnown = true;
};

// Bytes [offset, offset + oldLength) of the old file stand where
// [offset, offset + newLength) stands in the new one. Compared position by
// position; the lengths differ only where one file ends inside the range.
struct ByteRange {
    uint32_t offset;
    uint32_t oldLength;
    uint32_t newLength;
};

// What the texts of a diff's hunk lines are: the code page's bytes, or the
// UTF-16 code units of a pair where either record is Unicode (a text record
// beside one is widened from the code page), so that no character is lost.
enum class LineEncoding { kAnsi, kUtf16 };

struct RecordDiff {
    RecordChange change;
    // Into the compared lists, or into the diff's own records for stored
    // views: valid as long as the compared captures are. Null for the
    // side that lacks the record.
    const CCfgFileData* oldRecord;
    const CCfgFileData* newRecord;
    RecordShape oldShape, newShape;  // of the side that has the record
    // The folder or name differs in letter case (records pair as Windows
    // compares names): both are shown.
    bool renamed = false;
    std::vector<StatusChange> status;
    // Text records (by their file's lines: cut pieces joined again)...
    LineDiff lines;                  // text and Unicode records
    // ...whose lines are all equal while the sizes differ: their line ends
    // (or where long lines were cut) changed, which the lines do not keep.
    bool lineEndsDiffer = false;
    // The texts of file lines joined from cut pieces, which hunks view.
    std::array<std::shared_ptr<const std::string>, 2> joinedLines;
    // A text record beside a binary one is compared as bytes: its lines
    // with CR-LF ends, held here for that side (see ComparedBytes).
    std::array<std::shared_ptr<const std::string>, 2> linesAsBytes;
    LineEncoding lineEncoding = LineEncoding::kAnsi;
    // The old and new UTF-16 texts the hunks view (kUtf16); shared, so that
    // copies of the diff view them too.
    std::shared_ptr<const std::array<std::wstring, 2>> wideTexts;
    // The ANSI hunk lines' texts, copied out of the compared records
    // (kAnsi, up to kMostCopiedHunkBytes); the hunks view them. Shared too.
    std::shared_ptr<const std::string> hunkTexts;
    // The hunks as a caller's output lays them out, made on the comparing
    // thread (see CompareCaptures); hunksPreparedFor is the tag the caller
    // gave that layout, 0 when there is none.
    std::string preparedHunks;
    int hunksPreparedFor = 0;
    std::vector<ByteRange> ranges;   // binary records (and Unicode ones whose lines hide the change)
    uint64_t changedBytes = 0;       // over the ranges, the longer side of each

    const CCfgFileData& Record() const { return newRecord ? *newRecord : *oldRecord; }
};

struct CaptureDiff {
    int unchanged = 0;
    // The new capture's order, then the records only in the old one.
    std::vector<RecordDiff> records;
    // The records the output reads for records of stored captures: folder,
    // name, kind, status, and the bytes borrowed from where they lie.
    std::vector<std::shared_ptr<const CCfgFileData>> shownRecords;
};

constexpr int kDefaultDiffContext = 3;
// A record's hunk lines up to this many bytes are copied while the
// comparison has them in the cache; longer ones are read where they lie.
constexpr size_t kMostCopiedHunkBytes = 1u << 20;
// Changed bytes closer than this share a range.
constexpr uint32_t kByteRangeJoin = 16;

// Over the records where they lie: a record whose stored content equals
// its twin's is unchanged without a look at its lines; a changed one's
// equal first and last lines are found by comparing bytes. The pairs are
// compared on `threads` threads (0: more than one only for large stored
// captures); the result does not depend on it. `prepare`, when given, is
// called for each changed record on the thread that compared it (its
// shown records not yet set), while its lines are in that thread's cache:
// the caller lays out its output there. Without it, hunk lines are copied
// instead (hunkTexts) for the same reason.
using PrepareRecordDiff = std::function<void(RecordDiff&)>;
CaptureDiff CompareCaptures(const std::vector<RecordView>& oldRecords, const std::vector<RecordView>& newRecords,
                            int context = kDefaultDiffContext, unsigned threads = 0,
                            const PrepareRecordDiff& prepare = nullptr);
// The threads worth comparing stored captures of this many bytes in all
// on while they are indexed (CompareWhileIndexing): more than one only for
// large ones, where they save more than they cost to start.
unsigned ComparingThreads(uint64_t storedBytes);
// The same over two captures while they are indexed: indexOld and
// indexNew (each run once, on a thread of its own) fill the streams, and
// `comparers` more threads compare each pair spelt alike in place as soon
// as both sides hold it, while its bytes are still in the cache. Where a
// stream ends without all its records (Complete() is false: the capture
// is damaged), the result is empty and the caller says why.
CaptureDiff CompareWhileIndexing(const RecordStream& oldRecords, const RecordStream& newRecords,
                                 const std::function<void()>& indexOld, const std::function<void()>& indexNew, int context,
                                 unsigned comparers, const PrepareRecordDiff& prepare = nullptr);
// The same over two lists in memory.
CaptureDiff CompareCaptures(const CCfgFileList& oldList, const CCfgFileList& newList, int context = kDefaultDiffContext);

// Changed byte ranges of two blocks, compared position by position.
std::vector<ByteRange> CompareBytes(const uint8_t* oldBytes, uint32_t oldCount, const uint8_t* newBytes,
                                    uint32_t newCount);

// The bytes one side's ranges were compared over (empty for none): the
// record's own, or a text record's lines with CR-LF ends.
std::string_view ComparedBytes(const RecordDiff& diff, bool oldSide);
// Whether the ranges compare a text record's lines, as bytes, with a
// binary record.
bool ComparesLinesAsBytes(const RecordDiff& diff);

// The text of a hunk line of a kUtf16 diff.
std::wstring_view WideLineText(const DiffLine& line);


RecordShape ShapeOf(const CCfgFileData& record);
RecordShape ShapeOf(const RecordView& record);
const char* ShapeName(RecordShape shape);
const char* StatusFieldName(StatusField field);

