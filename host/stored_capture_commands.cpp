// show and restore: a stored capture shown as the report, and one captured
// file written back to disk.
#include <string>
#include <vector>

#include "cfgfile/cfg_file_list.h"
#include "cfgfile/cfg_file_writeback.h"
#include "host/capture_view.h"
#include "host/command.h"
#include "host/json_writer.h"
#include "host/standard_input.h"
#include "host/stored_capture.h"
#include "host/veskaro_client.h"

namespace {

// Compares without regard to case. Both lengths are passed, so neither text is read up to a null.
// CompareStringA returns 0 when it fails, which counts as different.
bool SameText(const CString& a, const std::string& b)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, a.GetLength(), b.c_str(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

// The form that FindRecords also accepts as a name, so what AmbiguityMessage prints can be typed
// back.
std::string FolderAndName(const CCfgFileData& record)
{
    return std::string(record.m_strFolder.c_str()) + "\\" + record.m_strName.c_str();
}

const char* KindName(int32_t kind)
{
    switch (kind) {
    case kCfgFileText: return "text";
    case kCfgFileBinary: return "binary";
    case kCfgFileUnicode: return "Unicode";
    default: return "not captured";
    }
}

// Every record called NAME, or FOLDER\NAME, as Windows compares file names.
std::vector<const CCfgFileData*> FindRecords(const CCfgFileList& list, const std::string& name)
{
    // The pointers lead into list, so they are good only while it lives and keeps its records.
    std::vector<const CCfgFileData*> found;
    for (POSITION position = list.GetHeadPosition(); position;) {
        // GetNext returns the record at position and moves position on; it becomes null after the
        // last one, which ends the loop.
        const CCfgFileData* record = CCfgFileList::GetNext(position);
        if (SameText(record->m_strName, name) || SameText(record->m_strFolder + "\\" + record->m_strName, name))
            found.push_back(record);
    }
    return found;
}

// Lists the candidates with folder and kind, for example: a.ini is ambiguous; give one of
// C:\x\a.ini (text), D:\y\a.ini (binary).
std::string AmbiguityMessage(const std::string& name, const std::vector<const CCfgFileData*>& candidates)
{
    std::string message = name + " is ambiguous; give one of";
    for (size_t i = 0; i < candidates.size(); ++i)
        message += std::string(i ? ", " : " ") + FolderAndName(*candidates[i]) + " (" + KindName(candidates[i]->m_nKind) + ")";
    return message;
}

// A stored capture from a file, or from standard input for "-"; a message
// about the piped copy names standard input, not the copy.
bool LoadStoredOrPiped(const std::string& source, CCfgFileList& list, std::string& error)
{
    if (source != kStandardInputName) return LoadStoredCapture(source, list, error);
    // Lives until this function returns, so the temporary file is there for the whole load and is
    // removed on success and failure alike.
    StandardInputFile input;
    if (!input.Copy(error)) return false;
    if (LoadStoredCapture(input.Path(), list, error)) return true;
    // Replaces each mention of the temporary path. Copy has succeeded by now, so the path is not
    // empty; an empty one would be found at every pass and the loop would not end.
    for (size_t at; (at = error.find(input.Path())) != std::string::npos;) error.replace(at, input.Path().size(), "standard input");
    return false;
}

}  // namespace

int RunShow(const Arguments& args, const GlobalOptions& options)
{
    std::string error;
    int width = kDefaultReportWidth;
    // The width is checked before the capture is read, so a bad option is refused without first
    // consuming standard input.
    if (args.Value("--width") && !ParseWidth(*args.Value("--width"), width, error)) return FailUsage(args, error);

    CCfgFileList list;
    if (!LoadStoredOrPiped(args[0], list, error)) return Fail(kExitFailed, error);
    if (options.json) PrintCaptureJson(nullptr, list);
    else PrintCaptureReport(list, width);
    return kExitOk;
}

int RunRestore(const Arguments& args, const GlobalOptions& options)
{
    const std::string& name = args[0];
    // The caller must have made sure that --to is present, as its value is dereferenced at once.
    const std::string& target = *args.Value("--to");
    const std::string* archivePath = args.Value("--from");
    std::string error;

    VeskaroClient client;
    CCfgFileList stored;
    // Points at stored for --from, or at the list CaptureThroughModule returns, so the search
    // below is the same for both. The record found belongs to that list, so stored is declared out
    // here to last until the end.
    const CCfgFileList* list = &stored;
    if (archivePath) {
        if (!LoadStoredCapture(*archivePath, stored, error)) return Fail(kExitFailed, error);
    } else if (!(list = CaptureThroughModule(client, error))) {
        return Fail(kExitFailed, error);
    }
    const std::vector<const CCfgFileData*> found = FindRecords(*list, name);
    if (found.empty()) return Fail(kExitFailed, "no captured file is named " + name);
    // The target is written only for a single match; nothing is picked among several, and no file
    // has been touched up to here.
    if (found.size() > 1) return Fail(kExitFailed, AmbiguityMessage(name, found));
    const CCfgFileData* record = found.front();
    // Such a record is in the list but has no contents, and is refused before the target is opened
    // for writing.
    if (record->m_nKind == kCfgFileError) return Fail(kExitFailed, name + " could not be captured; nothing to restore");
    CFileException failure;
    if (!WriteBackCfgFile(*record, target.c_str(), &failure))
        return Fail(kExitFailed, "cannot write " + target + ": " + failure.Reason());

    // Without JSON output a successful restore prints nothing; the exit code tells of it.
    if (options.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("name").Ansi(record->m_strName.c_str()).Key("folder").Ansi(record->m_strFolder.c_str());
        json.Key("kind").Number(record->m_nKind).Key("to").Ansi(target);
        json.EndObject();
        PrintJson(json);
    }
    return kExitOk;
}
