// The matchers: each a pure function over a record's lines (as the report
// numbers them), answering the lines a rule fires on.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/advice/rule.h"

namespace advice {

struct RecordText {
    std::vector<std::string_view> lines;
    Encoding encoding = Encoding::kAnsi;
};

struct Hit {
    uint32_t line;
    bool checked;
};

// ini_key: each line of the rule's key in its section whose value the
// rule's test finds wrong (a key given twice: each line).
void MatchIniKey(const Rule& rule, const RecordText& text, std::vector<Hit>& hits);
// hosts_entry: each entry naming one of the rule's names, at an address
// the rule asks for.
void MatchHostsEntry(const Rule& rule, const RecordText& text, std::vector<Hit>& hits);
// dos_command: each line of one of the rule's commands.
void MatchDosCommand(const Rule& rule, const RecordText& text, std::vector<Hit>& hits);
// file_missing: each value (of the INI key or the DOS command) naming a
// file the probe does not find; without a probe every such value, not
// checked.
void MatchFileMissing(const Rule& rule, const RecordText& text, const FileProbe* probe, std::vector<Hit>& hits);
// lmhosts_include_remote: each #INCLUDE of a path on another machine.
void MatchLmhostsIncludeRemote(const RecordText& text, std::vector<Hit>& hits);

// Whether a hosts file is a blocking list: it has entries, and every one
// but those for the machine's own name points at 0.0.0.0 or loopback.
bool IsBlockingList(const RecordText& text);
// 127.0.0.0/8 and ::1; blocking adds 0.0.0.0 and ::.
bool IsLoopbackAddress(std::string_view address);
bool IsBlockingAddress(std::string_view address);
// A name against a pattern: the name, or "*.domain" for any name under it.
bool HostNameMatches(std::string_view name, std::string_view pattern, Encoding encoding);

// The value an INI line gives its key, when the line is "key=value" for
// that key (skipped: blank lines, comments).
struct IniLine {
    enum What { kOther, kSection, kEntry } what = kOther;
    std::string_view name;   // the section's, or the key's
    std::string_view value;  // an entry's, trimmed
};
IniLine ReadIniLine(std::string_view line, Encoding encoding);
// A DOS start-up file's line: its command and what follows (skipped:
// blank lines, REM and ';' comments, a line of a menu block's name).
struct DosLine {
    bool command = false;
    std::string_view name, value;
};
DosLine ReadDosLine(std::string_view line, Encoding encoding);
// The programs of a value: blank-separated words, a quoted one whole.
std::vector<std::string_view> ValueWords(std::string_view value, Encoding encoding);

}  // namespace advice
