// What the commands that show findings (check, and the pages of capture
// and show, and diff) read besides the capture: the rules (shipped, or
// --rules FILE), the accepted findings (--accept FILE) and the language
// of the words (--lang, else the Windows user-interface language); and
// the findings of a capture under them, with the pieces every view of a
// finding shows alike.
#pragma once

#include <string>
#include <vector>

#include "cfgfile/record_view.h"
#include "host/advice/advice.h"
#include "host/commands/command.h"
#include "host/commands/run_files.h"

struct AdviceInputs {
    advice::RuleSet rules;
    bool accepting = false;  // --accept was given
    std::vector<advice::AcceptedEntry> accepted;
    advice::Language language = advice::Language::kEnglish;
};

// The findings of one capture.
struct CaptureAdvice {
    std::vector<advice::Finding> findings;
    std::vector<const advice::AcceptedEntry*> unusedAccepted;
    // Each finding's line in UTF-8: a Unicode record's lines are decoded
    // to it, the others' kept in the code page.
    std::vector<std::string> textsUtf8;

    bool Holds(const advice::Finding& finding) const
    {
        return !findings.empty() && &finding >= findings.data() && &finding < findings.data() + findings.size();
    }
    const std::string& TextUtf8(const advice::Finding& finding) const
    {
        return textsUtf8[static_cast<size_t>(&finding - findings.data())];
    }
};

// The files the inputs read, for CheckRunFiles.
void AddAdviceRunInputs(const Arguments& args, std::vector<RunInput>& inputs);

// --lang: false with a usage message for another word.
bool ParseAdviceLanguage(const Arguments& args, advice::Language& language, std::string& error);
// The rules and accepted findings the arguments name, read whole: false
// with a message ("FILE:LINE:COLUMN: reason" for a refused file).
bool ReadAdviceInputs(const Arguments& args, AdviceInputs& inputs, std::string& error);

// A fresh capture is checked against this machine (its family by the
// version predicates, files probed); a stored one by what its records
// tell, with the rules that need the machine not checked.
CaptureAdvice AdviseCapture(const AdviceInputs& inputs, const std::vector<RecordView>& records, bool fresh);

// Which of records each finding is about: one whose folder and name are
// the finding's bytes, from the previous finding's record on (a file
// captured twice holds its findings in turn); records.size() for none.
std::vector<size_t> RecordsOfFindings(const std::vector<RecordView>& records,
                                      const std::vector<advice::Finding>& findings);

// FOLDER\NAME of a finding's record, ANSI.
std::string FindingRecordPath(const advice::Finding& finding);
// Its line as the report numbers it: "0003".
std::string FindingLineNumber(const advice::Finding& finding);
// Whether a finding is about a record folder\name, as records pair
// (letter case aside).
bool FindingIsAbout(const advice::Finding& finding, const char* folder, const char* name);

class JsonWriter;
// A finding as every JSON document gives it: {"rule", "severity", "folder",
// "name", "line", "text", "title", "advice", "checked", "accepted"}.
// textUtf8 is its line (CaptureAdvice::TextUtf8).
void WriteFindingJson(JsonWriter& json, const advice::Finding& finding, const std::string& textUtf8,
                      advice::Language language);
