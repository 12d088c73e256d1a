#include "host/capture_view.h"

#include "host/command.h"

#include <cstdlib>

#include "cfgfile/cfg_file_report.h"
#include "host/base64.h"
#include "host/json_writer.h"
#include "host/text_output.h"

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

void WriteStatus(JsonWriter& json, const CFileStatus& status)
{
    json.BeginObject();
    json.Key("ctime").Number(status.m_ctime.GetTime());
    json.Key("mtime").Number(status.m_mtime.GetTime());
    json.Key("atime").Number(status.m_atime.GetTime());
    json.Key("size").Number(status.m_size);
    json.Key("attribute").Number(status.m_attribute);
    json.Key("full_path").Ansi(std::string(status.m_szFullName, strnlen(status.m_szFullName, MAX_PATH)));
    json.EndObject();
}

void WriteRecord(JsonWriter& json, const CCfgFileData& record)
{
    json.BeginObject();
    json.Key("name").Ansi(record.m_strName.c_str());
    json.Key("folder").Ansi(record.m_strFolder.c_str());
    json.Key("kind").Number(record.m_nKind);
    json.Key("lines").BeginArray();
    for (int i = 0; i < record.m_saLines.GetSize(); ++i) {
        json.Ansi(std::string(record.m_saLines[i].c_str(), static_cast<size_t>(record.m_saLines[i].GetLength())));
        FlushWhenFull(json);
    }
    json.EndArray();
    json.Key("byte_count").Number(record.m_nByteCount);
    if (record.m_pBytes) {
        json.Key("bytes_base64");
        WriteBase64(json, record.m_pBytes, record.m_nByteCount > 0 ? static_cast<size_t>(record.m_nByteCount) : 0);
    } else {
        json.Key("bytes_base64").Null();
    }
    json.Key("status");
    WriteStatus(json, record.m_Status);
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

bool ParseWidth(const std::string& text, int& width, std::string& error)
{
    return ParseNumberOption("--width", text, kMinimumReportWidth, kMaximumReportWidth, width, error);
}
