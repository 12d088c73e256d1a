/*
 * Runs the rules over a capture's records and sets two lists of findings against each other.
 * CheckCapture goes record by record: Reads picks the rules that apply, Match appends what they
 * find, and the batch is sorted before it joins the result. A record's text is loaded when a rule
 * first needs it and then shared by the rules after it. A last pass reports the files for which no
 * record answered. Findings point at their rules, so the RuleSet must outlive them.
 */
#include <algorithm>
#include <map>
#include <tuple>

#include "cfgfile/unicode_text.h"
#include "classlib/file_names.h"
#include "host/advice/advice.h"
#include "host/advice/matchers.h"

namespace advice {

namespace {

// Without a folder in the selector the name alone decides, so "win.ini" selects that file in
// whatever folder it was captured. A word with no form in the code page selects nothing, because
// record names are compared in the code page.
bool Selects(const FileSelector& selector, const RecordView& record)
{
    const std::string_view name(record.name), folder(record.folder);
    if (!selector.name.hasAnsi || !SameFileName(name, selector.name.ansi)) return false;
    return !selector.hasFolder || (selector.folder.hasAnsi && SameFileName(folder, selector.folder.ansi));
}

// The family is a filter on the whole rule, while the selectors are alternatives: one that fits is
// enough.
bool Reads(const Rule& rule, const RecordView& record, WindowsFamily family)
{
    if (rule.hasFamily && rule.family != family) return false;
    for (const FileSelector& selector : rule.files) {
        if (Selects(selector, record)) return true;
    }
    return false;
}

// The two kinds named here judge a record by its presence or its size. Match still loads the text
// for file_larger when the rule has a blocking test.
bool ReadsLines(MatchKind kind)
{
    return kind != MatchKind::kRecordMissing && kind != MatchKind::kFileLarger;
}

// A record's lines as the matchers read them: a text record's stored
// lines, a Unicode record decoded to UTF-8; none for the others.
struct LoadedText {
    RecordText text;
    // Owns the strings that text.lines points into for a Unicode record, so it must not change
    // once those views are taken.
    std::vector<std::string> decoded;
};

void Load(const RecordView& record, LoadedText& loaded)
{
    if (record.kind == kCfgFileText) {
        AppendLineViews(record, loaded.text.lines);
    } else if (record.kind == kCfgFileUnicode && record.bytes) {
        const std::wstring wide = UnicodeRecordText(record.bytes, static_cast<int32_t>(record.bytesLength));
        // All lines are decoded before the first view is taken in the next loop. Growing the
        // vector moves its strings, and a view into a short string, which holds its characters
        // inside itself, would then dangle.
        for (const std::wstring_view line : SplitWideLines(wide)) loaded.decoded.push_back(WideToUtf8Text(line));
        for (const std::string& line : loaded.decoded) loaded.text.lines.push_back(line);
        loaded.text.encoding = Encoding::kUtf8;
    }
}

// A finding with its sort key: those about the whole file come before those with a line, then by
// line, then by the rule's place in the file.
struct Ordered {
    bool hasLine;
    uint32_t line;
    size_t rule;
    Finding finding;
};

Finding MakeFinding(const Rule& rule, const RecordView& record)
{
    Finding finding;
    finding.rule = &rule;
    finding.folder = std::string(record.folder);
    finding.name = std::string(record.name);
    return finding;
}

// loaded and loadedYet belong to the record, not the rule: CheckCapture passes the same pair for
// each rule, so the text is decoded once at most.
void Match(const Rule& rule, size_t index, const RecordView& record, const FileProbe* probe, LoadedText& loaded,
           bool& loadedYet, std::vector<Ordered>& out)
{
    if (rule.kind == MatchKind::kRecordMissing) {
        // Only an error record fires here. A file with no record at all never reaches Match and is
        // left to the last pass of CheckCapture.
        if (record.kind == kCfgFileError) out.push_back({false, 0, index, MakeFinding(rule, record)});
        return;
    }
    // An error record has no content to judge, so the remaining kinds pass it by.
    if (record.kind == kCfgFileError) return;
    if (ReadsLines(rule.kind) || rule.blocking != BlockingTest::kEither) {
        if (!loadedYet) Load(record, loaded);
        loadedYet = true;
    }
    if (rule.kind == MatchKind::kFileLarger) {
        // The sign is tested before the cast, which would turn -1 into a huge size. The limit
        // itself does not fire: with bytes = 1000, a size of 1000 is passed over and 1001 is
        // reported.
        if (record.size < 0 || static_cast<uint64_t>(record.size) <= rule.bytes) return;
        // Returns when the answer is not the one asked for. For kNotBlockingList the right side is
        // false, so a file that is a blocking list gives true != false and is dropped.
        if (rule.blocking != BlockingTest::kEither &&
            IsBlockingList(loaded.text) != (rule.blocking == BlockingTest::kOnlyBlockingList)) {
            return;
        }
        out.push_back({false, 0, index, MakeFinding(rule, record)});
        return;
    }
    std::vector<Hit> hits;
    switch (rule.kind) {
    case MatchKind::kIniKey: MatchIniKey(rule, loaded.text, hits); break;
    case MatchKind::kHostsEntry: MatchHostsEntry(rule, loaded.text, hits); break;
    case MatchKind::kDosCommand: MatchDosCommand(rule, loaded.text, hits); break;
    case MatchKind::kFileMissing: MatchFileMissing(rule, loaded.text, probe, hits); break;
    case MatchKind::kLmhostsIncludeRemote: MatchLmhostsIncludeRemote(loaded.text, hits); break;
    case MatchKind::kRecordMissing:
    case MatchKind::kFileLarger: break;
    }
    for (const Hit& hit : hits) {
        Finding finding = MakeFinding(rule, record);
        finding.hasLine = true;
        finding.line = hit.line;
        // The text is copied because the views in loaded end with the record's turn in
        // CheckCapture.
        finding.text = std::string(loaded.text.lines[hit.line]);
        finding.textUtf8 = loaded.text.encoding == Encoding::kUtf8;
        finding.checked = hit.checked;
        out.push_back({true, hit.line, index, std::move(finding)});
    }
}

}  // namespace

// One record of that name is enough, whatever its folder or kind. An empty capture counts as NT.
WindowsFamily FamilyOfCapture(const std::vector<RecordView>& records)
{
    for (const RecordView& record : records) {
        if (SameFileName(record.name, "msdos.sys")) return WindowsFamily::kWin9x;
    }
    return WindowsFamily::kNT;
}

std::vector<Finding> CheckCapture(const RuleSet& rules, const std::vector<RecordView>& records, WindowsFamily family,
                                  const FileProbe* probe)
{
    std::vector<Finding> findings;
    // Which record_missing selectors some record answered.
    std::vector<std::vector<bool>> seen(rules.Count());
    // One flag for each selector, so a rule that names three files can report each of them missing
    // by itself.
    for (size_t r = 0; r < rules.Count(); ++r) seen[r].assign(rules.At(r).files.size(), false);

    std::vector<Ordered> found;
    for (const RecordView& record : records) {
        LoadedText loaded;
        bool loadedYet = false;
        found.clear();
        for (size_t r = 0; r < rules.Count(); ++r) {
            const Rule& rule = rules.At(r);
            if (!Reads(rule, record, family)) continue;
            if (rule.kind == MatchKind::kRecordMissing) {
                // An error record sets the flag too: Match reports it, and the last pass would
                // otherwise report the same file again. The loop does not stop at the first fit,
                // since one record may answer several selectors.
                for (size_t s = 0; s < rule.files.size(); ++s) seen[r][s] = seen[r][s] || Selects(rule.files[s], record);
            }
            Match(rule, r, record, probe, loaded, loadedYet, found);
        }
        std::stable_sort(found.begin(), found.end(), [](const Ordered& a, const Ordered& b) {
            return std::tie(a.hasLine, a.line, a.rule) < std::tie(b.hasLine, b.line, b.rule);
        });
        for (Ordered& each : found) findings.push_back(std::move(each.finding));
    }
    // A standard file the capture holds no record of at all.
    for (size_t r = 0; r < rules.Count(); ++r) {
        const Rule& rule = rules.At(r);
        // The family test is repeated because a rule for the other family was skipped above and
        // its flags are all still false.
        if (rule.kind != MatchKind::kRecordMissing || (rule.hasFamily && rule.family != family)) continue;
        for (size_t s = 0; s < rule.files.size(); ++s) {
            if (seen[r][s]) continue;
            Finding finding;
            finding.rule = &rule;
            finding.folder = rule.files[s].folder.ansi;
            finding.name = rule.files[s].name.ansi;
            findings.push_back(std::move(finding));
        }
    }
    return findings;
}

// A warning counts when it was really checked and nobody accepted it. Findings made without a
// probe therefore never count here.
bool HasCountedWarning(const std::vector<Finding>& findings)
{
    for (const Finding& finding : findings) {
        if (finding.checked && !finding.accepted && finding.rule && RuleSeverity(*finding.rule) == Severity::kWarning) {
            return true;
        }
    }
    return false;
}

namespace {

// What makes two captures' findings the same: the rule, the record (in
// any letter case) and the line's text, wherever the line moved.
using FindingKey = std::tuple<std::string, std::string, std::string, bool, std::string>;

// Folds single-byte letters only. A trail byte can have the value of 'A' to 'Z', and changing it
// would make another character.
std::string Folded(const std::string& text)
{
    std::string folded;
    folded.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i, Encoding::kAnsi);
        for (size_t k = 0; k < length; ++k) {
            const char c = text[i + k];
            folded += length == 1 && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        i += length;
    }
    return folded;
}

// The line's number is left out, so a line that moved keeps its key. Its text is not folded: a
// change of letter case there gives one finding added and one resolved.
FindingKey KeyOf(const Finding& finding)
{
    return {finding.rule ? RuleId(*finding.rule) : std::string(), Folded(finding.folder), Folded(finding.name),
            finding.hasLine, finding.text};
}

// The findings of from that into lacks, each counted: a line given twice
// and mended once is one resolved.
std::vector<const Finding*> Missing(const std::vector<Finding>& from, const std::vector<Finding>& into)
{
    std::map<FindingKey, size_t> left;
    for (const Finding& finding : into) ++left[KeyOf(finding)];
    std::vector<const Finding*> missing;
    for (const Finding& finding : from) {
        // A key that into lacks is created here with a count of 0 and so falls to the else branch.
        // With a key twice in from and once in into, the first uses up the count and the second is
        // missing.
        size_t& count = left[KeyOf(finding)];
        if (count > 0) {
            --count;
        } else {
            missing.push_back(&finding);
        }
    }
    return missing;
}

}  // namespace

// The pointers in added lead into newFindings and those in resolved into oldFindings, so both
// vectors must stay unchanged while the result is in use.
FindingChanges CompareFindings(const std::vector<Finding>& oldFindings, const std::vector<Finding>& newFindings)
{
    FindingChanges changes;
    changes.added = Missing(newFindings, oldFindings);
    changes.resolved = Missing(oldFindings, newFindings);
    return changes;
}

}  // namespace advice
