#include "host/capture_view.h"

#include <cstdlib>

#include "host/base64.h"
#include "host/json_writer.h"
#include "host/text_output.h"

namespace {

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
    for (int i = 0; i < record.m_saLines.GetSize(); ++i)
        json.Ansi(std::string(record.m_saLines[i].c_str(), static_cast<size_t>(record.m_saLines[i].GetLength())));
    json.EndArray();
    json.Key("byte_count").Number(record.m_nByteCount);
    if (record.m_pBytes) {
        json.Key("bytes_base64").Utf8(EncodeBase64(record.m_pBytes, static_cast<size_t>(record.m_nByteCount)));
    } else {
        json.Key("bytes_base64").Null();
    }
    json.Key("status");
    WriteStatus(json, record.m_Status);
    json.EndObject();
}

}  // namespace

void PrintCaptureJson(const char* version, const CCfgFileList& list)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("version");
    if (version) json.Ansi(version);
    else json.Null();
    json.Key("records").BeginArray();
    for (POSITION position = list.GetHeadPosition(); position;) WriteRecord(json, *CCfgFileList::GetNext(position));
    json.EndArray();
    json.EndObject();
    StandardOutput().WriteUtf8(json.Text() + "\n");
}

void PrintCaptureReport(const CCfgFileList& list, int width)
{
    CStringArray lines;
    list.Render(lines, width);
    std::string text;
    for (int i = 0; i < lines.GetSize(); ++i) {
        text.append(lines[i].c_str(), static_cast<size_t>(lines[i].GetLength()));
        text += '\n';
    }
    StandardOutput().WriteAnsi(text);
}

bool ParseWidth(const std::string& text, int& width, std::string& error)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 100000) {
        error = "--width takes a number from 0 to 100000, not " + text;
        return false;
    }
    width = static_cast<int>(value);
    return true;
}
