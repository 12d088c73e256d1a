#include "host/commands/advice_inputs.h"

#include <cstdio>

#include "classlib/file_names.h"
#include "host/output/json_writer.h"
#include "host/stored/standard_input.h"
#include "host/output/text_output.h"
#include "platform/version.h"
#include "util/clean_path.h"

namespace {

// A rule or accepted-findings file is a few kilobytes; a desk's own may
// hold thousands of rules.
constexpr DWORD kMostAdviceFileBytes = 16 * 1024 * 1024;

}  // namespace

void AddAdviceRunInputs(const Arguments& args, std::vector<RunInput>& inputs)
{
    if (const std::string* rules = args.Value("--rules")) inputs.push_back({*rules, "that holds the rules"});
    if (const std::string* accept = args.Value("--accept")) inputs.push_back({*accept, "that holds the accepted findings"});
}

bool ParseAdviceLanguage(const Arguments& args, advice::Language& language, std::string& error)
{
    const std::string* word = args.Value("--lang");
    if (!word) {
        language = advice::UserInterfaceLanguage();
        return true;
    }
    if (advice::ParseLanguage(*word, language)) return true;
    error = "--lang takes ja or en, not " + *word;
    return false;
}

bool ReadAdviceInputs(const Arguments& args, AdviceInputs& inputs, std::string& error)
{
    advice::FileError refusal;
    if (const std::string* path = args.Value("--rules")) {
        std::string text;
        if (!ReadSmallFile(*path, kMostAdviceFileBytes, "a rule file", text, error)) return false;
        if (!advice::ReadRuleSet(text, *path, inputs.rules, refusal)) {
            error = refusal.Message();
            return false;
        }
    } else if (!advice::ReadShippedRules(inputs.rules, refusal)) {
        error = "the shipped rules are refused: " + refusal.Message();
        return false;
    }
    if (const std::string* path = args.Value("--accept")) {
        std::string text;
        if (!ReadSmallFile(*path, kMostAdviceFileBytes, "a file of accepted findings", text, error)) return false;
        if (!advice::ReadAcceptedFindings(text, *path, inputs.accepted, refusal)) {
            error = refusal.Message();
            return false;
        }
        inputs.accepting = true;
    }
    return true;
}

std::vector<size_t> RecordsOfFindings(const std::vector<RecordView>& records, const std::vector<advice::Finding>& findings)
{
    std::vector<size_t> of;
    of.reserve(findings.size());
    size_t at = 0;
    for (const advice::Finding& finding : findings) {
        const auto about = [&](size_t i) { return records[i].folder == finding.folder && records[i].name == finding.name; };
        // Findings come in the order of their records: look on from the
        // last one first.
        size_t found = records.size();
        for (size_t i = at; i < records.size() && found == records.size(); ++i)
            if (about(i)) found = i;
        for (size_t i = 0; i < at && found == records.size(); ++i)
            if (about(i)) found = i;
        if (found < records.size()) at = found;
        of.push_back(found);
    }
    return of;
}

CaptureAdvice AdviseCapture(const AdviceInputs& inputs, const std::vector<RecordView>& records, bool fresh)
{
    CaptureAdvice advice;
    if (fresh) {
        const auto probe = advice::MachineFileProbe();
        const advice::WindowsFamily family = IsWin9x() ? advice::WindowsFamily::kWin9x : advice::WindowsFamily::kNT;
        advice.findings = advice::CheckCapture(inputs.rules, records, family, probe.get());
    } else {
        advice.findings = advice::CheckCapture(inputs.rules, records, advice::FamilyOfCapture(records), nullptr);
    }
    advice.unusedAccepted = advice::ApplyAccepted(advice.findings, inputs.accepted);
    advice.textsUtf8.reserve(advice.findings.size());
    const std::vector<size_t> recordOf = RecordsOfFindings(records, advice.findings);
    for (size_t i = 0; i < advice.findings.size(); ++i) {
        const advice::Finding& finding = advice.findings[i];
        const bool unicode = recordOf[i] < records.size() && records[recordOf[i]].kind == kCfgFileUnicode;
        advice.textsUtf8.push_back(unicode ? finding.text : AnsiToUtf8(finding.text));
    }
    return advice;
}

std::string FindingRecordPath(const advice::Finding& finding) { return finding.folder + "\\" + finding.name; }

std::string FindingLineNumber(const advice::Finding& finding)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04lu", static_cast<unsigned long>(finding.line));
    return number;
}

bool FindingIsAbout(const advice::Finding& finding, const char* folder, const char* name)
{
    return SameFileName(CleanPath(FindingRecordPath(finding)), CleanPath(std::string(folder) + "\\" + name));
}

void WriteFindingJson(JsonWriter& json, const advice::Finding& finding, const std::string& textUtf8,
                      advice::Language language)
{
    const advice::Rule& rule = *finding.rule;
    json.BeginObject();
    json.Key("rule").Utf8(advice::RuleId(rule)).Key("severity").Utf8(advice::SeverityName(advice::RuleSeverity(rule)));
    json.Key("folder").Ansi(finding.folder).Key("name").Ansi(finding.name);
    if (finding.hasLine) json.Key("line").Number(finding.line).Key("text").Utf8(textUtf8);
    else json.Key("line").Null().Key("text").Null();
    json.Key("title").Utf8(advice::RuleTitle(rule, language)).Key("advice").Utf8(advice::RuleAdvice(rule, language));
    json.Key("checked").Bool(finding.checked).Key("accepted");
    if (finding.accepted) json.BeginObject().Key("by").Utf8(finding.accepted->by).Key("why").Utf8(finding.accepted->why).EndObject();
    else json.Null();
    json.EndObject();
}
