#include "cfgfile/cfg_file_compare.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string_view>

#include <windows.h>

#include "cfgfile/byte_compare.h"
#include "cfgfile/line_pieces.h"
#include "cfgfile/record_kind.h"
#include "cfgfile/stored_line_diff.h"
#include "classlib/checked_size.h"
#include "classlib/file_names.h"
#include "classlib/parallel_work.h"
#include "util/clean_path.h"
#include "util/resource_ids.h"
#include "util/resource_text.h"
#include "util/text_chars.h"

namespace {

using LineViews = std::vector<std::string_view>;

// Folder and name in the clean form of the path (so that a file
// registered two ways is one) as Windows compares file names, appended to
// key.
void AppendMatchKey(const RecordView& record, std::string& key)
{
    std::string path;
    path.reserve(record.folder.size() + 1 + record.name.size());
    path.append(record.folder).append(1, '\\').append(record.name);
    AppendFileNameKey(CleanPath(path), key);
}

// The old records from `first` on by their match keys, all held in one
// block, for pairing: each record pairs once, records of equal names in
// order.
class OldRecordsByKey {
public:
    OldRecordsByKey(const std::vector<RecordView>& records, size_t first)
    {
        entries_.reserve(records.size() - first);
        for (size_t i = first; i < records.size(); ++i) {
            const size_t offset = keys_.size();
            AppendMatchKey(records[i], keys_);
            entries_.push_back({offset, keys_.size() - offset, i, false});
        }
        std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
            const int order = Key(a).compare(Key(b));
            return order != 0 ? order < 0 : a.index < b.index;
        });
    }

    // The first old record of this key not yet paired, now paired; or -1.
    ptrdiff_t Pair(std::string_view key)
    {
        auto entry = std::lower_bound(entries_.begin(), entries_.end(), key,
                                      [this](const Entry& e, std::string_view k) { return Key(e) < k; });
        for (; entry != entries_.end() && Key(*entry) == key; ++entry) {
            if (entry->paired) continue;
            entry->paired = true;
            return static_cast<ptrdiff_t>(entry->index);
        }
        return -1;
    }

private:
    struct Entry {
        size_t offset, length, index;
        bool paired;
    };
    std::string_view Key(const Entry& entry) const { return std::string_view(keys_).substr(entry.offset, entry.length); }

    std::string keys_;
    std::vector<Entry> entries_;
};

bool HasLines(RecordShape shape) { return shape == RecordShape::kText || shape == RecordShape::kUnicode; }
bool HasBytes(RecordShape shape) { return shape == RecordShape::kBinary || shape == RecordShape::kUnicode; }
bool IsError(RecordShape shape) { return shape == RecordShape::kError || shape == RecordShape::kNotFound; }

// A stored capture keeps no error line, so an error record without one
// may be either error: only a known reason can differ.
bool SameShape(const RecordView& oldRecord, RecordShape oldShape, const RecordView& newRecord, RecordShape newShape)
{
    if (oldShape == newShape) return true;
    return IsError(oldShape) && IsError(newShape) && (oldRecord.lineCount == 0 || newRecord.lineCount == 0);
}

const uint8_t* StoredLinesBegin(const RecordView& record)
{
    return reinterpret_cast<const uint8_t*>(record.content.data()) + record.linesOffset;
}
const uint8_t* StoredLinesEnd(const RecordView& record)
{
    return reinterpret_cast<const uint8_t*>(record.content.data()) + record.content.size();
}
const uint8_t* EndOf(std::string_view line) { return reinterpret_cast<const uint8_t*>(line.data()) + line.size(); }

// The lines two stored text records share at both ends, from the bytes
// both hold there: a line whose stored form lies in the common first
// bytes is equal, and so is every line after a boundary that lies at the
// same distance from both ends within the common last bytes (from there
// both read the same bytes the same way).
LineFacts StoredLineFacts(const RecordView& oldRecord, const LineViews& oldLines, const RecordView& newRecord,
                          const LineViews& newLines)
{
    const uint8_t *oldBegin = StoredLinesBegin(oldRecord), *oldEnd = StoredLinesEnd(oldRecord);
    const uint8_t *newBegin = StoredLinesBegin(newRecord), *newEnd = StoredLinesEnd(newRecord);
    const size_t common = std::min(oldEnd - oldBegin, newEnd - newBegin);
    const size_t prefix = CommonPrefixLength(oldBegin, newBegin, common);
    const size_t suffix = CommonSuffixLength(oldEnd, newEnd, common - prefix);

    LineFacts ends;
    ends.oldStored = oldBegin;
    ends.newStored = newBegin;
    const uint8_t* prefixEnd = oldBegin + prefix;
    ends.equalHead = static_cast<int>(std::partition_point(oldLines.begin(), oldLines.end(),
                                                      [prefixEnd](std::string_view line) { return EndOf(line) <= prefixEnd; }) -
                                 oldLines.begin());
    const int oldCount = static_cast<int>(oldLines.size()), newCount = static_cast<int>(newLines.size());
    const int most = std::min(oldCount, newCount) - ends.equalHead;
    // The boundary before the last t + 1 lines, as its distance from the end.
    const auto distance = [](const LineViews& lines, const uint8_t* begin, const uint8_t* end, int first) {
        const uint8_t* boundary = first == 0 ? begin : EndOf(lines[static_cast<size_t>(first - 1)]);
        return static_cast<size_t>(end - boundary);
    };
    while (ends.equalTail < most) {
        const size_t oldDistance = distance(oldLines, oldBegin, oldEnd, oldCount - 1 - ends.equalTail);
        if (oldDistance > suffix || oldDistance != distance(newLines, newBegin, newEnd, newCount - 1 - ends.equalTail)) break;
        ++ends.equalTail;
    }
    return ends;
}

bool BothStoredText(const RecordView& a, const RecordView& b)
{
    return a.IsStored() && b.IsStored() && a.kind == kCfgFileText && b.kind == kCfgFileText;
}

bool IsUnicode(const RecordView* record) { return record && record->kind == kCfgFileUnicode; }

LineViews AsViews(const std::vector<std::wstring_view>& lines)
{
    LineViews views;
    views.reserve(lines.size());
    for (const std::wstring_view line : lines)
        views.emplace_back(reinterpret_cast<const char*>(line.data()), line.size() * sizeof(wchar_t));
    return views;
}

// A text record's file lines: its stored lines, with the pieces of a cut
// line joined into joined. A stored record's index already said whether
// any line is long enough to be one.
LineViews FileLineViews(const RecordView& record, std::shared_ptr<const std::string>& joined)
{
    LineViews lines;
    AppendLineViews(record, lines);
    if (record.IsStored() ? !record.mayHoldCutPieces : !MayHoldCutPieces(lines)) return lines;
    FileLines file = JoinCutPieces(lines);
    joined = std::move(file.joined);
    return std::move(file.lines);
}

// A text record's bytes as its lines give them, each with CR-LF.
std::shared_ptr<const std::string> LinesAsBytes(const RecordView& record)
{
    std::shared_ptr<const std::string> joined;
    const LineViews lines = FileLineViews(record, joined);
    size_t size = 0;
    for (const std::string_view line : lines) size = CheckedAdd(size, CheckedAdd(line.size(), 2));
    auto bytes = std::make_shared<std::string>();
    bytes->reserve(size);
    for (const std::string_view line : lines) bytes->append(line).append("\r\n");
    return bytes;
}

// A record's lines as UTF-16, held in text (one block for them all, which
// must not change once they are viewed).
LineViews WideViews(const RecordView& record, std::wstring& text)
{
    if (record.kind == kCfgFileUnicode) {
        text = UnicodeRecordText(record.bytes, static_cast<int32_t>(record.bytesLength));
        return AsViews(SplitWideLines(text));
    }
    std::shared_ptr<const std::string> joined;  // widened below, then no longer viewed
    const LineViews lines = FileLineViews(record, joined);
    std::vector<size_t> ends;
    ends.reserve(lines.size());
    for (const std::string_view line : lines) {
        text += CodePageToWide(CP_ACP, line.data(), static_cast<int>(line.size()));
        ends.push_back(text.size());
    }
    std::vector<std::wstring_view> views;
    views.reserve(ends.size());
    size_t start = 0;
    for (const size_t end : ends) {
        views.emplace_back(text.data() + start, end - start);
        start = end;
    }
    return AsViews(views);
}

// The hunk lines' texts, copied while the compared lines are in the cache:
// the report reads them after every record was compared, when a mapped
// capture's pages have left it, and a cache miss per line cost it more
// than the copy costs here.
void CopyHunkTexts(RecordDiff& diff)
{
    if (diff.lineEncoding != LineEncoding::kAnsi) return;  // held already
    const size_t bytes = HunkTextBytes(diff.lines);
    if (bytes == 0 || bytes > kMostCopiedHunkBytes) return;
    auto texts = std::make_shared<std::string>();
    texts->reserve(bytes);  // exact: the views below stay valid
    for (DiffHunk& hunk : diff.lines.hunks) {
        for (DiffLine& line : hunk.lines) {
            const size_t at = texts->size();
            texts->append(line.text);
            line.text = std::string_view(texts->data() + at, line.text.size());
        }
    }
    diff.hunkTexts = std::move(texts);
}

// The lines of a pair (either record may be missing) as they are compared:
// two stored text records in their stored form, other text records' lines
// viewed where they lie, or both sides as UTF-16 held here.
class ComparedLines {
public:
    ComparedLines(const RecordView* oldRecord, const RecordView* newRecord)
        : encoding_(IsUnicode(oldRecord) || IsUnicode(newRecord) ? LineEncoding::kUtf16 : LineEncoding::kAnsi)
    {
        if (encoding_ == LineEncoding::kAnsi) {
            // Two stored texts are first compared where they lie, without
            // views: a view per line is more memory than their bytes. Cut
            // pieces are joined into file lines first.
            if (oldRecord && newRecord && BothStoredText(*oldRecord, *newRecord) && !oldRecord->mayHoldCutPieces &&
                !newRecord->mayHoldCutPieces) {
                storedOld_ = oldRecord;
                storedNew_ = newRecord;
            } else {
                ViewAnsi(oldRecord, newRecord);
            }
            return;
        }
        auto texts = std::make_shared<std::array<std::wstring, 2>>();
        if (oldRecord) old_ = WideViews(*oldRecord, (*texts)[0]);
        if (newRecord) new_ = WideViews(*newRecord, (*texts)[1]);
        texts_ = std::move(texts);
    }

    // The lines and the texts they view, into the diff whose hunks show
    // them; scratch is the comparing thread's.
    void DiffInto(RecordDiff& diff, int context, StoredDiffScratch& scratch)
    {
        diff.lineEncoding = encoding_;
        if (storedOld_) {
            if (DiffStoredLines(*storedOld_, *storedNew_, context, diff.lines, scratch)) return;
            // Too many changes for the search in place: the views', with
            // the equal ends and runs found from the stored bytes.
            ViewAnsi(storedOld_, storedNew_);
            known_ = StoredLineFacts(*storedOld_, old_, *storedNew_, new_);
        }
        diff.lines = DiffLines(old_, new_, context, known_);
        if (!diff.lines.hunks.empty()) {
            diff.wideTexts = texts_;
            diff.joinedLines = joined_;
        }
    }

private:
    void ViewAnsi(const RecordView* oldRecord, const RecordView* newRecord)
    {
        if (oldRecord) old_ = FileLineViews(*oldRecord, joined_[0]);
        if (newRecord) new_ = FileLineViews(*newRecord, joined_[1]);
    }

    LineEncoding encoding_;
    const RecordView* storedOld_ = nullptr;
    const RecordView* storedNew_ = nullptr;
    std::shared_ptr<const std::array<std::wstring, 2>> texts_;
    std::array<std::shared_ptr<const std::string>, 2> joined_;
    LineViews old_, new_;
    LineFacts known_;
};

// Stored records of one kind whose stored contents (line count and lines,
// or bytes) are equal hold the same lines and bytes.
bool SameStoredContent(const RecordView& a, const RecordView& b)
{
    if (!a.IsStored() || !b.IsStored() || a.kind != b.kind) return false;
    if (a.kind == kCfgFileText)
        return a.content.size() == b.content.size() &&
               SameBytes(reinterpret_cast<const uint8_t*>(a.content.data()), reinterpret_cast<const uint8_t*>(b.content.data()),
                         a.content.size());
    return a.bytesLength == b.bytesLength && SameBytes(a.bytes, b.bytes, a.bytesLength);
}

void SetRanges(RecordDiff& diff, std::string_view oldBytes, std::string_view newBytes)
{
    diff.ranges = CompareBytes(reinterpret_cast<const uint8_t*>(oldBytes.data()), static_cast<uint32_t>(oldBytes.size()),
                               reinterpret_cast<const uint8_t*>(newBytes.data()), static_cast<uint32_t>(newBytes.size()));
    for (const ByteRange& range : diff.ranges) diff.changedBytes += std::max(range.oldLength, range.newLength);
}

std::string_view BytesOf(const RecordView* record)
{
    if (!record || !record->bytes) return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(record->bytes), record->bytesLength);
}

void SetRanges(RecordDiff& diff, const RecordView* oldRecord, const RecordView* newRecord)
{
    SetRanges(diff, BytesOf(oldRecord), BytesOf(newRecord));
}

// A text record against a binary one: the text's lines with CR-LF ends
// against the bytes, so that a file registered again with BIN shows what
// changed in it.
void SetRangesOfLinesAsBytes(RecordDiff& diff, const RecordView& oldRecord, const RecordView& newRecord)
{
    const bool oldIsText = diff.oldShape == RecordShape::kText;
    std::shared_ptr<const std::string>& text = diff.linesAsBytes[oldIsText ? 0 : 1];
    text = LinesAsBytes(oldIsText ? oldRecord : newRecord);
    if (oldIsText) SetRanges(diff, *text, BytesOf(&newRecord));
    else SetRanges(diff, BytesOf(&oldRecord), *text);
}

void CompareStatus(const RecordView& a, const RecordView& b, std::vector<StatusChange>& changes)
{
    const StatusChange fields[] = {
        {StatusField::kSize, a.size, b.size},
        {StatusField::kAttribute, a.attribute, b.attribute},
        {StatusField::kModified, a.modified, b.modified},
        {StatusField::kCreated, a.created, b.created},
    };
    for (const StatusChange& field : fields)
        if (field.oldValue != field.newValue) changes.push_back(field);
}

// A file that appeared or vanished beside an error record: the status of
// the side that holds the file, the error side's unknown.
void StatusOfOneSide(const RecordView& file, bool fileIsOld, std::vector<StatusChange>& changes)
{
    const std::pair<StatusField, int64_t> fields[] = {
        {StatusField::kSize, file.size},
        {StatusField::kAttribute, file.attribute},
        {StatusField::kModified, file.modified},
        {StatusField::kCreated, file.created},
    };
    for (const auto& [field, value] : fields) {
        StatusChange change{field, fileIsOld ? value : 0, fileIsOld ? 0 : value};
        (fileIsOld ? change.newKnown : change.oldKnown) = false;
        changes.push_back(change);
    }
}

// What the output reads of a record: the record itself when it is in
// memory; for a stored one, a record made of its view whose bytes are
// borrowed from where they lie (given back, not freed, with the record).
const CCfgFileData* ShownRecord(const RecordView& view, CaptureDiff& result)
{
    if (view.record) return view.record;
    std::shared_ptr<CCfgFileData> record(new CCfgFileData, [](CCfgFileData* shown) {
        shown->m_pBytes = nullptr;
        shown->m_nByteCount = 0;
        delete shown;
    });
    record->m_strName = CString(view.name.data(), static_cast<int>(view.name.size()));
    record->m_strFolder = CString(view.folder.data(), static_cast<int>(view.folder.size()));
    record->m_nKind = view.kind;
    record->m_pBytes = const_cast<uint8_t*>(view.bytes);
    record->m_nByteCount = view.byteCount;
    CFileStatus& status = record->m_Status;
    status.m_ctime = CTime(static_cast<int32_t>(view.created));
    status.m_mtime = CTime(static_cast<int32_t>(view.modified));
    status.m_atime = CTime(static_cast<int32_t>(view.accessed));
    status.m_size = static_cast<LONG>(view.size);
    status.m_attribute = view.attribute;
    status.m_szFullName[0] = '\0';
    result.shownRecords.push_back(record);
    return record.get();
}

// The records it shows are set once the diff is kept.
RecordDiff NewDiff(RecordChange change, const RecordView* oldRecord, const RecordView* newRecord)
{
    RecordDiff diff{};
    diff.change = change;
    diff.oldShape = oldRecord ? ShapeOf(*oldRecord) : ShapeOf(*newRecord);
    diff.newShape = newRecord ? ShapeOf(*newRecord) : diff.oldShape;
    return diff;
}

// A record on one side only: its whole content is the change.
RecordDiff OneSided(RecordChange change, const RecordView& record, int context, StoredDiffScratch& scratch)
{
    const bool added = change == RecordChange::kAdded;
    RecordDiff diff = NewDiff(change, added ? nullptr : &record, added ? &record : nullptr);
    const RecordShape shape = diff.newShape;
    if (HasLines(shape)) {
        ComparedLines(added ? nullptr : &record, added ? &record : nullptr).DiffInto(diff, context, scratch);
    } else if (shape == RecordShape::kBinary) {
        SetRanges(diff, added ? nullptr : &record, added ? &record : nullptr);
    }
    return diff;
}

// Paired records whose paths differ other than in how they are written
// (a doubled backslash, a "..", which the pairing's clean form takes out):
// a change of letter case. The common pair is spelt alike, byte for byte.
bool IsRenamed(const RecordView& oldRecord, const RecordView& newRecord)
{
    if (oldRecord.name == newRecord.name && oldRecord.folder == newRecord.folder) return false;
    const auto cleanPath = [](const RecordView& record) {
        std::string path(record.folder);
        path.append(1, '\\').append(record.name);
        return CleanPath(path);
    };
    return cleanPath(oldRecord) != cleanPath(newRecord);
}

// False when the pair holds no change. The records the diff shows are set
// once it is kept.
bool ComparePair(const RecordView& oldRecord, const RecordView& newRecord, int context, RecordDiff& diff,
                 StoredDiffScratch& scratch)
{
    diff = NewDiff(RecordChange::kChanged, &oldRecord, &newRecord);
    const bool sameShape = SameShape(oldRecord, diff.oldShape, newRecord, diff.newShape);
    diff.renamed = IsRenamed(oldRecord, newRecord);
    // An error record's status is the constructor's, not the file's.
    if (!IsError(diff.oldShape) && !IsError(diff.newShape)) CompareStatus(oldRecord, newRecord, diff.status);
    else if (IsError(diff.oldShape) != IsError(diff.newShape))
        StatusOfOneSide(IsError(diff.oldShape) ? newRecord : oldRecord, !IsError(diff.oldShape), diff.status);
    if (SameStoredContent(oldRecord, newRecord)) {
        // Nothing to compare: no line and no byte changed.
    } else if (HasLines(diff.oldShape) && HasLines(diff.newShape)) {
        ComparedLines(&oldRecord, &newRecord).DiffInto(diff, context, scratch);
        // Bytes the text leaves out (after a NUL, an odd last byte, a
        // sequence UTF-8 cannot decode) hide a change from the lines: the
        // bytes still tell.
        if (diff.lines.hunks.empty() && HasBytes(diff.oldShape) && HasBytes(diff.newShape))
            SetRanges(diff, &oldRecord, &newRecord);
    } else if (HasBytes(diff.oldShape) && HasBytes(diff.newShape)) {
        SetRanges(diff, &oldRecord, &newRecord);
    } else if (ComparesLinesAsBytes(diff)) {
        SetRangesOfLinesAsBytes(diff, oldRecord, newRecord);
    } else if (IsError(diff.oldShape) != IsError(diff.newShape)) {
        // A file that appears or vanishes: an error record holds nothing,
        // so the other side's whole content is the change, as for a record
        // on one side only.
        const RecordView* oldSide = IsError(diff.oldShape) ? nullptr : &oldRecord;
        const RecordView* newSide = IsError(diff.newShape) ? nullptr : &newRecord;
        const RecordShape shape = oldSide ? diff.oldShape : diff.newShape;
        if (HasLines(shape)) ComparedLines(oldSide, newSide).DiffInto(diff, context, scratch);
        else if (shape == RecordShape::kBinary) SetRanges(diff, oldSide, newSide);
    }
    if (diff.oldShape == RecordShape::kText && diff.newShape == RecordShape::kText && diff.lines.hunks.empty())
        diff.lineEndsDiffer = oldRecord.size != newRecord.size;
    return !sameShape || diff.renamed || !diff.status.empty() || !diff.lines.hunks.empty() || !diff.ranges.empty();
}

// Stored captures of this many bytes in all are compared on more than one
// thread: below it, starting them costs more than they save. Beyond two,
// threads that compare indexed captures wait for each other in the heap's
// lock more than they gain; beside the indexers, up to four still gain, as
// their records come one by one.
constexpr uint64_t kParallelBytes = 8u << 20;
constexpr unsigned kMostThreads = 2;
constexpr unsigned kMostThreadsWhileIndexing = 4;

uint64_t StoredBytes(const std::vector<RecordView>& records)
{
    uint64_t bytes = 0;
    for (const RecordView& record : records) bytes += record.content.size() + record.bytesLength;
    return bytes;
}

// The first position from `from` on where the blocks differ; every position
// at or beyond the shorter block's end differs.
uint32_t NextDifference(const uint8_t* a, const uint8_t* b, uint32_t common, uint32_t from)
{
    if (from >= common) return from;
    return from + static_cast<uint32_t>(CommonPrefixLength(a + from, b + from, common - from));
}

// Folder and name alike, byte for byte.
bool SpeltAlike(const RecordView& a, const RecordView& b) { return a.name == b.name && a.folder == b.folder; }

// A pair to compare; either side may be missing.
struct Job {
    const RecordView* oldRecord;
    const RecordView* newRecord;
};

// The jobs of the records from `first` on in both, in the order of the
// result: the new records, each paired with the first unpaired old record
// of its folder and name, then the old records left unpaired.
void PairByKey(const std::vector<RecordView>& oldRecords, const std::vector<RecordView>& newRecords, size_t first,
               std::vector<Job>& jobs)
{
    if (first >= oldRecords.size() && first >= newRecords.size()) return;
    OldRecordsByKey oldByKey(oldRecords, std::min(first, oldRecords.size()));
    std::vector<bool> paired(oldRecords.size(), false);
    std::string key;
    for (size_t i = first; i < newRecords.size(); ++i) {
        key.clear();
        AppendMatchKey(newRecords[i], key);
        const ptrdiff_t twin = oldByKey.Pair(key);
        if (twin >= 0) paired[static_cast<size_t>(twin)] = true;
        jobs.push_back({twin >= 0 ? &oldRecords[static_cast<size_t>(twin)] : nullptr, &newRecords[i]});
    }
    for (size_t i = first; i < oldRecords.size(); ++i)
        if (!paired[i]) jobs.push_back({&oldRecords[i], nullptr});
}

// A kept diff into the result, with the records it shows.
void Keep(const Job& job, RecordDiff&& diff, CaptureDiff& result)
{
    if (job.oldRecord) diff.oldRecord = ShownRecord(*job.oldRecord, result);
    if (job.newRecord) diff.newRecord = ShownRecord(*job.newRecord, result);
    result.records.push_back(std::move(diff));
}

// Pairs compared on workers, each with a scratch of its own that it keeps
// from one pair to the next.
class PairComparer {
public:
    PairComparer(int context, const PrepareRecordDiff& prepare, unsigned workers)
        : context_(context), prepare_(prepare), scratch_(workers)
    {
    }

    // False when the pair holds no change.
    bool Compare(const Job& job, unsigned worker, RecordDiff& diff)
    {
        StoredDiffScratch& scratch = scratch_[worker];
        if (!job.oldRecord) diff = OneSided(RecordChange::kAdded, *job.newRecord, context_, scratch);
        else if (!job.newRecord) diff = OneSided(RecordChange::kRemoved, *job.oldRecord, context_, scratch);
        else if (!ComparePair(*job.oldRecord, *job.newRecord, context_, diff, scratch)) return false;
        if (prepare_) prepare_(diff);
        else CopyHunkTexts(diff);
        return true;
    }

    // The jobs compared on up to `threads` threads, appended to the
    // result in their order.
    void CompareInto(const std::vector<Job>& jobs, unsigned threads, CaptureDiff& result)
    {
        std::vector<RecordDiff> diffs(jobs.size());
        std::vector<char> kept(jobs.size(), 0);
        ForEachOnWorkers(jobs.size(), std::min<unsigned>(threads, static_cast<unsigned>(scratch_.size())),
                         [&](size_t i, unsigned worker) { kept[i] = Compare(jobs[i], worker, diffs[i]); });
        result.records.reserve(result.records.size() + static_cast<size_t>(std::count(kept.begin(), kept.end(), 1)));
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (kept[i]) Keep(jobs[i], std::move(diffs[i]), result);
            else ++result.unchanged;
        }
    }

private:
    int context_;
    const PrepareRecordDiff& prepare_;
    std::vector<StoredDiffScratch> scratch_;
};

}  // namespace

std::string_view ComparedBytes(const RecordDiff& diff, bool oldSide)
{
    if (const std::shared_ptr<const std::string>& text = diff.linesAsBytes[oldSide ? 0 : 1]) return *text;
    const CCfgFileData* record = oldSide ? diff.oldRecord : diff.newRecord;
    if (!record || !record->m_pBytes || record->m_nByteCount <= 0) return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(record->m_pBytes), static_cast<size_t>(record->m_nByteCount));
}

bool ComparesLinesAsBytes(const RecordDiff& diff)
{
    return (diff.oldShape == RecordShape::kText && diff.newShape == RecordShape::kBinary) ||
           (diff.oldShape == RecordShape::kBinary && diff.newShape == RecordShape::kText);
}

std::wstring_view WideLineText(const DiffLine& line)
{
    return std::wstring_view(reinterpret_cast<const wchar_t*>(line.text.data()), line.text.size() / sizeof(wchar_t));
}

RecordShape ShapeOf(const RecordView& record)
{
    switch (record.kind) {
    case kCfgFileText: return RecordShape::kText;
    case kCfgFileBinary: return RecordShape::kBinary;
    case kCfgFileUnicode: return RecordShape::kUnicode;
    default: break;
    }
    // Only a record in memory keeps its error line.
    if (record.record) return ShapeOf(*record.record);
    return RecordShape::kError;
}

RecordShape ShapeOf(const CCfgFileData& record)
{
    switch (record.m_nKind) {
    case kCfgFileText: return RecordShape::kText;
    case kCfgFileBinary: return RecordShape::kBinary;
    case kCfgFileUnicode: return RecordShape::kUnicode;
    default: break;
    }
    const int count = record.m_saLines.GetSize();
    if (count > 0 && record.m_saLines[count - 1] == LoadResText(IDS_FILE_NOT_FOUND)) return RecordShape::kNotFound;
    return RecordShape::kError;
}

const char* ShapeName(RecordShape shape)
{
    switch (shape) {
    case RecordShape::kNotFound: return "not found";
    case RecordShape::kText: return RecordKindOf(kCfgFileText).word;
    case RecordShape::kBinary: return RecordKindOf(kCfgFileBinary).word;
    case RecordShape::kUnicode: return RecordKindOf(kCfgFileUnicode).word;
    case RecordShape::kError: break;
    }
    return RecordKindOf(kCfgFileError).word;
}

const char* StatusFieldName(StatusField field)
{
    switch (field) {
    case StatusField::kSize: return "size";
    case StatusField::kAttribute: return "attribute";
    case StatusField::kModified: return "mtime";
    case StatusField::kCreated: return "ctime";
    }
    return "";
}

std::vector<ByteRange> CompareBytes(const uint8_t* oldBytes, uint32_t oldCount, const uint8_t* newBytes,
                                    uint32_t newCount)
{
    std::vector<ByteRange> ranges;
    const uint32_t common = std::min(oldCount, newCount);
    const uint32_t total = std::max(oldCount, newCount);
    uint32_t next = NextDifference(oldBytes, newBytes, common, 0);
    while (next < total) {
        const uint32_t start = next;
        uint32_t end = next + 1;
        for (;;) {
            if (end >= common) {  // the longer block's tail differs whole
                end = total;
                next = total;
                break;
            }
            next = NextDifference(oldBytes, newBytes, common, end);
            if (next >= total || next - end >= kByteRangeJoin) break;
            end = next + 1;
        }
        const uint32_t oldEnd = std::min(end, oldCount), newEnd = std::min(end, newCount);
        ranges.push_back({start, oldEnd > start ? oldEnd - start : 0, newEnd > start ? newEnd - start : 0});
    }
    return ranges;
}

CaptureDiff CompareCaptures(const std::vector<RecordView>& oldRecords, const std::vector<RecordView>& newRecords, int context,
                            unsigned threads, const PrepareRecordDiff& prepare)
{
    // The first records spelt alike in both, folder and name byte for
    // byte, pair in place, as two captures of one machine mostly do: each
    // is the first unpaired old record of its key when its twin comes, so
    // the keys would pair them so too. Only the rest need their keys.
    size_t alike = 0;
    while (alike < oldRecords.size() && alike < newRecords.size() && SpeltAlike(oldRecords[alike], newRecords[alike])) ++alike;
    std::vector<Job> jobs;
    jobs.reserve(newRecords.size() + oldRecords.size());
    for (size_t i = 0; i < alike; ++i) jobs.push_back({&oldRecords[i], &newRecords[i]});
    PairByKey(oldRecords, newRecords, alike, jobs);
    if (threads == 0)
        threads = StoredBytes(oldRecords) + StoredBytes(newRecords) >= kParallelBytes ? WorkerThreads(kMostThreads) : 1;
    CaptureDiff result;
    PairComparer(context, prepare, threads).CompareInto(jobs, threads, result);
    return result;
}

unsigned ComparingThreads(uint64_t storedBytes)
{
    return storedBytes >= kParallelBytes ? WorkerThreads(kMostThreadsWhileIndexing) : 1;
}

CaptureDiff CompareWhileIndexing(const RecordStream& oldRecords, const RecordStream& newRecords,
                                 const std::function<void()>& indexOld, const std::function<void()>& indexNew, int context,
                                 unsigned comparers, const PrepareRecordDiff& prepare)
{
    // Two indexers, then the comparers: each takes the next pair, waiting
    // for both sides to index it, until one is not spelt alike (or a side
    // ends), which ends pairing in place as it does in CompareCaptures.
    comparers = std::max(comparers, 1u);
    const unsigned roles = 2 + comparers;
    PairComparer comparer(context, prepare, roles);
    struct Compared {
        size_t pair;
        RecordDiff diff;
    };
    std::vector<std::vector<Compared>> kept(roles);  // each worker's, in the order of its pairs
    std::atomic<size_t> nextPair{0};
    std::atomic<size_t> alike{SIZE_MAX};  // the first pair not spelt alike, once found
    const auto lowerAlike = [&alike](size_t pair) {
        size_t known = alike.load(std::memory_order_relaxed);
        while (pair < known && !alike.compare_exchange_weak(known, pair, std::memory_order_relaxed)) {
        }
    };
    // A lone comparer would only wait beside the indexers: it follows
    // whichever of them ends first, on its thread.
    ForEachOnWorkers(roles, comparers == 1 ? 2 : roles, [&](size_t role, unsigned worker) {
        if (role == 0) return indexOld();
        if (role == 1) return indexNew();
        for (;;) {
            const size_t pair = nextPair.fetch_add(1, std::memory_order_relaxed);
            if (pair >= alike.load(std::memory_order_relaxed)) return;
            const RecordView* oldRecord = oldRecords.Wait(pair);
            const RecordView* newRecord = newRecords.Wait(pair);
            if (!oldRecord || !newRecord || !SpeltAlike(*oldRecord, *newRecord)) return lowerAlike(pair);
            RecordDiff diff;
            if (comparer.Compare({oldRecord, newRecord}, worker, diff)) kept[worker].push_back({pair, std::move(diff)});
        }
    });
    CaptureDiff result;
    if (!oldRecords.Complete() || !newRecords.Complete()) return result;  // the caller says why

    // The pairs compared in place, in order; those beyond the first pair
    // not spelt alike were compared for nothing and are paired by key.
    const std::vector<RecordView>&oldAll = oldRecords.Records(), &newAll = newRecords.Records();
    const size_t inPlace = alike.load();
    std::vector<Compared*> placed;
    for (std::vector<Compared>& worker : kept)
        for (Compared& compared : worker)
            if (compared.pair < inPlace) placed.push_back(&compared);
    std::sort(placed.begin(), placed.end(), [](const Compared* a, const Compared* b) { return a->pair < b->pair; });
    result.unchanged = static_cast<int>(inPlace - placed.size());
    result.records.reserve(placed.size());
    for (Compared* compared : placed)
        Keep({&oldAll[compared->pair], &newAll[compared->pair]}, std::move(compared->diff), result);
    std::vector<Job> jobs;
    PairByKey(oldAll, newAll, inPlace, jobs);
    comparer.CompareInto(jobs, std::min(comparers, kMostThreads), result);
    return result;
}

CaptureDiff CompareCaptures(const CCfgFileList& oldList, const CCfgFileList& newList, int context)
{
    return CompareCaptures(ViewsOfList(oldList), ViewsOfList(newList), context);
}
