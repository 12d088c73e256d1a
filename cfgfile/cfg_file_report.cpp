#include "cfgfile/cfg_file_report.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "pathmacro/path_macro.h"
#include "util/dbcs_string.h"
#include "util/resource_ids.h"
#include "util/resource_text.h"

namespace {

constexpr int kMaxIndent = 60;
constexpr char kDateFormat[] = "%Y/%m/%d %H:%M:%S";
const CString kNumberedBlank = " ";  // an empty line shows as one blank

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

// Bytes of the character at i. A lead byte takes the next byte as its
// trail only when that byte is still inside the line: a lead byte before
// the end, a NUL or a line end is a character of its own, so the line
// keeps its end.
size_t CharLength(const std::string& text, size_t i)
{
    if (!IsLead(text[i]) || i + 1 >= text.size()) return 1;
    const char next = text[i + 1];
    return next == '\0' || next == '\r' || next == '\n' ? 1 : 2;
}

// CR-LF as the two characters backslash and n. Searched byte by byte: no
// trail byte is a CR, and a lone lead byte before a CR-LF must not hide it.
CString JoinLineEnds(const CString& text)
{
    CString joined;
    int start = 0;
    for (int end; (end = text.Find("\r\n", start)) >= 0; start = end + 2) joined += text.Mid(start, end - start) + "\\n";
    return start == 0 ? text : joined + text.Mid(start);
}

// The walk shared by both layouts: pieces of whole characters of at most
// limit bytes; in escape mode a backslash-n ends a piece with its first
// blank and a doubled backslash shrinks to one.
std::vector<std::string> CutPieces(std::string text, int firstLimit, int laterLimit, bool escape)
{
    // Below two bytes no double-byte character would ever fit.
    if (firstLimit < 2) firstLimit = 2;
    if (laterLimit < 2) laterLimit = 2;
    std::vector<std::string> pieces;
    size_t start = 0;
    int limit = firstLimit;
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        if (i + length - start > static_cast<size_t>(limit)) {
            pieces.push_back(text.substr(start, i - start));
            start = i;
            limit = laterLimit;
            continue;
        }
        if (escape && length == 1 && text[i] == '\\' && i + 1 < text.size() && !IsLead(text[i + 1])) {
            if (text[i + 1] == 'n') {
                // Both become blanks: the first ends this piece, the second
                // opens the next.
                text[i] = text[i + 1] = ' ';
                pieces.push_back(text.substr(start, i + 1 - start));
                start = ++i;
                limit = laterLimit;
                continue;
            }
            if (text[i + 1] == '\\') text.erase(i + 1, 1);
        }
        i += length;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

CString MakeLine(bool first, const CString& label, const CString& indent, const std::string& piece)
{
    if (label.IsEmpty()) return CString(piece.c_str(), static_cast<int>(piece.size()));
    if (piece.empty()) return label;
    return (first ? label : indent) + ": " + CString(piece.c_str(), static_cast<int>(piece.size()));
}

CString NumberLabel(int index)
{
    CString label;
    label.Format("%04d ", index);
    return label;
}

// Hands the lines made so far to a caller that prints a block in slices.
struct SliceOut {
    int sliceLines;
    ReportSliceFunction take;
    void* context;
};

void MaybeHandOver(CStringArray& lines, const SliceOut* out)
{
    if (!out || lines.GetSize() < out->sliceLines) return;
    out->take(lines, out->context);
    lines.RemoveAll();
}

void AppendNumberedLines(CStringArray& lines, const CStringArray& source, int first, int last, int W,
                         const CString& notFound, const SliceOut* out)
{
    for (int i = first; i < last; ++i) {
        const CString& line = source[i];
        const CString label = line == notFound ? CString("     ") : NumberLabel(i);
        AppendLabeledText(lines, line.IsEmpty() ? kNumberedBlank : line, label, W, 0);
        MaybeHandOver(lines, out);
    }
}

void AppendUnicodeBody(CStringArray& lines, const CCfgFileData& record, int W, const SliceOut* out)
{
    const std::vector<CString> body = SplitBodyLines(DecodeUnicodeBody(record.m_pBytes, record.m_nByteCount));
    for (size_t i = 0; i < body.size(); ++i) {
        AppendLabeledText(lines, body[i].IsEmpty() ? kNumberedBlank : body[i], NumberLabel(static_cast<int>(i)), W, 0);
        MaybeHandOver(lines, out);
    }
}

}  // namespace

CString DecodeUnicodeBody(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count <= 0) return CString();
    if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        const int units = (count - 2) / 2;
        std::wstring wide(static_cast<size_t>(units), L'\0');
        if (units > 0) std::memcpy(&wide[0], bytes + 2, static_cast<size_t>(units) * 2);
        wide.resize(wcsnlen(wide.c_str(), wide.size()));
        if (wide.empty()) return CString();
        const DWORD flags = WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK;
        const int needed = WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                               nullptr, nullptr);
        CString text;
        char* buffer = text.GetBuffer(needed);
        WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), buffer, needed, nullptr, nullptr);
        text.ReleaseBuffer(needed);
        return text;
    }
    if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return LoadResText(IDS_UNICODE_BIG_ENDIAN);
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return LoadResText(IDS_UTF8_FILE);
    const auto* text = reinterpret_cast<const char*>(bytes);
    return CString(text, static_cast<int>(strnlen(text, static_cast<size_t>(count))));
}

std::vector<CString> SplitBodyLines(const CString& body)
{
    // Byte by byte: neither CR nor LF is ever a trail byte.
    std::vector<CString> lines;
    const char* text = body.c_str();
    const int length = body.GetLength();
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text + start, i - start);
        if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < length) lines.emplace_back(text + start, length - start);
    return lines;
}

int SplitTextByWidth(CStringArray& pieces, const CString& text, int width)
{
    pieces.RemoveAll();
    if (text.IsEmpty()) return 0;
    for (const std::string& piece : CutPieces(std::string(text.c_str(), text.GetLength()), width - 1, width - 2, false))
        if (!piece.empty()) pieces.Add(CString(piece.c_str(), static_cast<int>(piece.size())));
    return pieces.GetSize();
}

CString ErrorRecordReason(const CCfgFileData& record)
{
    const int count = record.m_saLines.GetSize();
    return count > 0 ? record.m_saLines[count - 1] : LoadResText(IDS_NOT_CAPTURED);
}

void AppendLabeledText(CStringArray& lines, const CString& text, const CString& labelText, int width, int escape)
{
    CString label = labelText;
    if (label.GetLength() >= width) {
        CStringArray parts;
        SplitTextByWidth(parts, label, width);
        for (int i = 0; i + 1 < parts.GetSize(); ++i) lines.Add(parts[i]);
        label = parts.GetSize() > 0 ? parts[parts.GetSize() - 1] : CString();
    }
    // Beside the label its line holds ": " and at least one double-byte
    // character. A label that leaves less room (a line number of many
    // digits in a narrow report) stands on a line of its own, the text
    // beneath it under an indent that leaves that room.
    const int roomForOne = width - 5;
    const bool labelAlone = !label.IsEmpty() && label.GetLength() > roomForOne;
    int indentLength = label.GetLength() < kMaxIndent ? label.GetLength() : kMaxIndent;
    if (labelAlone) indentLength = indentLength < roomForOne ? indentLength : (roomForOne > 0 ? roomForOne : 0);
    const CString indent(' ', indentLength);
    const CString joined = JoinLineEnds(text);
    const int laterLimit = width - indentLength - 3;
    const int firstLimit = labelAlone ? laterLimit : width - label.GetLength() - 3;
    const std::vector<std::string> pieces =
        CutPieces(std::string(joined.c_str(), joined.GetLength()), firstLimit, laterLimit, escape == 1);
    if (labelAlone) {
        lines.Add(label);
        for (const std::string& piece : pieces)
            if (!piece.empty()) lines.Add(MakeLine(false, label, indent, piece));
        return;
    }
    for (size_t i = 0; i < pieces.size(); ++i) lines.Add(MakeLine(i == 0, label, indent, pieces[i]));
}

namespace {

// The block of one record, in one array or (with out) in slices.
void RenderBlock(const CCfgFileData& record, CStringArray& lines, int width, const SliceOut* out)
{
    const int W = width - 4;
    AppendLabeledText(lines, "[" + record.m_strName + "]", CString(), W, 0);

    const bool dated = record.m_nKind != kCfgFileError && record.m_Status.m_mtime.GetYear() > 1970;
    if (dated) {
        const CString date = record.m_Status.m_mtime.Format(kDateFormat);
        AppendLabeledText(lines, ReplaceAll(LoadResText(IDS_FILE_DATE), "%s", date), "  ", W, 0);
    }
    const CString notFound = LoadResText(IDS_FILE_NOT_FOUND);
    switch (record.m_nKind) {
    case kCfgFileText:
        AppendNumberedLines(lines, record.m_saLines, 0, record.m_saLines.GetSize(), W, notFound, out);
        break;
    case kCfgFileBinary:
        AppendLabeledText(lines, LoadResText(IDS_BINARY_FILE), "    ", W, 0);
        break;
    case kCfgFileUnicode:
        // Its bytes decide, not its date: a file dated 1970 has lines too.
        if (record.m_pBytes) AppendUnicodeBody(lines, record, W, out);
        break;
    case kCfgFileError: {
        // What was read before the failure, then why it failed. The stored
        // form keeps no lines of an error record: it says that much.
        const int count = record.m_saLines.GetSize();
        AppendNumberedLines(lines, record.m_saLines, 0, count > 0 ? count - 1 : 0, W, notFound, out);
        AppendLabeledText(lines, ErrorRecordReason(record), "     ", W, 0);
        break;
    }
    default: break;
    }
    lines.Add(CString());
}

}  // namespace

void RenderCfgFileData(const CCfgFileData& record, CStringArray& lines, int width)
{
    RenderBlock(record, lines, width, nullptr);
}

void RenderCfgFileDataInSlices(const CCfgFileData& record, int width, int sliceLines, ReportSliceFunction take,
                               void* context)
{
    CStringArray lines;
    const SliceOut out = {sliceLines, take, context};
    RenderBlock(record, lines, width, &out);
    if (lines.GetSize() > 0) take(lines, context);
}

void RenderCfgFileList(const CCfgFileList& list, CStringArray& lines, int width)
{
    if (list.IsEmpty()) {
        lines.Add("    " + LoadResText(IDS_NO_INFORMATION));
        return;
    }
    for (POSITION position = list.GetHeadPosition(); position;) RenderCfgFileData(*CCfgFileList::GetNext(position), lines, width);
}

void CCfgFileData::Render(CStringArray& lines, int width) const { RenderCfgFileData(*this, lines, width); }

void CCfgFileList::Render(CStringArray& lines, int width) const { RenderCfgFileList(*this, lines, width); }
