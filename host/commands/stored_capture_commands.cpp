// show and restore: a stored capture shown as the report, and one captured
// file written back to disk.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cfgfile/cfg_file_list.h"
#include "cfgfile/cfg_file_writeback.h"
#include "cfgfile/record_kind.h"
#include "classlib/file_names.h"
#include "classlib/replacing_file.h"
#include "host/commands/advice_inputs.h"
#include "host/output/capture_view.h"
#include "host/commands/command.h"
#include "host/client/file_access.h"
#include "host/output/html_capture.h"
#include "host/output/json_writer.h"
#include "host/commands/run_files.h"
#include "host/stored/standard_input.h"
#include "host/stored/stored_capture.h"
#include "host/client/veskaro_client.h"
#include "util/clean_path.h"

namespace {

// In the clean form of the path, as diff pairs records: a file registered
// two ways is one file.
std::string FolderAndName(const CCfgFileData& record)
{
    return CleanPath(std::string(record.m_strFolder.c_str()) + "\\" + record.m_strName.c_str());
}

// A record and its place in the capture, counted from 0 as the records
// of --json are.
struct NumberedRecord {
    int number;
    const CCfgFileData* record;
};

// Called NAME, or FOLDER\NAME, as Windows compares file names.
bool IsNamed(const CCfgFileData& record, const std::string& name)
{
    return SameFileName(std::string_view(record.m_strName.c_str(), static_cast<size_t>(record.m_strName.GetLength())), name) ||
           SameFileName(FolderAndName(record), CleanPath(name));
}

// Every record called NAME.
std::vector<NumberedRecord> FindRecords(const CCfgFileList& list, const std::string& name)
{
    std::vector<NumberedRecord> found;
    int number = 0;
    for (POSITION position = list.GetHeadPosition(); position; ++number) {
        const CCfgFileData* record = CCfgFileList::GetNext(position);
        if (IsNamed(*record, name)) found.push_back({number, record});
    }
    return found;
}

bool SameBytes(const CString& a, const CString& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.c_str(), b.c_str(), static_cast<size_t>(a.GetLength())) == 0;
}

// One file captured twice (two registrations match it): the same folder,
// name, kind and content.
bool SameCapture(const CCfgFileData& a, const CCfgFileData& b)
{
    if (!SameFileName(FolderAndName(a), FolderAndName(b)) || a.m_nKind != b.m_nKind) return false;
    if (a.m_nByteCount != b.m_nByteCount || a.m_saLines.GetSize() != b.m_saLines.GetSize()) return false;
    const auto byteCount = static_cast<size_t>(a.m_nByteCount);
    if (byteCount > 0 && (!a.m_pBytes || !b.m_pBytes || std::memcmp(a.m_pBytes, b.m_pBytes, byteCount) != 0)) return false;
    for (int i = 0; i < a.m_saLines.GetSize(); ++i)
        if (!SameBytes(a.m_saLines[i], b.m_saLines[i])) return false;
    return true;
}

// The choices among the records found: a record equal to an earlier one is
// no choice of its own.
std::vector<NumberedRecord> DistinctChoices(const std::vector<NumberedRecord>& found)
{
    std::vector<NumberedRecord> choices;
    for (const NumberedRecord& candidate : found) {
        bool seen = false;
        for (const NumberedRecord& choice : choices) seen = seen || SameCapture(*choice.record, *candidate.record);
        if (!seen) choices.push_back(candidate);
    }
    return choices;
}

std::string AmbiguityMessage(const std::string& name, const std::vector<NumberedRecord>& choices)
{
    std::string message = name + " is ambiguous; give one of";
    for (size_t i = 0; i < choices.size(); ++i)
        message += std::string(i ? ", " : " ") + FolderAndName(*choices[i].record) + " (" +
                   RecordKindOf(choices[i].record->m_nKind).prose + ", record " + std::to_string(choices[i].number) + ")";
    return message + ", or pick a record with --record N";
}

// Record number of the capture, when it is called NAME.
const CCfgFileData* RecordByNumber(const CCfgFileList& list, const std::string& name, int number, std::string& error)
{
    const int count = static_cast<int>(list.GetCount());
    if (number >= count) {
        error = "the capture has no record " + std::to_string(number) + " (it holds " + std::to_string(count) +
                (count ? ", numbered from 0 to " + std::to_string(count - 1) + ")" : ")");
        return nullptr;
    }
    POSITION position = list.GetHeadPosition();
    for (int i = 0; i < number; ++i) CCfgFileList::GetNext(position);
    const CCfgFileData* record = CCfgFileList::GetNext(position);
    if (IsNamed(*record, name)) return record;
    error = "record " + std::to_string(number) + " is " + FolderAndName(*record) + ", not " + name;
    return nullptr;
}

// The one record NAME names, or a message saying why there is none.
const CCfgFileData* RecordByName(const CCfgFileList& list, const std::string& name, int& number, std::string& error)
{
    const std::vector<NumberedRecord> found = FindRecords(list, name);
    if (found.empty()) {
        error = "no captured file is named " + name;
        return nullptr;
    }
    const std::vector<NumberedRecord> choices = DistinctChoices(found);
    if (choices.size() > 1) {
        error = AmbiguityMessage(name, choices);
        return nullptr;
    }
    number = choices.front().number;
    return choices.front().record;
}

// 3013 as "3,013" (a size, never negative).
std::string Grouped(int64_t number)
{
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

const char* const kWaysOn =
    "; --lines writes the lines with CR-LF ends anyway, and a BIN registration captures the bytes";

// Whether the record can be written back as the file it was, and the
// message when it cannot: a text record keeps lines, not line ends, and
// the bytes of a file that changed while it was read are not the file.
bool WritesTheFileBack(const CCfgFileData& record, const std::string& name, std::string& error)
{
    const bool text = record.m_nKind == kCfgFileText;
    const std::string made = Grouped(WriteBackSize(record));
    const std::string captured = Grouped(static_cast<uint32_t>(record.m_Status.m_size));
    switch (CompareWithCapturedFile(record)) {
    case RecordAgainstFile::gives: return true;
    case RecordAgainstFile::differs:
        error = "cannot restore " + name + " as it was: " +
                (text ? "long lines were split or line ends differ: the lines give " + made + " bytes, the file had " +
                            captured + kWaysOn
                      : "the record holds " + made + " bytes, the file had " + captured +
                            " (it changed while it was captured); capture it again");
        return false;
    case RecordAgainstFile::unknown:
        // Bytes are the file's own; lines cannot be checked.
        if (!text) return true;
        error = "cannot restore " + name + " as it was: its captured size is unknown, so its lines cannot be checked " +
                "against the file" + kWaysOn;
        return false;
    }
    return false;
}

}  // namespace

bool LoadStoredOrPiped(const std::string& source, CCfgFileList& list, std::string& error)
{
    if (source != kStandardInputName) return LoadStoredCapture(source, list, error);
    UniqueFileHandle copy;
    if (!CopyStandardInput(copy, error)) return false;
    CFile file;
    file.Attach(std::move(copy), kStandardInputWords);
    return LoadOpenStoredCapture(file, kStandardInputWords, list, error);
}

int RunShow(const Arguments& args, const GlobalOptions& options)
{
    std::string error;
    int width = kDefaultReportWidth;
    if (args.Value("--width") && !ParseWidth(*args.Value("--width"), width, error)) return FailUsage(args, error);

    const std::string* pagePath = args.Value("--html");
    AdviceInputs advice;
    if (!ParseAdviceLanguage(args, advice.language, error)) return FailUsage(args, error);
    std::vector<RunInput> inputs = {{args[0], "that is shown"}};
    AddAdviceRunInputs(args, inputs);
    if (!CheckRunFiles(inputs, {{"--html", "the page ", pagePath}}, error)) return FailUsage(args, error);
    if (pagePath && !ReadAdviceInputs(args, advice, error)) return FailUtf8(kExitFailed, error);

    CCfgFileList list;
    if (!LoadStoredOrPiped(args[0], list, error)) return Fail(kExitFailed, error);
    const std::string shownName = args[0] == kStandardInputName ? std::string(kStandardInputWords) : args[0];
    if (pagePath) {
        const CaptureAdvice found = AdviseCapture(advice, ViewsOfList(list), false);
        if (!WriteCapturePage(*pagePath, list, StoredCaptureFacts(shownName), {&found, advice.language}, error))
            return Fail(kExitFailed, error);
    }
    if (options.json) PrintCaptureJson(nullptr, list);
    else if (!pagePath) PrintCaptureReport(list, width);
    return kExitOk;
}

int RunRestore(const Arguments& args, const GlobalOptions& options)
{
    const std::string& name = args[0];
    const std::string& target = *args.Value("--to");
    const std::string* archivePath = args.Value("--from");
    const bool asLines = args.Flag("--lines");
    std::string error;
    if (archivePath && archivePath->empty()) return FailUsage(args, "the --from path is empty");
    int recordNumber = -1;
    const std::string* recordText = args.Value("--record");
    if (recordText && !ParseNumberOption("--record", *recordText, 0, 0x7FFFFFFF, recordNumber, error))
        return FailUsage(args, error);
    std::vector<RunInput> inputs;
    if (archivePath) inputs.push_back({*archivePath, "that the file is restored from"});
    if (!CheckRunFiles(inputs, {{"--to", "", &target}}, error)) return FailUsage(args, error);

    VeskaroClient client;
    CCfgFileList stored;
    const CCfgFileList* list = &stored;
    if (archivePath) {
        if (!LoadStoredOrPiped(*archivePath, stored, error)) return Fail(kExitFailed, error);
    } else if (!(list = CaptureThroughModule(client, error))) {
        return Fail(kExitFailed, error);
    }
    int number = recordNumber;
    const CCfgFileData* record = recordNumber >= 0 ? RecordByNumber(*list, name, recordNumber, error)
                                                   : RecordByName(*list, name, number, error);
    if (!record) return Fail(kExitFailed, error);
    if (record->m_nKind == kCfgFileError) return Fail(kExitFailed, name + " could not be captured; nothing to restore");
    const bool exact = WritesTheFileBack(*record, name, error);
    // --lines takes a text record's lines as they are; bytes are never
    // written short.
    if (!exact && (!asLines || record->m_nKind != kCfgFileText)) return Fail(kExitFailed, error);
    CFileException failure;
    if (!WriteBackCfgFile(*record, target.c_str(), &failure))
        return Fail(kExitFailed, ReplacingWriteFailure(ReplacedFile::kFile, target, failure));

    if (options.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("name").Ansi(record->m_strName.c_str()).Key("folder").Ansi(record->m_strFolder.c_str());
        json.Key("kind").Utf8(RecordKindOf(record->m_nKind).word).Key("kind_code").Number(record->m_nKind).Key("record").Number(number).Key("to").Ansi(target);
        // How it was written: the captured bytes, or the lines with CR-LF
        // ends; exact when that is the file as it was captured.
        json.Key("written").Ansi(record->m_nKind == kCfgFileText ? "lines" : "bytes");
        json.Key("exact").Bool(exact).Key("bytes").Number(WriteBackSize(*record));
        json.EndObject();
        PrintJson(json);
    }
    return kExitOk;
}
