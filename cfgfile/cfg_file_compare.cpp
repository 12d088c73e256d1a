#include "cfgfile/cfg_file_compare.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "cfgfile/cfg_file_report.h"
#include "util/resource_ids.h"
#include "util/resource_text.h"

namespace {

using LineViews = std::vector<std::string_view>;

// Folder and name as Windows compares file names: upper-cased by the
// platform, which steps over double-byte characters whole.
std::string MatchKey(const CCfgFileData& record)
{
    CString key = record.m_strFolder + "\\" + record.m_strName;
    std::string text(key.c_str(), static_cast<size_t>(key.GetLength()));
    // Without a byte of 0x80 or above there is no double-byte character,
    // and upper case is A to Z in every code page: no trip through the
    // platform's wide texts.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }
    key.MakeUpper();
    return std::string(key.c_str(), static_cast<size_t>(key.GetLength()));
}

bool HasLines(RecordShape shape) { return shape == RecordShape::kText || shape == RecordShape::kUnicode; }
bool HasBytes(RecordShape shape) { return shape == RecordShape::kBinary || shape == RecordShape::kUnicode; }
bool IsError(RecordShape shape) { return shape == RecordShape::kError || shape == RecordShape::kNotFound; }

// A stored capture keeps no error line, so an error record without one
// may be either error: only a known reason can differ.
bool SameShape(const CCfgFileData& oldRecord, RecordShape oldShape, const CCfgFileData& newRecord, RecordShape newShape)
{
    if (oldShape == newShape) return true;
    return IsError(oldShape) && IsError(newShape) &&
           (oldRecord.m_saLines.GetSize() == 0 || newRecord.m_saLines.GetSize() == 0);
}

// The lines a record compares by, viewed in place or in owned storage.
class RecordLines {
public:
    explicit RecordLines(const CCfgFileData* record)
    {
        if (!record) return;
        if (record->m_nKind == kCfgFileUnicode) {
            decoded_ = SplitBodyLines(DecodeUnicodeBody(record->m_pBytes, record->m_nByteCount));
            views_.reserve(decoded_.size());
            for (const CString& line : decoded_) views_.emplace_back(line.c_str(), static_cast<size_t>(line.GetLength()));
        } else {
            const CStringArray& lines = record->m_saLines;
            views_.reserve(static_cast<size_t>(lines.GetSize()));
            for (int i = 0; i < lines.GetSize(); ++i)
                views_.emplace_back(lines[i].c_str(), static_cast<size_t>(lines[i].GetLength()));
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

uint32_t ByteCount(const CCfgFileData* record)
{
    return record && record->m_pBytes && record->m_nByteCount > 0 ? static_cast<uint32_t>(record->m_nByteCount) : 0;
}

void SetRanges(RecordDiff& diff, const CCfgFileData* oldRecord, const CCfgFileData* newRecord)
{
    diff.ranges = CompareBytes(oldRecord ? oldRecord->m_pBytes : nullptr, ByteCount(oldRecord),
                               newRecord ? newRecord->m_pBytes : nullptr, ByteCount(newRecord));
    for (const ByteRange& range : diff.ranges) diff.changedBytes += std::max(range.oldLength, range.newLength);
}

void CompareStatus(const CFileStatus& a, const CFileStatus& b, std::vector<StatusChange>& changes)
{
    const StatusChange fields[] = {
        {StatusField::kSize, a.m_size, b.m_size},
        {StatusField::kAttribute, a.m_attribute, b.m_attribute},
        {StatusField::kModified, a.m_mtime.GetTime(), b.m_mtime.GetTime()},
        {StatusField::kCreated, a.m_ctime.GetTime(), b.m_ctime.GetTime()},
    };
    for (const StatusChange& field : fields)
        if (field.oldValue != field.newValue) changes.push_back(field);
}

// A record on one side only: its whole content is the change.
RecordDiff OneSided(RecordChange change, const CCfgFileData& record, int context)
{
    RecordDiff diff{change, nullptr, nullptr, RecordShape::kError, RecordShape::kError, {}, {}, {}, {}, 0};
    const RecordShape shape = ShapeOf(record);
    const bool added = change == RecordChange::kAdded;
    (added ? diff.newRecord : diff.oldRecord) = &record;
    diff.oldShape = diff.newShape = shape;
    if (HasLines(shape)) {
        RecordLines lines(&record);
        const LineViews none;
        diff.lines = added ? DiffLines(none, lines.Views(), context) : DiffLines(lines.Views(), none, context);
        lines.KeepDecoded(diff.decodedLines);
    } else if (shape == RecordShape::kBinary) {
        SetRanges(diff, diff.oldRecord, diff.newRecord);
    }
    return diff;
}

// False when the pair holds no change.
bool ComparePair(const CCfgFileData& oldRecord, const CCfgFileData& newRecord, int context, RecordDiff& diff)
{
    diff = RecordDiff{RecordChange::kChanged, &oldRecord, &newRecord, ShapeOf(oldRecord), ShapeOf(newRecord), {}, {}, {}, {}, 0};
    const bool sameShape = SameShape(oldRecord, diff.oldShape, newRecord, diff.newShape);
    // An error record's status is the constructor's, not the file's.
    if (!IsError(diff.oldShape) && !IsError(diff.newShape)) CompareStatus(oldRecord.m_Status, newRecord.m_Status, diff.status);
    if (HasLines(diff.oldShape) && HasLines(diff.newShape)) {
        RecordLines oldLines(&oldRecord), newLines(&newRecord);
        diff.lines = DiffLines(oldLines.Views(), newLines.Views(), context);
        if (!diff.lines.hunks.empty()) {
            oldLines.KeepDecoded(diff.decodedLines);
            newLines.KeepDecoded(diff.decodedLines);
        }
        // A body shown as a notice (UTF-8, big-endian) hides its changes
        // from the lines: the bytes still tell.
        if (diff.lines.hunks.empty() && HasBytes(diff.oldShape) && HasBytes(diff.newShape)) SetRanges(diff, &oldRecord, &newRecord);
    } else if (HasBytes(diff.oldShape) && HasBytes(diff.newShape)) {
        SetRanges(diff, &oldRecord, &newRecord);
    }
    return !sameShape || !diff.status.empty() || !diff.lines.hunks.empty() || !diff.ranges.empty();
}

// The first position from `from` on where the blocks differ; every position
// at or beyond the shorter block's end differs.
uint32_t NextDifference(const uint8_t* a, const uint8_t* b, uint32_t common, uint32_t from)
{
    constexpr uint32_t kStride = 64;
    while (from + kStride <= common && std::memcmp(a + from, b + from, kStride) == 0) from += kStride;
    while (from < common && a[from] == b[from]) ++from;
    return from;
}

}  // namespace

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

CaptureDiff CompareCaptures(const CCfgFileList& oldList, const CCfgFileList& newList, int context)
{
    // Old records by key; records of equal names pair in order.
    std::vector<const CCfgFileData*> oldRecords;
    std::unordered_map<std::string, std::deque<size_t>> oldByKey;
    for (POSITION position = oldList.GetHeadPosition(); position;) {
        const CCfgFileData* record = CCfgFileList::GetNext(position);
        oldByKey[MatchKey(*record)].push_back(oldRecords.size());
        oldRecords.push_back(record);
    }
    std::vector<bool> paired(oldRecords.size(), false);

    CaptureDiff result;
    for (POSITION position = newList.GetHeadPosition(); position;) {
        const CCfgFileData& record = *CCfgFileList::GetNext(position);
        auto found = oldByKey.find(MatchKey(record));
        if (found == oldByKey.end() || found->second.empty()) {
            result.records.push_back(OneSided(RecordChange::kAdded, record, context));
            continue;
        }
        const size_t index = found->second.front();
        found->second.pop_front();
        paired[index] = true;
        RecordDiff diff;
        if (ComparePair(*oldRecords[index], record, context, diff)) result.records.push_back(std::move(diff));
        else ++result.unchanged;
    }
    for (size_t i = 0; i < oldRecords.size(); ++i)
        if (!paired[i]) result.records.push_back(OneSided(RecordChange::kRemoved, *oldRecords[i], context));
    return result;
}
