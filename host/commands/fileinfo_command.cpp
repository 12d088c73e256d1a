// fileinfo: what the version-information reader finds in one file.
#include <string>

#include "fileinfo/executable_header.h"
#include "fileinfo/version_info.h"
#include "host/commands/command.h"
#include "host/client/file_access.h"
#include "host/output/json_writer.h"
#include "host/output/text_output.h"
#include "host/output/time_text.h"

namespace {

// Bytes for each text slot. The slot is told this size together with its buffer, so the two cannot
// drift apart.
constexpr int kTextCapacity = 1024;

// The record with a buffer behind every text slot.
struct DetailsWithTexts {
    // Its text slots point into the texts array of the same object. A member-wise copy would still
    // point at the buffers of the original, so this struct, and FileFacts around it, is passed by
    // reference.
    FILE_DETAILS details = {};
    char texts[12][kTextCapacity] = {};

    DetailsWithTexts()
    {
        // kFileDetailsSlots holds pointers to members, one for each text field of the record. The
        // 12 here, the first dimension of texts and the entries of that table must agree, or a
        // slot is left without a buffer.
        for (int i = 0; i < 12; ++i) details.*kFileDetailsSlots[i] = {texts[i], kTextCapacity};
    }
};

const char* KindName(int kind)
{
    switch (kind) {
    case kExecutableDos: return "MS-DOS";
    case kExecutableNE: return "16-bit Windows (NE)";
    case kExecutableLE: return "virtual device driver (LE)";
    case kExecutablePE: return "32-bit Windows (PE)";
    // Also takes the -1 that FileFacts starts with.
    default: return "not an executable";
    }
}

// Everything the readers found, gathered once so that the JSON and the text output show the same
// facts. A value counts only when its has- flag is true: zero can be a real value, so it cannot
// stand for "absent".
struct FileFacts {
    int kind = -1;
    bool hasChecksum = false, hasTimeStamp = false, hasNumbers = false, hasTextNumbers = false, hasTranslation = false;
    DWORD checksum = 0, timeStamp = 0;
    DWORD numbers[4] = {};
    int textNumbers[4] = {};
    WORD language = 0, codePage = 0;
    // The answer of GetFileDetails: negative for an invalid header, otherwise a set of bits naming
    // the parts of details that were found.
    int flags = 0;
    DetailsWithTexts details;
};

// Each reader gets the path and answers for itself, so one that finds nothing does not keep the
// others from being asked.
void ReadFacts(const char* path, FileFacts& facts)
{
    facts.kind = GetExecutableType(path);
    facts.hasChecksum = GetPEChecksum(path, &facts.checksum) != 0;
    facts.hasTimeStamp = GetPETimeStamp(path, &facts.timeStamp) != 0;
    facts.hasNumbers = GetFileVersionNumbers(path, &facts.numbers[0], &facts.numbers[1], &facts.numbers[2], &facts.numbers[3]) != 0;
    facts.hasTextNumbers = GetFileVersionFromText(path, &facts.textNumbers[0], &facts.textNumbers[1],
                                                  &facts.textNumbers[2], &facts.textNumbers[3]) != 0;
    facts.hasTranslation = GetVersionTranslation(path, &facts.language, &facts.codePage) != 0;
    facts.flags = GetFileDetails(path, &facts.details.details);
}

// GetFileDetails answers -1 for a file whose MS-DOS header points to a
// new header beyond the file's end.
constexpr char kInvalidHeader[] = "invalid header: the MS-DOS header points past the end of the file";

// The sign is tested before the bits: -1 cast to DWORD is 0xFFFFFFFF, which would make every flag
// look set.
bool Has(const FileFacts& f, DWORD flag) { return f.flags > 0 && (static_cast<DWORD>(f.flags) & flag); }

// The names of the set flags with one space between them; empty for 0 and for the negative answer.
std::string FlagNames(int flags)
{
    std::string names;
    for (const FileDetailsFlagName& flag : kFileDetailsFlagNames)
        if (flags > 0 && (static_cast<DWORD>(flags) & flag.flag)) names += std::string(names.empty() ? "" : " ") + flag.name;
    return names;
}

// Serves both the DWORD and the int version numbers. Absent numbers become null, since [0,0,0,0]
// would read as a version found in the file.
template <typename T>
void NumbersOrNull(JsonWriter& json, bool present, const T (&numbers)[4])
{
    if (!present) {
        json.Null();
        return;
    }
    json.BeginArray();
    for (T n : numbers) json.Number(static_cast<int64_t>(n));
    json.EndArray();
}

void PrintFactsJson(const std::string& path, const FileFacts& f)
{
    const FILE_DETAILS& d = f.details.details;
    JsonWriter json;
    json.BeginObject();
    json.Key("path").Ansi(path);
    json.Key("executable_type").Number(f.kind);
    json.Key("checksum");
    f.hasChecksum ? json.Number(f.checksum) : json.Null();
    json.Key("time_stamp");
    f.hasTimeStamp ? json.Number(f.timeStamp) : json.Null();
    json.Key("version_numbers");
    NumbersOrNull(json, f.hasNumbers, f.numbers);
    json.Key("version_from_text");
    NumbersOrNull(json, f.hasTextNumbers, f.textNumbers);
    json.Key("translation");
    if (f.hasTranslation) json.BeginArray().Number(f.language).Number(f.codePage).EndArray();
    else json.Null();
    json.Key("details").BeginObject();
    // Written raw, so an invalid header shows as a negative number with an empty flag_names list.
    json.Key("flags").Number(f.flags);
    json.Key("flag_names").BeginArray();
    for (const FileDetailsFlagName& flag : kFileDetailsFlagNames)
        if (Has(f, flag.flag)) json.Utf8(flag.name);
    json.EndArray();
    json.Key("invalid_header").Bool(f.flags < 0);
    // These fields are written whether or not their flag is set, so a reader of the JSON must
    // consult flag_names first. The seconds stay in the MS-DOS steps of two: 29 here is 58 in the
    // text output.
    json.Key("year").Number(d.year).Key("month").Number(d.month).Key("day").Number(d.day);
    json.Key("hour").Number(d.hour).Key("minute").Number(d.minute).Key("seconds").Number(d.seconds);
    json.Key("file_version").BeginArray().Number(d.fileMajor).Number(d.fileMinor).Number(d.fileBuild).Number(d.fileRevision).EndArray();
    json.Key("product_version").BeginArray().Number(d.productMajor).Number(d.productMinor).Number(d.productBuild).Number(d.productRevision).EndArray();
    json.Key("language").Number(d.language).Key("code_page").Number(d.codePage);
    // This checksum and time stamp come from GetFileDetails, those at the top level from their own
    // readers.
    json.Key("file_size").Number(d.fileSize).Key("checksum").Number(d.checksum).Key("time_stamp").Number(d.timeStamp);
    json.Key("texts").BeginObject();
    // A text that was not found has no key at all, instead of a null.
    for (const FileDetailsText& text : kFileDetailsTexts)
        if (Has(f, text.flag)) json.Key(text.name).Ansi((d.*text.slot).text);
    json.EndObject();
    json.EndObject();
    json.EndObject();
    PrintJson(json);
}

std::string Joined(const DWORD (&n)[4])
{
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

void PrintFactsText(const std::string& path, const FileFacts& f)
{
    const FILE_DETAILS& d = f.details.details;
    TextOutput& out = StandardOutput();
    // Holds only fixed labels and numbers; the longest, four int version numbers, stays under 70
    // characters. Paths and file texts, which may be far longer, go through std::string.
    char line[256];
    out.LineAnsi(ShowControlBytes(path));
    out.LineAnsi(std::string("  executable        ") + KindName(f.kind));
    if (f.hasChecksum) std::snprintf(line, sizeof line, "  checksum          0x%08lX", f.checksum);
    else std::snprintf(line, sizeof line, "  checksum          -");
    out.LineAnsi(line);
    if (f.hasTimeStamp) {
        // The linker's time: seconds since 1970 (UTC).
        std::snprintf(line, sizeof line, "  time stamp        0x%08lX", f.timeStamp);
        out.LineAnsi(std::string(line) + " (" + LocalIsoTime(f.timeStamp) + ")");
    } else {
        out.LineAnsi("  time stamp        -");
    }
    out.LineAnsi("  version           " + (f.hasNumbers ? Joined(f.numbers) : std::string("-")));
    if (f.hasTextNumbers)
        std::snprintf(line, sizeof line, "  version (text)    %d.%d.%d.%d", f.textNumbers[0], f.textNumbers[1],
                      f.textNumbers[2], f.textNumbers[3]);
    else
        std::snprintf(line, sizeof line, "  version (text)    -");
    out.LineAnsi(line);
    if (f.hasTranslation) std::snprintf(line, sizeof line, "  translation       %04X/%04X", f.language, f.codePage);
    else std::snprintf(line, sizeof line, "  translation       -");
    out.LineAnsi(line);
    std::snprintf(line, sizeof line, "  details flags     0x%X", static_cast<unsigned>(f.flags));
    // A negative answer shows the reason in place of names, as FlagNames would return nothing for
    // it.
    out.LineAnsi(line + (f.flags < 0 ? std::string(" (") + kInvalidHeader + ")" : " " + FlagNames(f.flags)));
    // The MS-DOS date is local time, in steps of two seconds.
    SYSTEMTIME written = {};
    written.wYear = static_cast<WORD>(d.year);
    written.wMonth = static_cast<WORD>(d.month);
    written.wDay = static_cast<WORD>(d.day);
    written.wHour = static_cast<WORD>(d.hour);
    written.wMinute = static_cast<WORD>(d.minute);
    // A stored 29 becomes 58 seconds.
    written.wSecond = static_cast<WORD>(d.seconds * 2);
    // The fields mean a time only with FD_TIME set; without it, or when no text comes back, the
    // line shows "-".
    const std::string writtenText = Has(f, FD_TIME) ? LocalFieldsIsoTime(written) : std::string();
    out.LineAnsi("  written           " + (writtenText.empty() ? std::string("-") : writtenText));
    out.LineAnsi("  size              " + (Has(f, FD_SIZE) ? std::to_string(d.fileSize) : std::string("-")));
    for (const FileDetailsText& text : kFileDetailsTexts) {
        if (!Has(f, text.flag)) continue;
        std::string name = text.name;
        // Pads the name to 18 characters, so with the two leading spaces the values start in
        // column 21 like those of the fixed lines.
        name.resize(18, ' ');
        out.LineAnsi("  " + name + ShowControlBytes((d.*text.slot).text));
    }
}

}  // namespace

int RunFileinfo(const Arguments& args, const GlobalOptions& options)
{
    const std::string& path = args[0];
    // The readers below answer "nothing found" for a file they cannot
    // open: say first why it cannot be read.
    std::string error;
    if (!OpenToRead(path, error)) return Fail(kExitFailed, error);
    FileFacts facts;
    ReadFacts(path.c_str(), facts);
    if (options.json) PrintFactsJson(path, facts);
    else PrintFactsText(path, facts);
    // A readable file that is no executable and has no version information is still a success;
    // only a file that cannot be opened fails.
    return kExitOk;
}
