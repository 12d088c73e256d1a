#include "host/output/capture_view.h"

#include "host/commands/command.h"

#include <cstdlib>

#include "cfgfile/cfg_file_compare.h"
#include "cfgfile/cfg_file_report.h"
#include "cfgfile/cfg_file_writeback.h"
#include "cfgfile/record_kind.h"
#include "host/output/base64.h"
#include "host/output/json_writer.h"
#include "host/output/text_output.h"

namespace {

// A record's document goes out in pieces of about this size, so that a
// record of hundreds of megabytes is printed with bounded memory.
constexpr size_t kJsonPiece = 64 * 1024;
// Bytes encoded at a time: a multiple of 3, so that only the last pads.
constexpr size_t kBase64PieceBytes = kJsonPiece / 4 * 3;

void FlushWhenFull(JsonWriter& json)
{
    if (json.Text().size() >= kJsonPiece) json.Flush();
}

void WriteBase64(JsonWriter& json, const uint8_t* bytes, size_t count)
{
    json.BeginString();
    std::string piece;
    for (size_t done = 0; done < count; done += kBase64PieceBytes) {
        piece.clear();
        AppendBase64(piece, bytes + done, count - done < kBase64PieceBytes ? count - done : kBase64PieceBytes);
        json.StringPart(piece);
        json.Flush();
    }
    json.EndString();
}

// A time of 0 is one the status could not hold (before 1970, after 2106)
// or never read.
void TimeOrNull(JsonWriter& json, const char* key, const CTime& time, bool read)
{
    json.Key(key);
    if (read && time.GetTime() != 0) json.Number(time.GetSeconds());
    else json.Null();
}

// Every value that was read or stored is printed. A status never read (an
// error record, a record made by a program) holds the constructor's
// values, which no file had: they are null.
void WriteStatus(JsonWriter& json, const CCfgFileData& record)
{
    const CFileStatus& status = record.m_Status;
    const bool read = record.m_nKind != kCfgFileError && HasCapturedSize(record);
    json.BeginObject();
    TimeOrNull(json, "ctime", status.m_ctime, read);
    TimeOrNull(json, "mtime", status.m_mtime, read);
    TimeOrNull(json, "atime", status.m_atime, read);
    json.Key("size");
    if (read) json.Number(static_cast<uint32_t>(status.m_size));
    else json.Null();
    json.Key("attribute");
    if (read) json.Number(status.m_attribute);
    else json.Null();
    const std::string fullPath(status.m_szFullName, strnlen(status.m_szFullName, MAX_PATH));
    json.Key("full_path");
    if (fullPath.empty()) json.Null();  // a stored capture keeps none
    else json.Ansi(fullPath);
    json.EndObject();
}

// A text record's lines; an error record's lines read before it failed.
void WriteCapturedLines(JsonWriter& json, const CStringArray& lines, int count)
{
    json.BeginArray();
    for (int i = 0; i < count; ++i) {
        json.Ansi(std::string(lines[i].c_str(), static_cast<size_t>(lines[i].GetLength())));
        FlushWhenFull(json);
    }
    json.EndArray();
}

// A Unicode record's lines, decoded from its bytes as diff decodes them.
void WriteDecodedLines(JsonWriter& json, const CCfgFileData& record)
{
    const std::wstring text = UnicodeRecordText(record.m_pBytes, record.m_nByteCount);
    json.BeginArray();
    for (const std::wstring_view line : SplitWideLines(text)) {
        json.Utf8(WideToUtf8(line));
        FlushWhenFull(json);
    }
    json.EndArray();
}

void WriteRecord(JsonWriter& json, const CCfgFileData& record)
{
    json.BeginObject();
    json.Key("name").Ansi(record.m_strName.c_str());
    json.Key("folder").Ansi(record.m_strFolder.c_str());
    json.Key("kind").Utf8(RecordKindOf(record.m_nKind).word).Key("kind_code").Number(record.m_nKind);
    const int count = record.m_saLines.GetSize();
    const bool error = record.m_nKind == kCfgFileError;
    const std::string reason = ErrorReasonOf(record);
    json.Key("error");
    if (reason.empty()) json.Null();
    else json.Ansi(reason);
    json.Key("lines");
    if (record.m_nKind == kCfgFileUnicode) WriteDecodedLines(json, record);
    else WriteCapturedLines(json, record.m_saLines, error && count > 0 ? count - 1 : count);
    json.Key("byte_count").Number(record.m_nByteCount);
    if (record.m_pBytes) {
        json.Key("bytes_base64");
        WriteBase64(json, record.m_pBytes, record.m_nByteCount > 0 ? static_cast<size_t>(record.m_nByteCount) : 0);
    } else {
        json.Key("bytes_base64").Null();
    }
    json.Key("status");
    WriteStatus(json, record);
    json.EndObject();
}

}  // namespace

// Record by record, and a long record in pieces.
void PrintCaptureJson(const char* version, const CCfgFileList& list)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("version");
    if (version) json.Ansi(version);
    else json.Null();
    json.Key("records").BeginArray();
    for (POSITION position = list.GetHeadPosition(); position;) {
        WriteRecord(json, *CCfgFileList::GetNext(position));
        json.Flush();
    }
    json.EndArray();
    json.EndObject();
    PrintJson(json);
}

namespace {

// Writes report lines in pieces of about this size: whole lines, so that
// no double-byte character is cut between two conversions.
constexpr size_t kReportPiece = 64 * 1024;
// Lines of one record rendered at a time: a file of millions of lines is
// printed holding one slice.
constexpr int kReportSliceLines = 4096;

void PrintLines(CStringArray& lines, void* context)
{
    std::string& pending = *static_cast<std::string*>(context);
    for (int i = 0; i < lines.GetSize(); ++i) {
        AppendShown(pending, lines[i].c_str(), static_cast<size_t>(lines[i].GetLength()));
        pending += '\n';
        if (pending.size() >= kReportPiece) {
            StandardOutput().WriteAnsi(pending);
            pending.clear();
        }
    }
}

}  // namespace

void PrintCaptureReport(const CCfgFileList& list, int width)
{
    std::string pending;
    if (list.IsEmpty()) {
        CStringArray notice;
        list.Render(notice, width);
        PrintLines(notice, &pending);
    }
    for (POSITION position = list.GetHeadPosition(); position;)
        RenderCfgFileDataInSlices(*CCfgFileList::GetNext(position), width, kReportSliceLines, PrintLines, &pending);
    StandardOutput().WriteAnsi(pending);
}

std::string ErrorReasonOf(const CCfgFileData& record)
{
    const int count = record.m_saLines.GetSize();
    if (record.m_nKind != kCfgFileError || count == 0) return std::string();
    const CString& reason = record.m_saLines[count - 1];
    return std::string(reason.c_str(), static_cast<size_t>(reason.GetLength()));
}

bool ParseWidth(const std::string& text, int& width, std::string& error)
{
    return ParseNumberOption("--width", text, kMinimumReportWidth, kMaximumReportWidth, width, error);
}
