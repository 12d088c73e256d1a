// check: the findings of the rules over a capture (stored, piped, or a
// fresh one of this machine), as text or JSON. Exit 0 when no finding
// that counts is a warning, 1 when one is, 2 on trouble; on trouble
// nothing is written to stdout.
#include <new>
#include <string>
#include <vector>

#include "host/commands/advice_inputs.h"
#include "host/stored/capture_source.h"
#include "host/commands/command.h"
#include "host/output/json_writer.h"
#include "host/commands/run_files.h"
#include "host/stored/standard_input.h"
#include "host/output/text_output.h"
#include "host/client/veskaro_client.h"

namespace {


// Foreign ANSI text for the UTF-8 output, escaped as every such text.
std::string Shown(const std::string& ansi) { return AnsiToUtf8(ShowControlBytes(ansi)); }

std::string Counted(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

struct Tally {
    size_t findings = 0, warnings = 0, notices = 0, infos = 0, accepted = 0, notChecked = 0;
};

Tally TallyOf(const std::vector<const advice::Finding*>& shown)
{
    Tally tally;
    for (const advice::Finding* finding : shown) {
        ++tally.findings;
        switch (advice::RuleSeverity(*finding->rule)) {
        case advice::Severity::kWarning: ++tally.warnings; break;
        case advice::Severity::kNotice: ++tally.notices; break;
        case advice::Severity::kInfo: ++tally.infos; break;
        }
        if (finding->accepted) ++tally.accepted;
        if (!finding->checked) ++tally.notChecked;
    }
    return tally;
}

// "3 findings: 1 warning, 1 notice, 1 info; 1 accepted; 1 not checked".
std::string TotalLine(const Tally& tally, size_t unused)
{
    std::string line = Counted(tally.findings, "finding", "findings") + ": " +
                       Counted(tally.warnings, "warning", "warnings") + ", " +
                       Counted(tally.notices, "notice", "notices") + ", " + std::to_string(tally.infos) + " info";
    if (tally.accepted) line += "; " + std::to_string(tally.accepted) + " accepted";
    if (tally.notChecked) line += "; " + std::to_string(tally.notChecked) + " not checked";
    if (unused) line += "; " + Counted(unused, "accepted entry", "accepted entries") + " unused";
    return line + "\n";
}

void AppendFindingText(std::string& out, const advice::Finding& finding, const std::string& textUtf8,
                       advice::Language language)
{
    const advice::Rule& rule = *finding.rule;
    out += std::string(advice::SeverityName(advice::RuleSeverity(rule))) + " " + Shown(FindingRecordPath(finding));
    if (finding.hasLine) out += " line " + FindingLineNumber(finding);
    out += " [" + ShowControlBytesUtf8(advice::RuleId(rule)) + "]\n";
    if (finding.hasLine) out += "  " + FindingLineNumber(finding) + ": " + ShowControlBytesUtf8(textUtf8) + "\n";
    out += "  " + ShowControlBytesUtf8(advice::RuleTitle(rule, language)) + "\n";
    out += "  " + ShowControlBytesUtf8(advice::RuleAdvice(rule, language)) + "\n";
    if (!finding.checked)
        out += "  not checked: a stored capture cannot tell what this machine holds; check a fresh capture\n";
    if (finding.accepted)
        out += "  accepted by " + ShowControlBytesUtf8(finding.accepted->by) + ": " +
               ShowControlBytesUtf8(finding.accepted->why) + "\n";
}

void AppendUnusedText(std::string& out, const advice::AcceptedEntry& entry, const std::string& acceptPath)
{
    out += "unused accepted entry " + Shown(acceptPath) + ":" + std::to_string(entry.fileLine) + ": rule " +
           ShowControlBytesUtf8(entry.rule) + ", record " + Shown(entry.folder + "\\" + entry.name);
    if (entry.hasText) out += ", text " + Shown(entry.text);
    out += ": it matches no finding\n";
}

std::string FormatCheckText(const std::vector<const advice::Finding*>& shown, const CaptureAdvice& advice,
                            const std::string& acceptPath, advice::Language language)
{
    std::string out;
    for (const advice::Finding* finding : shown) {
        AppendFindingText(out, *finding, advice.TextUtf8(*finding), language);
        out += "\n";
    }
    for (const advice::AcceptedEntry* entry : advice.unusedAccepted) AppendUnusedText(out, *entry, acceptPath);
    return out + TotalLine(TallyOf(shown), advice.unusedAccepted.size());
}

std::string FormatCheckJson(const std::string* captureName, const std::string& rulesOrigin,
                            const std::vector<const advice::Finding*>& shown, const CaptureAdvice& advice,
                            advice::Language language)
{
    JsonWriter json;
    json.BeginObject().Key("capture");
    if (captureName) json.Ansi(*captureName);
    else json.Null();
    json.Key("rules").Ansi(rulesOrigin).Key("findings").BeginArray();
    for (const advice::Finding* finding : shown) WriteFindingJson(json, *finding, advice.TextUtf8(*finding), language);
    json.EndArray().Key("unused_accepted").BeginArray();
    for (const advice::AcceptedEntry* entry : advice.unusedAccepted) {
        json.BeginObject().Key("rule").Utf8(entry->rule).Key("folder").Ansi(entry->folder).Key("name").Ansi(entry->name);
        json.Key("text");
        if (entry->hasText) json.Ansi(entry->text);
        else json.Null();
        json.Key("line").Number(entry->fileLine).EndObject();
    }
    json.EndArray().EndObject();
    return json.Text() + "\n";
}

int CheckAndPrint(const Arguments& args, const GlobalOptions& options)
{
    std::string error;
    const std::string* captureName = args.Count() > 0 ? &args[0] : nullptr;
    const bool fresh = !captureName;
    advice::Severity least = advice::Severity::kInfo;
    if (const std::string* word = args.Value("--severity"); word && !advice::ParseSeverity(*word, least))
        return FailUsage(args, "--severity takes info, notice or warning, not " + *word);
    AdviceInputs inputs;
    if (!ParseAdviceLanguage(args, inputs.language, error)) return FailUsage(args, error);
    if (captureName && captureName->empty()) return FailUsage(args, "the capture path is empty");
    std::vector<RunInput> runInputs;
    if (captureName && *captureName != kStandardInputName) runInputs.push_back({*captureName, "that is checked"});
    AddAdviceRunInputs(args, runInputs);
    if (!CheckRunFiles(runInputs, {}, error)) return FailUsage(args, error);
    // The rules first: a refused rule file checks nothing.
    if (!ReadAdviceInputs(args, inputs, error)) return FailUtf8(kExitTrouble, error);

    VeskaroClient client;
    CaptureSource source;
    std::vector<RecordView> freshRecords;
    if (fresh) {
        const CCfgFileList* list = CaptureThroughModule(client, error);
        if (!list) return Fail(kExitTrouble, error);
        freshRecords = ViewsOfList(*list);
    } else if (*captureName == kStandardInputName) {
        if (!LoadStoredOrPiped(*captureName, source.List(), error)) return Fail(kExitTrouble, error);
        source.ViewList();
    } else if (!source.OpenStored(*captureName, error)) {
        return Fail(kExitTrouble, error);
    }
    const CaptureAdvice advice = AdviseCapture(inputs, fresh ? freshRecords : source.Records(), fresh);

    std::vector<const advice::Finding*> shown;
    for (const advice::Finding& finding : advice.findings)
        if (advice::RuleSeverity(*finding.rule) >= least) shown.push_back(&finding);
    // Formatted whole before anything is written.
    const std::string acceptPath = args.Value("--accept") ? *args.Value("--accept") : std::string();
    StandardOutput().WriteUtf8(options.json ? FormatCheckJson(captureName, inputs.rules.Origin(), shown, advice,
                                                              inputs.language)
                                            : FormatCheckText(shown, advice, acceptPath, inputs.language));
    return advice::HasCountedWarning(advice.findings) ? kExitDifferent : kExitOk;
}

}  // namespace

int RunCheck(const Arguments& args, const GlobalOptions& options)
{
    // Exit code 1 means "a warning" here: no failure may end as 1.
    try {
        return CheckAndPrint(args, options);
    } catch (const OutputLost& lost) {
        return Fail(kExitTrouble, "cannot write the findings: " + lost.Reason());
    } catch (const std::bad_alloc&) {
        return Fail(kExitTrouble, "not enough memory to check the capture");
    } catch (...) {
        return Fail(kExitTrouble, "the check failed");
    }
}
