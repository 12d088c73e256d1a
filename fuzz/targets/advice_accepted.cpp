// The accepted-findings reader over any text: read whole or refused at a
// place inside it; the entries it takes accept only findings of their own
// rule and record, and every entry is used or said unused.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/advice/advice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text is taken by length, so NUL bytes in the input reach the reader too.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<advice::AcceptedEntry> entries;
    advice::FileError error;
    if (!advice::ReadAcceptedFindings(text, "accept.toml", entries, error)) {
        FUZZ_CHECK(entries.empty());
        FUZZ_CHECK(!error.reason.empty());
        FUZZ_CHECK(error.Message().rfind("accept.toml:", 0) == 0);
        return 0;
    }
    // A single rule, "r", is enough: an entry naming another rule has nothing it may accept.
    advice::RuleSet rules;
    advice::FileError ruleError;
    FUZZ_CHECK(advice::ReadRuleSet(
        "[[rule]]\nid = \"r\"\nseverity = \"warning\"\nfiles = [\"a.ini\"]\n"
        "match = { kind = \"ini_key\", section = \"s\", key = \"k\", not_empty = true }\n"
        "title = { ja = \"t\", en = \"t\" }\nadvice = { ja = \"a\", en = \"a\" }\n",
        "rules.toml", rules, ruleError));
    std::vector<advice::Finding> findings;
    // Each entry gets a finding copied from its own folder, name and text, but always under rule
    // "r", so only the rule or the text's form can keep an entry from matching.
    for (const advice::AcceptedEntry& entry : entries) {
        FUZZ_CHECK(!entry.folder.empty() && !entry.name.empty());
        advice::Finding finding;
        finding.rule = &rules.At(0);
        finding.folder = entry.folder;
        finding.name = entry.name;
        finding.hasLine = entry.hasText;
        finding.text = entry.text;
        findings.push_back(finding);
    }
    // The result points into entries, so entries must stay unmoved while the search below compares
    // addresses.
    const std::vector<const advice::AcceptedEntry*> unused = advice::ApplyAccepted(findings, entries);
    size_t used = 0;
    for (const advice::AcceptedEntry& entry : entries) {
        const bool isUnused = std::find(unused.begin(), unused.end(), &entry) != unused.end();
        // For entries "r" without text, "q", and "r" with hasText but no hasAnsiText, the last two
        // must be unused: used is 1, unused 2. Repeated "r" entries must each count as used.
        FUZZ_CHECK(isUnused == (entry.rule != "r" || (entry.hasText && !entry.hasAnsiText)));
        used += !isUnused;
    }
    for (const advice::Finding& finding : findings) FUZZ_CHECK(!finding.accepted || finding.accepted->rule == "r");
    // A pointer listed twice in unused, or one from outside entries, would push this sum past the
    // entry count.
    FUZZ_CHECK(used + unused.size() == entries.size());
    return 0;
}
