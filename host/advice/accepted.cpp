/*
 * Matches a capture's findings against the list of accepted entries, links each finding to the
 * first entry that accepts it, and returns the entries that match no finding. The links and the
 * result point into the caller's entries, so that vector must outlive both and not be resized.
 */
#include "classlib/file_names.h"
#include "host/advice/advice.h"
#include "host/advice/advice_text.h"

namespace advice {

namespace {

bool Accepts(const AcceptedEntry& entry, const Finding& finding)
{
    if (!finding.rule || entry.rule != RuleId(*finding.rule)) return false;
    if (!SameFileName(entry.folder, finding.folder) || !SameFileName(entry.name, finding.name)) {
        return false;
    }
    // An entry without text accepts the rule's findings on any line of the record, and those about
    // the whole file.
    if (!entry.hasText) return true;
    if (!finding.hasLine) return false;
    if (finding.textUtf8) return entry.textUtf8 == finding.text;
    return entry.hasAnsiText && entry.text == finding.text;
}

}  // namespace

std::vector<const AcceptedEntry*> ApplyAccepted(std::vector<Finding>& findings, const std::vector<AcceptedEntry>& entries)
{
    std::vector<bool> used(entries.size(), false);
    for (Finding& finding : findings) {
        for (size_t e = 0; e < entries.size() && !finding.accepted; ++e) {
            if (!Accepts(entries[e], finding)) continue;
            finding.accepted = &entries[e];
            used[e] = true;
        }
    }
    // An entry that only a finding accepted by an earlier entry matches
    // still matches something: it is not rot.
    for (const Finding& finding : findings) {
        // Tests every pair again, since the first pass stops at a finding's first match.
        for (size_t e = 0; e < entries.size(); ++e) used[e] = used[e] || Accepts(entries[e], finding);
    }
    std::vector<const AcceptedEntry*> unused;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (!used[e]) unused.push_back(&entries[e]);
    }
    return unused;
}

}  // namespace advice
