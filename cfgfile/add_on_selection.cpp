#include "cfgfile/add_on_selection.h"

#include <cstring>

#include "cfgfile/record_kind.h"
#include "platform/version.h"
#include "util/dbcs_string.h"

namespace {

// One row of the table: the keyword and the test that must hold for it. The lambdas capture
// nothing, so they convert to plain function pointers and the table can be constexpr.
struct KeywordRule {
    const char* keyword;
    bool (*holds)(const VersionAnswers&);
};

// Tested in this order; the first keyword that holds and is present takes
// the file.
constexpr KeywordRule kKeywords[] = {
    {"ALL", [](const VersionAnswers&) { return true; }},
    {"9X", [](const VersionAnswers& a) { return a.win9x; }},
    {"95", [](const VersionAnswers& a) { return a.win95; }},
    {"98", [](const VersionAnswers& a) { return a.win98; }},
    {"ME", [](const VersionAnswers& a) { return a.winMe; }},
    {"NT3", [](const VersionAnswers& a) { return a.nt3; }},
    {"NT4", [](const VersionAnswers& a) { return a.nt4; }},
    {"NT5", [](const VersionAnswers& a) { return a.nt5; }},
    {"BNT51C", [](const VersionAnswers& a) { return !a.nt51Client; }},
    {"NT51C", [](const VersionAnswers& a) { return a.nt51Client; }},
    {"BNT51", [](const VersionAnswers& a) { return !a.nt51Client; }},
    {"NT51", [](const VersionAnswers& a) { return a.nt51Client; }},
    {"NT", [](const VersionAnswers& a) { return a.winNT; }},
    {"WS2003", [](const VersionAnswers& a) { return a.server2003; }},
};

// Besides the kinds' keywords (cfgfile/record_kind.h): take the file only
// when it can be read.
constexpr char kExistKeyword[] = "EXIST";

constexpr char kFlagSeparators[] = " \t,;|+";

bool IsKeyword(const CString& word)
{
    for (const KeywordRule& rule : kKeywords)
        if (word == rule.keyword) return true;
    for (const RecordKindRow& row : kRecordKinds)
        if (row.flagKeyword && word == row.flagKeyword) return true;
    return word == kExistKeyword;
}

// DbcsFind gives a position, and 0 is a match at the very start, hence >= 0.
bool Contains(const char* flags, const char* keyword) { return DbcsFind(flags, keyword) >= 0; }

}  // namespace

VersionAnswers ReadVersionAnswers()
{
    VersionAnswers answers;
    answers.win9x = IsWin9x() != 0;
    answers.win95 = IsWin95() != 0;
    answers.win98 = IsWin98() != 0;
    answers.winMe = IsWinMe() != 0;
    answers.winNT = IsWinNT() != 0;
    answers.nt3 = IsWinNTMajor(3) != 0;
    answers.nt4 = IsWinNTMajor(4) != 0;
    answers.nt5 = IsWinNTMajor(5) != 0;
    answers.nt51Client = IsNT51Client() != 0;
    answers.server2003 = IsServer2003() != 0;
    return answers;
}

AddOnSelection SelectAddOn(const char* flags, const VersionAnswers& answers)
{
    AddOnSelection selection;
    for (const RecordKindRow& row : kRecordKinds) {
        if (row.flagKeyword && Contains(flags, row.flagKeyword)) {
            selection.kind = row.kind;
            break;
        }
    }
    selection.onlyIfReadable = Contains(flags, kExistKeyword);
    for (const KeywordRule& rule : kKeywords) {
        if (rule.holds(answers) && Contains(flags, rule.keyword)) {
            selection.taken = true;
            selection.keyword = rule.keyword;
            break;
        }
    }
    return selection;
}

// Asks no version, so "NT4" gives true on every Windows, even where SelectAddOn would not take the
// file.
bool HasSelectingKeyword(const char* flags)
{
    for (const KeywordRule& rule : kKeywords)
        if (Contains(flags, rule.keyword)) return true;
    return false;
}

CString SelectingKeywords()
{
    CString list;
    for (const KeywordRule& rule : kKeywords) {
        if (!list.IsEmpty()) list += ", ";
        list += rule.keyword;
    }
    return list;
}

CString FirstUnknownFlagWord(const char* flags)
{
    const char* p = flags;
    // For "ALL BINN" the first round reads "ALL", a keyword, and stops at the blank; the second
    // skips the blank and returns "BINN".
    while (*p) {
        const size_t gap = std::strspn(p, kFlagSeparators);
        p += gap;
        // A double-byte character stays inside its word, whatever its trail byte.
        const char* end = p;
        // The test of end[1] keeps a lead byte just before the NUL from stepping over the end of
        // the text.
        while (*end && !std::strchr(kFlagSeparators, *end))
            end += IsDBCSLeadByte(static_cast<BYTE>(*end)) && end[1] ? 2 : 1;
        const CString word(p, static_cast<int>(end - p));
        // The word is empty when the text ends in separators.
        if (!word.IsEmpty() && !IsKeyword(word)) return word;
        p = end;
    }
    return CString();
}

CString KindKeywords()
{
    CString list;
    for (const RecordKindRow& row : kRecordKinds) {
        if (!row.flagKeyword) continue;
        list += row.flagKeyword;
        list += ", ";
    }
    return list + kExistKeyword;
}

