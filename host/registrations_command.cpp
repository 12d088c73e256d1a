// registrations: every AddOnCfgFiles value, what its flags select on this
// Windows and how many files its pattern matches now.
#include <string>
#include <vector>

#include "cfgfile/add_on_selection.h"
#include "host/command.h"
#include "host/json_writer.h"
#include "host/registration_paths.h"
#include "host/text_output.h"
#include "util/product_keys.h"
#include "util/registry.h"

namespace {

// The capture skips a name or flags longer than its buffers; the listing
// reads the longest the registry holds and says so.
constexpr DWORD kCaptureReadsBytes = kRegistrationTextBuffer;
constexpr DWORD kLongestName = 16384;
constexpr DWORD kLongestData = 1024 * 1024;

// The capture takes a registration only when readByCapture, fullPath and selection.taken all hold;
// each is worked out separately so that the listing can say which one fails.
struct Registration {
    std::string pattern, flags, expanded;
    AddOnSelection selection;
    size_t matches = 0;
    bool readByCapture = true;
    bool fullPath = true;  // the capture skips a path without a root
};

// None when the key is missing.
std::vector<Registration> ReadRegistrations()
{
    std::vector<Registration> registrations;
    const RegistryKey key(HKEY_LOCAL_MACHINE, kAddOnKeyPath);
    if (!key.IsOpen()) return registrations;
    // Read once before the loop, so that all registrations are judged against the same answers
    // about this Windows.
    const VersionAnswers answers = ReadVersionAnswers();
    key.ForEachValue(kLongestName, kLongestData, [&](const RegistryValue& value) {
        Registration r;
        r.pattern = value.name;
        r.flags = value.text;
        // The two limits differ by one because the name's size leaves out the NUL while the data's
        // size includes it. For a buffer of n bytes, a name of n - 1 characters and data of n
        // bytes still fit, which agrees with the limits in RunRegister.
        r.readByCapture = value.name.size() < kCaptureReadsBytes && value.size <= kCaptureReadsBytes;
        r.selection = SelectAddOn(r.flags.c_str(), answers);
        r.expanded = ExpandedPattern(r.pattern);
        r.fullPath = ClassifyPattern(r.expanded) == PatternForm::kFull;
        // Counted for skipped registrations too. A relative path is searched from the current
        // folder, so matches can be above 0 while fullPath is false.
        r.matches = CountMatches(r.expanded);
        registrations.push_back(r);
        return true;
    });
    return registrations;
}

// "taken through ALL, as binary, each match only when it can be opened (EXIST)".
std::string SelectionText(const Registration& r)
{
    // The first test that fails gives the reason, so a registration that is both too long and
    // without a root is reported as too long. The keyword is used only after taken is known to be
    // true, as it can be null otherwise.
    if (!r.readByCapture)
        return "skipped: the capture reads registrations of at most " + std::to_string(kCaptureReadsBytes - 1) + " bytes";
    if (!r.fullPath) return "skipped: it stands for no full path (a drive or \\\\server\\share root) now";
    if (!r.selection.taken) return "not taken: no keyword of the flags holds on this Windows";
    // Unicode gets its capital letter in the text; the JSON keeps the word from CaptureKindName
    // for all kinds.
    const char* kind = r.selection.kind == CaptureKind::Unicode ? "Unicode" : CaptureKindName(r.selection.kind);
    std::string text = std::string("taken through ") + r.selection.keyword + ", as " + kind;
    if (r.selection.onlyIfReadable) text += ", each match only when it can be opened (EXIST)";
    return text;
}

std::string MatchesText(const Registration& r)
{
    // One match reads "1 file now (C:\app\x.ini)"; 0 and 2 both take "files".
    return std::to_string(r.matches) + (r.matches == 1 ? " file" : " files") + " now (" + r.expanded + ")";
}

// Pattern, flags and expanded path hold whatever the registry holds, so they pass through
// ShowControlBytes to keep control bytes from upsetting the layout.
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
        json.Key("read_by_capture").Bool(r.readByCapture);
        json.Key("full_path").Bool(r.fullPath);
        // Here taken combines all three conditions, while keyword and kind come from the flags
        // alone. A registration with no full path can therefore show taken as false beside a
        // keyword that holds on this Windows.
        json.Key("taken").Bool(r.readByCapture && r.fullPath && r.selection.taken).Key("keyword");
        // A null keyword must not reach Utf8; it is written as JSON null, which keeps the member
        // present in each record.
        if (r.selection.keyword) json.Utf8(r.selection.keyword);
        else json.Null();
        json.Key("kind").Utf8(CaptureKindName(r.selection.kind));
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
    // An empty list is no failure: the JSON has an empty array, the text says there are no
    // registrations, and both end in kExitOk.
    if (options.json) PrintJsonDocument(registrations);
    else PrintText(registrations);
    return kExitOk;
}
