// registrations: every AddOnCfgFiles value, what its flags select on this
// Windows and how many files its pattern matches now.
#include <string>
#include <vector>

#include "cfgfile/add_on_selection.h"
#include "cfgfile/cfg_file_candidates.h"
#include "cfgfile/record_kind.h"
#include "host/commands/command.h"
#include "host/output/json_writer.h"
#include "host/commands/registration_paths.h"
#include "host/output/text_output.h"
#include "util/product_keys.h"
#include "util/registry.h"

namespace {

// The capture skips a name or flags longer than its buffers; the listing
// reads the longest the registry holds and says so.
constexpr DWORD kCaptureReadsBytes = kRegistrationTextBuffer;
constexpr DWORD kLongestName = 16384;
constexpr DWORD kLongestData = 1024 * 1024;

struct Registration {
    std::string pattern, flags, expanded;
    AddOnSelection selection;
    size_t matches = 0;
    bool readByCapture = true;
    RegistrationPath path = RegistrationPath::kUsable;
};

// What the capture makes of a registration, in the order it decides.
enum class Verdict { kTextsTooLong, kNotTaken, kNoFullPath, kPathTooLong, kTaken };

Verdict VerdictOf(const Registration& r)
{
    if (!r.readByCapture) return Verdict::kTextsTooLong;
    if (!r.selection.taken) return Verdict::kNotTaken;
    switch (r.path) {
    case RegistrationPath::kNotAbsolute: return Verdict::kNoFullPath;
    case RegistrationPath::kTooLong: return Verdict::kPathTooLong;
    case RegistrationPath::kUsable: break;
    }
    return Verdict::kTaken;
}

// The verdict's word in the JSON.
const char* VerdictWord(Verdict verdict)
{
    switch (verdict) {
    case Verdict::kTextsTooLong: return "too_long";
    case Verdict::kNotTaken: return "not_taken";
    case Verdict::kNoFullPath: return "no_full_path";
    case Verdict::kPathTooLong: return "path_too_long";
    case Verdict::kTaken: break;
    }
    return "taken";
}

// None when the key is missing.
std::vector<Registration> ReadRegistrations()
{
    std::vector<Registration> registrations;
    const RegistryKey key(HKEY_LOCAL_MACHINE, kAddOnKeyPath);
    if (!key.IsOpen()) return registrations;
    const VersionAnswers answers = ReadVersionAnswers();
    key.ForEachValue(kLongestName, kLongestData, [&](const RegistryValue& value) {
        Registration r;
        r.pattern = value.name;
        r.flags = value.text;
        r.readByCapture = value.name.size() < kCaptureReadsBytes && value.size <= kCaptureReadsBytes;
        r.selection = SelectAddOn(r.flags.c_str(), answers);
        r.expanded = ExpandedPattern(r.pattern);
        r.path = JudgeRegistrationPath(r.expanded.c_str());
        r.matches = CountMatches(r.expanded);
        registrations.push_back(r);
        return true;
    });
    return registrations;
}

// "taken through ALL, as binary, each match only when it can be opened (EXIST)".
std::string SelectionText(const Registration& r)
{
    switch (VerdictOf(r)) {
    case Verdict::kTextsTooLong:
        return "skipped: the capture reads registrations of at most " + std::to_string(kCaptureReadsBytes - 1) + " bytes";
    case Verdict::kNotTaken: return "not taken: no keyword of the flags holds on this Windows";
    case Verdict::kNoFullPath: return "skipped: it stands for no full path (a drive or \\\\server\\share root) now";
    case Verdict::kPathTooLong:
        return "skipped: it stands for a path of " + std::to_string(r.expanded.size()) + " bytes now, longer than the " +
               std::to_string(kLongestCandidatePath) + " a capture opens";
    case Verdict::kTaken: break;
    }
    const char* kind = RecordKindOf(r.selection.kind).prose;
    std::string text = std::string("taken through ") + r.selection.keyword + ", as " + kind;
    if (r.selection.onlyIfReadable) text += ", each match only when it can be opened (EXIST)";
    return text;
}

std::string MatchesText(const Registration& r)
{
    return std::to_string(r.matches) + (r.matches == 1 ? " file" : " files") + " now (" + r.expanded + ")";
}

void PrintText(const std::vector<Registration>& registrations)
{
    TextOutput& out = StandardOutput();
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kAddOnKeyPath;
    if (registrations.empty()) {
        out.LineAnsi("no registrations under " + key);
        return;
    }
    out.LineAnsi(key + ": " + std::to_string(registrations.size()) +
                 (registrations.size() == 1 ? " registration" : " registrations"));
    for (const Registration& r : registrations) {
        out.LineAnsi("");
        out.LineAnsi(ShowControlBytes(r.pattern));
        out.LineAnsi("  flags    " + ShowControlBytes(r.flags));
        out.LineAnsi("  here     " + SelectionText(r));
        out.LineAnsi("  matches  " + ShowControlBytes(MatchesText(r)));
    }
}

void PrintJsonDocument(const std::vector<Registration>& registrations)
{
    JsonWriter json;
    json.BeginObject().Key("key").Ansi(std::string("HKEY_LOCAL_MACHINE\\") + kAddOnKeyPath);
    json.Key("registrations").BeginArray();
    for (const Registration& r : registrations) {
        json.BeginObject();
        json.Key("pattern").Ansi(r.pattern).Key("flags").Ansi(r.flags).Key("expanded").Ansi(r.expanded);
        const Verdict verdict = VerdictOf(r);
        json.Key("read_by_capture").Bool(r.readByCapture);
        json.Key("full_path").Bool(r.path != RegistrationPath::kNotAbsolute);
        json.Key("verdict").Utf8(VerdictWord(verdict));
        json.Key("taken").Bool(verdict == Verdict::kTaken).Key("keyword");
        if (verdict == Verdict::kTaken) json.Utf8(r.selection.keyword);
        else json.Null();
        json.Key("kind").Utf8(RecordKindOf(r.selection.kind).word);
        json.Key("only_if_readable").Bool(r.selection.onlyIfReadable);
        json.Key("matches").Number(static_cast<int64_t>(r.matches));
        json.EndObject();
    }
    json.EndArray().EndObject();
    PrintJson(json);
}

}  // namespace

int RunRegistrations(const Arguments&, const GlobalOptions& options)
{
    const std::vector<Registration> registrations = ReadRegistrations();
    if (options.json) PrintJsonDocument(registrations);
    else PrintText(registrations);
    return kExitOk;
}
