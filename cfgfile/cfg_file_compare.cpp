#include "cfgfile/cfg_file_compare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string_view>
#include <unordered_map>

#include <windows.h>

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

bool IsUnicode(const CCfgFileData* record) { return record && record->m_nKind == kCfgFileUnicode; }

std::wstring Widen(UINT codePage, const char* text, int length)
{
    if (length <= 0) return std::wstring();
    const int units = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &wide[0], units);
    return wide;
}

LineViews AsViews(const std::vector<std::wstring_view>& lines)
{
    LineViews views;
    views.reserve(lines.size());
    for (const std::wstring_view line : lines)
        views.emplace_back(reinterpret_cast<const char*>(line.data()), line.size() * sizeof(wchar_t));
    return views;
}

// A record's lines as UTF-16, held in text (one block for them all, which
// must not change once they are viewed).
LineViews WideViews(const CCfgFileData& record, std::wstring& text)
{
    if (record.m_nKind == kCfgFileUnicode) {
        text = UnicodeRecordText(record.m_pBytes, record.m_nByteCount);
        return AsViews(SplitWideLines(text));
    }
    const CStringArray& lines = record.m_saLines;
    std::vector<size_t> ends;
    ends.reserve(static_cast<size_t>(lines.GetSize()));
    for (int i = 0; i < lines.GetSize(); ++i) {
        text += Widen(CP_ACP, lines[i].c_str(), lines[i].GetLength());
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

LineViews AnsiViews(const CCfgFileData& record)
{
    const CStringArray& lines = record.m_saLines;
    LineViews views;
    views.reserve(static_cast<size_t>(lines.GetSize()));
    for (int i = 0; i < lines.GetSize(); ++i) views.emplace_back(lines[i].c_str(), static_cast<size_t>(lines[i].GetLength()));
    return views;
}

// The lines of a pair (either record may be missing) as they are compared:
// text records' lines viewed in place, or both sides as UTF-16 held here.
class ComparedLines {
public:
    ComparedLines(const CCfgFileData* oldRecord, const CCfgFileData* newRecord)
        : encoding_(IsUnicode(oldRecord) || IsUnicode(newRecord) ? LineEncoding::kUtf16 : LineEncoding::kAnsi)
    {
        if (encoding_ == LineEncoding::kAnsi) {
            if (oldRecord) old_ = AnsiViews(*oldRecord);
            if (newRecord) new_ = AnsiViews(*newRecord);
            return;
        }
        auto texts = std::make_shared<std::array<std::wstring, 2>>();
        if (oldRecord) old_ = WideViews(*oldRecord, (*texts)[0]);
        if (newRecord) new_ = WideViews(*newRecord, (*texts)[1]);
        texts_ = std::move(texts);
    }

    // The lines and the texts they view, into the diff whose hunks show them.
    void DiffInto(RecordDiff& diff, int context) const
    {
        diff.lines = DiffLines(old_, new_, context);
        diff.lineEncoding = encoding_;
        if (!diff.lines.hunks.empty()) diff.wideTexts = texts_;
    }

private:
    LineEncoding encoding_;
    std::shared_ptr<const std::array<std::wstring, 2>> texts_;
    LineViews old_, new_;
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

RecordDiff NewDiff(RecordChange change, const CCfgFileData* oldRecord, const CCfgFileData* newRecord)
{
    RecordDiff diff{};
    diff.change = change;
    diff.oldRecord = oldRecord;
    diff.newRecord = newRecord;
    diff.oldShape = oldRecord ? ShapeOf(*oldRecord) : ShapeOf(*newRecord);
    diff.newShape = newRecord ? ShapeOf(*newRecord) : diff.oldShape;
    return diff;
}

// A record on one side only: its whole content is the change.
RecordDiff OneSided(RecordChange change, const CCfgFileData& record, int context)
{
    const bool added = change == RecordChange::kAdded;
    RecordDiff diff = NewDiff(change, added ? nullptr : &record, added ? &record : nullptr);
    const RecordShape shape = diff.newShape;
    if (HasLines(shape)) {
        ComparedLines(diff.oldRecord, diff.newRecord).DiffInto(diff, context);
    } else if (shape == RecordShape::kBinary) {
        SetRanges(diff, diff.oldRecord, diff.newRecord);
    }
    return diff;
}

// False when the pair holds no change.
bool ComparePair(const CCfgFileData& oldRecord, const CCfgFileData& newRecord, int context, RecordDiff& diff)
{
    diff = NewDiff(RecordChange::kChanged, &oldRecord, &newRecord);
    const bool sameShape = SameShape(oldRecord, diff.oldShape, newRecord, diff.newShape);
    // An error record's status is the constructor's, not the file's.
    if (!IsError(diff.oldShape) && !IsError(diff.newShape)) CompareStatus(oldRecord.m_Status, newRecord.m_Status, diff.status);
    if (HasLines(diff.oldShape) && HasLines(diff.newShape)) {
        ComparedLines(&oldRecord, &newRecord).DiffInto(diff, context);
        // Bytes the text leaves out (after a NUL, an odd last byte, a
        // sequence UTF-8 cannot decode) hide a change from the lines: the
        // bytes still tell.
        if (diff.lines.hunks.empty() && HasBytes(diff.oldShape) && HasBytes(diff.newShape)) SetRanges(diff, &oldRecord, &newRecord);
    } else if (HasBytes(diff.oldShape) && HasBytes(diff.newShape)) {
        SetRanges(diff, &oldRecord, &newRecord);
    } else if (IsError(diff.oldShape) != IsError(diff.newShape)) {
        // A file that appears or vanishes: an error record holds nothing,
        // so the other side's whole content is the change, as for a record
        // on one side only.
        const CCfgFileData* oldSide = IsError(diff.oldShape) ? nullptr : &oldRecord;
        const CCfgFileData* newSide = IsError(diff.newShape) ? nullptr : &newRecord;
        const RecordShape shape = oldSide ? diff.oldShape : diff.newShape;
        if (HasLines(shape)) ComparedLines(oldSide, newSide).DiffInto(diff, context);
        else if (shape == RecordShape::kBinary) SetRanges(diff, oldSide, newSide);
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

std::wstring_view WideLineText(const DiffLine& line)
{
    return std::wstring_view(reinterpret_cast<const wchar_t*>(line.text.data()), line.text.size() / sizeof(wchar_t));
}

std::wstring UnicodeRecordText(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count <= 0) return std::wstring();
    const bool little = count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big = count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (little || big) {
        std::wstring text(static_cast<size_t>(count - 2) / 2, L'\0');
        if (!text.empty()) std::memcpy(&text[0], bytes + 2, text.size() * sizeof(wchar_t));
        if (big)
            for (wchar_t& unit : text) unit = static_cast<wchar_t>((unit & 0xFF) << 8 | unit >> 8);
        text.resize(std::wcslen(text.c_str()));
        return text;
    }
    const bool utf8 = count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const auto* text = reinterpret_cast<const char*>(bytes) + (utf8 ? 3 : 0);
    const size_t length = strnlen(text, static_cast<size_t>(count - (utf8 ? 3 : 0)));
    return Widen(utf8 ? CP_UTF8 : CP_ACP, text, static_cast<int>(length));
}

std::vector<std::wstring_view> SplitWideLines(const std::wstring& text)
{
    std::vector<std::wstring_view> lines;
    const std::wstring_view all(text);
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] != L'\r' && all[i] != L'\n') continue;
        lines.push_back(all.substr(start, i - start));
        if (all[i] == L'\r' && i + 1 < all.size() && all[i + 1] == L'\n') ++i;
        start = i + 1;
    }
    if (start < all.size()) lines.push_back(all.substr(start));
    return lines;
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
