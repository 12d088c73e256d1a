// Advice from a capture: rules kept as data (a TOML rule file, the shipped
// one built into the host) matched against a capture's records, giving
// findings that a support engineer reads beside the lines they are about.
//
// Reading a rule file, matching and accepting are pure over their inputs
// (the rule text, the records, what the machine answers through
// FileProbe); the commands read the platform and print.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cfgfile/record_view.h"

namespace advice {

// Ordered: a level leaves out what is below it.
enum class Severity { kInfo, kNotice, kWarning };
const char* SeverityName(Severity severity);  // "info", "notice", "warning"
bool ParseSeverity(std::string_view name, Severity& severity);

enum class Language { kJapanese, kEnglish };
bool ParseLanguage(std::string_view name, Language& language);  // "ja", "en"
// The Windows user-interface language: Japanese on a Japanese Windows.
Language UserInterfaceLanguage();

// The Windows family a capture was taken on, which some rules depend on.
enum class WindowsFamily { kWin9x, kNT };
// A stored capture keeps no version: the 9x family's start-up files
// (msdos.sys) among its records tell it.
WindowsFamily FamilyOfCapture(const std::vector<RecordView>& records);

// One rule as the rule file gives it. What it matches is private to the
// matchers (see rule_set.cpp).
struct Rule;

// A rule file read and checked whole.
class RuleSet {
public:
    RuleSet();
    ~RuleSet();
    RuleSet(RuleSet&&) noexcept;
    RuleSet& operator=(RuleSet&&) noexcept;

    size_t Count() const;
    const Rule& At(size_t index) const;
    // Where the rules came from: "shipped" or the file's path, as given.
    const std::string& Origin() const { return origin_; }

private:
    friend struct RuleSetBuilder;
    std::string origin_;
    std::vector<std::unique_ptr<Rule>> rules_;
};

const std::string& RuleId(const Rule& rule);
Severity RuleSeverity(const Rule& rule);
// UTF-8, in the language asked.
const std::string& RuleTitle(const Rule& rule, Language language);
const std::string& RuleAdvice(const Rule& rule, Language language);

// Where a rule file or an accepted-findings file is wrong: its message is
// "FILE:LINE:COLUMN: reason" (UTF-8; line and column from 1).
struct FileError {
    std::string file;
    uint32_t line = 0, column = 0;
    std::string reason;
    std::string Message() const;
};

// A rule file's text (UTF-8, TOML): the whole set, or false with error
// (nothing is checked with a file that has one wrong word). fileName
// names the file in the error.
bool ReadRuleSet(std::string_view text, const std::string& fileName, RuleSet& rules, FileError& error);
// The rules built into the host.
bool ReadShippedRules(RuleSet& rules, FileError& error);

// What this machine answers for rules about files that should exist,
// asked only of a fresh capture of this machine; a stored capture has
// none, and such rules say they could not be checked.
class FileProbe {
public:
    virtual ~FileProbe() = default;
    // ANSI paths, full.
    virtual bool Exists(const std::string& path) const = 0;
    virtual std::string WindowsFolder() const = 0;  // "C:\windows"
    virtual std::string SystemFolder() const = 0;   // "C:\windows\system32"
};
// This machine's answers.
std::unique_ptr<FileProbe> MachineFileProbe();

struct AcceptedEntry;

struct Finding {
    const Rule* rule = nullptr;
    // The record, in the code page as it holds them.
    std::string folder, name;
    // The line as the report numbers them (from 0) and its bytes; no line
    // for a finding about a whole file (missing, too large).
    bool hasLine = false;
    uint32_t line = 0;
    std::string text;
    // The line is UTF-8 (a Unicode record decoded), not the code page's.
    bool textUtf8 = false;
    // False where the rule needs this machine and the capture is a stored
    // one: said, never counted as a warning.
    bool checked = true;
    // The entry of the accepted-findings file that accepts it, or null.
    const AcceptedEntry* accepted = nullptr;
};

// Every finding of rules over records, in the order of the records, then
// of their lines, then of the rules. probe is null for a stored capture.
std::vector<Finding> CheckCapture(const RuleSet& rules, const std::vector<RecordView>& records, WindowsFamily family,
                                  const FileProbe* probe);

// A finding a desk has accepted: the rule, the record (FOLDER\NAME) and
// the line's text it names, who accepted it and why (UTF-8, TOML).
struct AcceptedEntry {
    std::string rule, folder, name;
    bool hasText = false;
    std::string text;  // in the code page, as the finding's
    // The same text as the file gives it (UTF-8), which a Unicode record's
    // finding is compared with; the code page may lack a form of it.
    std::string textUtf8;
    bool hasAnsiText = false;
    std::string by, why;
    uint32_t fileLine = 0;  // where it stands in its file, for the report of unused ones
};
bool ReadAcceptedFindings(std::string_view text, const std::string& fileName, std::vector<AcceptedEntry>& entries,
                          FileError& error);
// Marks each finding an entry accepts; answers the entries that accept
// none (the list must not rot).
std::vector<const AcceptedEntry*> ApplyAccepted(std::vector<Finding>& findings,
                                                const std::vector<AcceptedEntry>& entries);

// Whether the findings hold a warning that counts: checked and not accepted.
bool HasCountedWarning(const std::vector<Finding>& findings);

// Two captures' findings: those of NEW that OLD did not have, and those of
// OLD that NEW no longer has (the same rule, record and line text).
struct FindingChanges {
    std::vector<const Finding*> added, resolved;
};
FindingChanges CompareFindings(const std::vector<Finding>& oldFindings, const std::vector<Finding>& newFindings);

}  // namespace advice
