#include "cfgfile/add_on_selection.h"

#include "platform/version.h"
#include "util/dbcs_string.h"

namespace {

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
    if (Contains(flags, "BIN")) selection.kind = CaptureKind::Binary;
    else if (Contains(flags, "UNICODE")) selection.kind = CaptureKind::Unicode;
    selection.onlyIfReadable = Contains(flags, "EXIST");
    for (const KeywordRule& rule : kKeywords) {
        if (rule.holds(answers) && Contains(flags, rule.keyword)) {
            selection.taken = true;
            selection.keyword = rule.keyword;
            break;
        }
    }
    return selection;
}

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

const char* CaptureKindName(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Binary: return "binary";
    case CaptureKind::Unicode: return "unicode";
    case CaptureKind::Text: break;
    }
    return "text";
}

const char* CandidatePrefix(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::Binary: return "<BIN>";
    case CaptureKind::Unicode: return "<UTF>";
    case CaptureKind::Text: break;
    }
    return "";
}
