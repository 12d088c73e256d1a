#include "cfgfile/cfg_file_compare.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "cfgfile/byte_compare.h"
#include "cfgfile/cfg_file_report.h"
#include "util/resource_ids.h"
#include "util/resource_text.h"

namespace {

using LineViews = std::vector<std::string_view>;

// Folder and name as Windows compares file names: upper-cased by the
// platform, which steps over double-byte characters whole.
std::string MatchKey(const RecordView& record)
{
    std::string text;
    text.reserve(record.folder.size() + 1 + record.name.size());
    text.append(record.folder).append(1, '\\').append(record.name);
    // Without a byte of 0x80 or above there is no double-byte character,
    // and upper case is A to Z in every code page: no trip through the
    // platform's wide texts.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }
    CString key(text.data(), static_cast<int>(text.size()));
    key.MakeUpper();
    return std::string(key.c_str(), static_cast<size_t>(key.GetLength()));
}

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

// The lines a record compares by, viewed where they lie or in owned
// storage (a Unicode record's decoded lines).
class RecordLines {
public:
    explicit RecordLines(const RecordView* record)
    {
        if (!record) return;
        if (record->kind == kCfgFileUnicode) {
            decoded_ = SplitBodyLines(DecodeUnicodeBody(record->bytes, static_cast<int32_t>(record->bytesLength)));
            views_.reserve(decoded_.size());
            for (const CString& line : decoded_) views_.emplace_back(line.c_str(), static_cast<size_t>(line.GetLength()));
        } else {
            AppendLineViews(*record, views_);
        }
    }
    const LineViews& Views() const { return views_; }
    // The decoded lines outlive this view, in the diff whose hunks show them.
    void KeepDecoded(std::vector<CString>& into)
    {
        into.insert(into.end(), decoded_.begin(), decoded_.end());
    }

private:
    std::vector<CString> decoded_;
    LineViews views_;
};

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

void SetRanges(RecordDiff& diff, const RecordView* oldRecord, const RecordView* newRecord)
{
    diff.ranges = CompareBytes(oldRecord ? oldRecord->bytes : nullptr, oldRecord ? oldRecord->bytesLength : 0,
                               newRecord ? newRecord->bytes : nullptr, newRecord ? newRecord->bytesLength : 0);
    for (const ByteRange& range : diff.ranges) diff.changedBytes += std::max(range.oldLength, range.newLength);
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

RecordDiff NewDiff(RecordChange change, const RecordView* oldRecord, const RecordView* newRecord, CaptureDiff& result)
{
    RecordDiff diff{};
    diff.change = change;
    diff.oldRecord = oldRecord ? ShownRecord(*oldRecord, result) : nullptr;
    diff.newRecord = newRecord ? ShownRecord(*newRecord, result) : nullptr;
    diff.oldShape = oldRecord ? ShapeOf(*oldRecord) : ShapeOf(*newRecord);
    diff.newShape = newRecord ? ShapeOf(*newRecord) : diff.oldShape;
    return diff;
}

// A record on one side only: its whole content is the change.
RecordDiff OneSided(RecordChange change, const RecordView& record, int context, CaptureDiff& result)
{
    const bool added = change == RecordChange::kAdded;
    RecordDiff diff = NewDiff(change, added ? nullptr : &record, added ? &record : nullptr, result);
    const RecordShape shape = diff.newShape;
    if (HasLines(shape)) {
        RecordLines lines(&record);
        const LineViews none;
        diff.lines = added ? DiffLines(none, lines.Views(), context) : DiffLines(lines.Views(), none, context);
        lines.KeepDecoded(diff.decodedLines);
    } else if (shape == RecordShape::kBinary) {
        SetRanges(diff, added ? nullptr : &record, added ? &record : nullptr);
    }
    return diff;
}

void CompareLines(const RecordView& oldRecord, const RecordView& newRecord, int context, RecordDiff& diff)
{
    RecordLines oldLines(&oldRecord), newLines(&newRecord);
    const LineFacts known = BothStoredText(oldRecord, newRecord)
                                ? StoredLineFacts(oldRecord, oldLines.Views(), newRecord, newLines.Views())
                                : LineFacts{};
    diff.lines = DiffLines(oldLines.Views(), newLines.Views(), context, known);
    if (!diff.lines.hunks.empty()) {
        oldLines.KeepDecoded(diff.decodedLines);
        newLines.KeepDecoded(diff.decodedLines);
    }
}

// The diff of a pair into result; false when the pair holds no change.
bool ComparePair(const RecordView& oldRecord, const RecordView& newRecord, int context, CaptureDiff& result)
{
    RecordDiff diff{};
    diff.change = RecordChange::kChanged;
    diff.oldShape = ShapeOf(oldRecord);
    diff.newShape = ShapeOf(newRecord);
    const bool sameShape = SameShape(oldRecord, diff.oldShape, newRecord, diff.newShape);
    // An error record's status is the constructor's, not the file's.
    if (!IsError(diff.oldShape) && !IsError(diff.newShape)) CompareStatus(oldRecord, newRecord, diff.status);
    if (SameStoredContent(oldRecord, newRecord)) {
        // Nothing to compare: no line and no byte changed.
    } else if (HasLines(diff.oldShape) && HasLines(diff.newShape)) {
        CompareLines(oldRecord, newRecord, context, diff);
        // A body shown as a notice (UTF-8, big-endian) hides its changes
        // from the lines: the bytes still tell.
        if (diff.lines.hunks.empty() && HasBytes(diff.oldShape) && HasBytes(diff.newShape))
            SetRanges(diff, &oldRecord, &newRecord);
    } else if (HasBytes(diff.oldShape) && HasBytes(diff.newShape)) {
        SetRanges(diff, &oldRecord, &newRecord);
    }
    if (sameShape && diff.status.empty() && diff.lines.hunks.empty() && diff.ranges.empty()) return false;
    diff.oldRecord = ShownRecord(oldRecord, result);
    diff.newRecord = ShownRecord(newRecord, result);
    result.records.push_back(std::move(diff));
    return true;
}

// The first position from `from` on where the blocks differ; every position
// at or beyond the shorter block's end differs.
uint32_t NextDifference(const uint8_t* a, const uint8_t* b, uint32_t common, uint32_t from)
{
    if (from >= common) return from;
    return from + static_cast<uint32_t>(CommonPrefixLength(a + from, b + from, common - from));
}

}  // namespace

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
    case RecordShape::kError: return "error";
    case RecordShape::kNotFound: return "not found";
    case RecordShape::kText: return "text";
    case RecordShape::kBinary: return "binary";
    case RecordShape::kUnicode: return "unicode";
    }
    return "error";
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

CaptureDiff CompareCaptures(const std::vector<RecordView>& oldRecords, const std::vector<RecordView>& newRecords, int context)
{
    // Old records by key; records of equal names pair in order.
    std::unordered_map<std::string, std::deque<size_t>> oldByKey;
    for (size_t i = 0; i < oldRecords.size(); ++i) oldByKey[MatchKey(oldRecords[i])].push_back(i);
    std::vector<bool> paired(oldRecords.size(), false);

    CaptureDiff result;
    for (const RecordView& record : newRecords) {
        auto found = oldByKey.find(MatchKey(record));
        if (found == oldByKey.end() || found->second.empty()) {
            result.records.push_back(OneSided(RecordChange::kAdded, record, context, result));
            continue;
        }
        const size_t index = found->second.front();
        found->second.pop_front();
        paired[index] = true;
        if (!ComparePair(oldRecords[index], record, context, result)) ++result.unchanged;
    }
    for (size_t i = 0; i < oldRecords.size(); ++i)
        if (!paired[i]) result.records.push_back(OneSided(RecordChange::kRemoved, oldRecords[i], context, result));
    return result;
}

CaptureDiff CompareCaptures(const CCfgFileList& oldList, const CCfgFileList& newList, int context)
{
    return CompareCaptures(ViewsOfList(oldList), ViewsOfList(newList), context);
}
