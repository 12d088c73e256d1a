// capture: runs the module's main job and shows the records it returns,
// read in place as the product's host reads them.
#include <cstdio>
#include <string>

#include "cfgfile/cfg_file_list.h"
#include "host/base64.h"
#include "host/command.h"
#include "host/extdll_session.h"
#include "host/json_writer.h"
#include "host/text_output.h"

namespace {

const char* KindName(int32_t kind)
{
    switch (kind) {
    case kCfgFileError: return "error";
    case kCfgFileText: return "text";
    case kCfgFileBinary: return "binary";
    case kCfgFileUnicode: return "unicode";
    default: return "unknown";
    }
}

void PrintText(const char* version, const CCfgFileList& list)
{
    TextOutput& out = StandardOutput();
    out.LineAnsi(std::string("VESKARO.DLL version ") + version);
    out.LineAnsi("records: " + std::to_string(list.GetCount()));
    for (POSITION position = list.GetHeadPosition(); position;) {
        const CCfgFileData* record = CCfgFileList::GetNext(position);
        char counts[64];
        std::snprintf(counts, sizeof counts, "lines %d, bytes %d", record->m_saLines.GetSize(),
                      static_cast<int>(record->m_nByteCount));
        out.LineAnsi(std::string(record->m_strName) + "\t" + record->m_strFolder.c_str() + "\t" +
                     KindName(record->m_nKind) + "\t" + counts);
    }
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
    for (int i = 0; i < record.m_saLines.GetSize(); ++i) json.Ansi(record.m_saLines[i].c_str());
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

void PrintJson(const char* version, const CCfgFileList& list)
{
    JsonWriter json;
    json.BeginObject();
    json.Key("version").Ansi(version);
    json.Key("records").BeginArray();
    for (POSITION position = list.GetHeadPosition(); position;) WriteRecord(json, *CCfgFileList::GetNext(position));
    json.EndArray();
    json.EndObject();
    StandardOutput().WriteUtf8(json.Text() + "\n");
}

}  // namespace

int RunCapture(CommandArgs& args, const GlobalOptions& options)
{
    std::vector<std::string> positionals;
    std::string error;
    if (!args.Positionals(positionals, error)) return Fail(kExitUsage, error);
    if (!positionals.empty()) return Fail(kExitUsage, "capture takes no arguments");

    ExtDllSession session;
    if (!session.Open(error)) return Fail(kExitFailed, error);
    const std::string version = session.Version();

    const CFGINFO_HEADER* header = session.CaptureCfgFiles();
    if (!header) return Fail(kExitFailed, "GetCfgFileInfo returned no result");
    if (header->size != sizeof(CFGINFO_HEADER) || header->kind != kCfgInfoHeaderKind || !header->list)
        return Fail(kExitFailed, "GetCfgFileInfo returned a header of another kind");

    if (options.json) PrintJson(version.c_str(), *header->list);
    else PrintText(version.c_str(), *header->list);
    return kExitOk;
}
