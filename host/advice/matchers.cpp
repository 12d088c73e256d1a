/*
 * Decides line by line where a rule fires. Small readers split a line into its INI, DOS or hosts
 * parts, the ForEach helpers pick the lines that bear the rule's key or command, and the Match
 * functions test what is left and append hits in line order. Lines are walked by character in the
 * text's encoding, so that a trail byte is not taken for a delimiter. The parts are views into the
 * caller's text and live no longer than it does.
 */
#include "host/advice/matchers.h"

#include <cstring>

namespace advice {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// In gives null when the code page has no form of the word, and then nothing matches.
bool SameWord(std::string_view text, const Words& words, Encoding encoding)
{
    const std::string* word = words.In(encoding);
    return word && EqualNoCase(text, *word, encoding);
}

// A program named by a value's word: the word itself, or a path to it
// when the expected name has no folder.
bool SameProgram(std::string_view word, const Words& expected, Encoding encoding)
{
    if (SameWord(word, expected, encoding)) return true;
    const std::string* name = expected.In(encoding);
    // Expected "explorer.exe" also accepts "C:\WINDOWS\explorer.exe", by its file name. An
    // expected word with a backslash must match whole.
    return name && name->find('\\') == std::string::npos && EqualNoCase(FileNameOf(word, encoding), *name, encoding);
}

// True means the rule fires. The program tests look at the value's first word, so arguments after
// an expected program do not make it wrong.
bool ValueIsWrong(const Rule& rule, std::string_view value, Encoding encoding)
{
    switch (rule.valueTest) {
    case ValueTest::kNotEmpty:
        return !value.empty();
    case ValueTest::kExpectNot: {
        const std::vector<std::string_view> words = ValueWords(value, encoding);
        // A key set to nothing names none of the expected programs, so it fires. The return also
        // guards front() below.
        if (words.empty()) return true;
        for (const Words& expected : rule.expected) {
            if (SameProgram(words.front(), expected, encoding)) return false;
        }
        return true;
    }
    case ValueTest::kProgramsAfter: {
        const std::vector<std::string_view> words = ValueWords(value, encoding);
        // Fires when something follows the program: "explorer.exe other.exe" does, "explorer.exe"
        // alone does not.
        return words.size() > 1 && SameProgram(words.front(), rule.programBefore, encoding);
    }
    }
    return false;
}

// Each line of the rule's key in its section, with its value.
template <typename Each>
void ForEachKeyLine(const Rule& rule, const RecordText& text, Each each)
{
    // Entries above the first header belong to no section and are passed over.
    bool inSection = false;
    for (uint32_t i = 0; i < text.lines.size(); ++i) {
        const IniLine line = ReadIniLine(text.lines[i], text.encoding);
        if (line.what == IniLine::kSection) {
            // Set anew at each header, so a section that appears twice is read both times, and any
            // other header ends it.
            inSection = SameWord(line.name, rule.section, text.encoding);
        } else if (line.what == IniLine::kEntry && inSection && SameWord(line.name, rule.key, text.encoding)) {
            each(i, line.value);
        }
    }
}

template <typename Each>
void ForEachCommandLine(const Rule& rule, const RecordText& text, Each each)
{
    for (uint32_t i = 0; i < text.lines.size(); ++i) {
        const DosLine line = ReadDosLine(text.lines[i], text.encoding);
        if (!line.command) continue;
        for (const Words& command : rule.commands) {
            if (SameWord(line.name, command, text.encoding)) {
                each(i, line.value);
                // One call for each line, even if the rule lists the same command twice.
                break;
            }
        }
    }
}

// A hosts line's address and names, its comment cut off.
std::vector<std::string_view> HostsWords(std::string_view line, Encoding encoding)
{
    const size_t comment = FindChar(line, '#', encoding);
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Blank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !Blank(line[i])) i += CharLength(line, i, encoding);
        // Blanks at the end of the line leave start at the end, and no empty word is added for
        // them.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool IsFullPath(std::string_view path)
{
    return (path.size() >= 2 && path[1] == ':') || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

// The path must not be empty, as its first character is read. MatchFileMissing turns empty words
// away before it calls.
bool FileFound(const FileProbe& probe, std::string_view path)
{
    const std::string named(path);
    if (IsFullPath(path)) return probe.Exists(named);
    const std::string windows = probe.WindowsFolder();
    // A path from the root is on the Windows folder's drive.
    if (path[0] == '\\') return windows.size() >= 2 && probe.Exists(windows.substr(0, 2) + named);
    // Any other path is tried under the Windows folder and then under the system folder. One hit
    // is enough.
    return probe.Exists(windows + "\\" + named) || probe.Exists(probe.SystemFolder() + "\\" + named);
}

}  // namespace

std::vector<std::string_view> ValueWords(std::string_view value, Encoding encoding)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && Blank(value[i])) ++i;
        // Trailing blanks end the walk here, before value[i] is read past the end.
        if (i == value.size()) break;
        if (value[i] == '"') {
            const size_t close = FindChar(value, '"', encoding, i + 1);
            // A quote that is never closed runs to the end of the value. An empty pair gives an
            // empty word, which callers have to expect. The value "C:\A B\c.exe" /x, quoted as
            // shown, gives the path without its quotes and then /x.
            const size_t end = close == std::string_view::npos ? value.size() : close;
            words.push_back(value.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? end : end + 1;
            continue;
        }
        const size_t start = i;
        while (i < value.size() && !Blank(value[i])) i += CharLength(value, i, encoding);
        words.push_back(value.substr(start, i - start));
    }
    return words;
}

// Blank lines, comments and lines without '=' come back as kOther, the default.
IniLine ReadIniLine(std::string_view text, Encoding encoding)
{
    IniLine line;
    text = TrimBlanks(text);
    if (text.empty() || text[0] == ';') return line;
    if (text[0] == '[') {
        const size_t close = FindChar(text, ']', encoding, 1);
        line.what = IniLine::kSection;
        // In "[boot]" the bracket closes at 5, so 4 characters are taken from 1: "boot". Without a
        // closing bracket the rest of the line is the name.
        line.name = TrimBlanks(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return line;
    }
    // The first '=' divides the line, so "a=b=c" is the key "a" with the value "b=c".
    const size_t equals = FindChar(text, '=', encoding);
    if (equals == std::string_view::npos) return line;
    line.what = IniLine::kEntry;
    line.name = TrimBlanks(text.substr(0, equals));
    line.value = TrimBlanks(text.substr(equals + 1));
    return line;
}

DosLine ReadDosLine(std::string_view text, Encoding encoding)
{
    DosLine line;
    text = TrimBlanks(text);
    // A batch line may start with '@' to keep it from being echoed. The command follows it.
    if (!text.empty() && text[0] == '@') text = TrimBlanks(text.substr(1));
    // ':' starts a batch label and '[' a menu block's header; neither runs anything.
    if (text.empty() || text[0] == ';' || text[0] == '[' || text[0] == ':') return line;
    size_t end = 0;
    // In "DEVICE?=C:\X.SYS /A" the name ends at '?'. The steps below then take off '?' and '=',
    // which leaves "C:\X.SYS /A" as the value.
    while (end < text.size() && !Blank(text[end]) && text[end] != '=' && text[end] != '?')
        end += CharLength(text, end, encoding);
    const std::string_view name = text.substr(0, end);
    if (name.empty() || EqualNoCase(name, "rem", encoding)) return line;
    std::string_view rest = text.substr(end);
    // DEVICE?= asks before it runs the line.
    if (!rest.empty() && rest[0] == '?') rest.remove_prefix(1);
    rest = TrimBlanks(rest);
    // Blanks are trimmed on both sides of '=', so "DEVICE = X.SYS" and "DEVICE=X.SYS" read alike.
    if (!rest.empty() && rest[0] == '=') rest = TrimBlanks(rest.substr(1));
    line.command = true;
    line.name = name;
    line.value = rest;
    return line;
}

bool IsLoopbackAddress(std::string_view address)
{
    if (address == "::1" || address == "0:0:0:0:0:0:0:1") return true;
    if (address.compare(0, 4, "127.") != 0) return false;
    // Dotted decimal only: "127.example" is a name, not an address.
    int dots = 0;
    for (const char c : address) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots == 3;
}

bool IsBlockingAddress(std::string_view address)
{
    return IsLoopbackAddress(address) || address == "0.0.0.0" || address == "::" || address == "0";
}

// The pattern must already be in the encoding of the name; callers take it from Words::In.
bool HostNameMatches(std::string_view name, std::string_view pattern, Encoding encoding)
{
    // A name may end with the root's dot.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (pattern.compare(0, 2, "*.") == 0) {
        // The dot stays in the compared part: "*.example.com" matches "ads.example.com" but
        // neither "example.com" nor "badexample.com". The size test asks for at least one
        // character before that dot.
        const std::string_view domain = pattern.substr(1);  // ".domain"
        return name.size() > domain.size() && EndsWithNoCase(name, domain, encoding);
    }
    return EqualNoCase(name, pattern, encoding);
}

void MatchIniKey(const Rule& rule, const RecordText& text, std::vector<Hit>& hits)
{
    ForEachKeyLine(rule, text, [&](uint32_t line, std::string_view value) {
        // The line itself holds all the evidence, so the hit counts as checked.
        if (ValueIsWrong(rule, value, text.encoding)) hits.push_back({line, true});
    });
}

void MatchHostsEntry(const Rule& rule, const RecordText& text, std::vector<Hit>& hits)
{
    for (uint32_t i = 0; i < text.lines.size(); ++i) {
        const std::vector<std::string_view> words = HostsWords(text.lines[i], text.encoding);
        // An address with no name after it is no entry.
        if (words.size() < 2) continue;
        if (rule.address == AddressTest::kNotLoopback && IsLoopbackAddress(words[0])) continue;
        bool named = false;
        // The search stops at the first name that fits, so a line with several listed names is one
        // hit.
        for (size_t w = 1; w < words.size() && !named; ++w) {
            for (const Words& pattern : rule.names) {
                const std::string* form = pattern.In(text.encoding);
                if (form && HostNameMatches(words[w], *form, text.encoding)) {
                    named = true;
                    break;
                }
            }
        }
        if (named) hits.push_back({i, true});
    }
}

void MatchDosCommand(const Rule& rule, const RecordText& text, std::vector<Hit>& hits)
{
    ForEachCommandLine(rule, text, [&](uint32_t line, std::string_view) { hits.push_back({line, true}); });
}

void MatchFileMissing(const Rule& rule, const RecordText& text, const FileProbe* probe, std::vector<Hit>& hits)
{
    auto test = [&](uint32_t line, std::string_view value) {
        const std::vector<std::string_view> words = ValueWords(value, text.encoding);
        // "*name" is a driver built into the system, no file.
        if (words.empty() || words.front().empty() || words.front()[0] == '*') return;
        // Without a probe nothing can be looked up, so the line is reported as unchecked and
        // HasCountedWarning leaves it out.
        if (!probe) {
            hits.push_back({line, false});
            return;
        }
        std::string path(words.front());
        // The probe asks for files by code-page names. Text already in the code page is used as it
        // stands; only UTF-8 is converted.
        if (text.encoding == Encoding::kUtf8 && !Utf8ToAnsi(words.front(), path)) {
            hits.push_back({line, false});  // no name this machine's code page can ask for
            return;
        }
        if (!FileFound(*probe, path)) hits.push_back({line, true});
    };
    // ReadMatch accepts either commands or a section and key, never both, so an empty list means
    // the INI form.
    if (rule.commands.empty()) {
        ForEachKeyLine(rule, text, test);
    } else {
        ForEachCommandLine(rule, text, test);
    }
}

// HostsWords cannot serve here: it would cut the line at the '#' that starts the directive.
void MatchLmhostsIncludeRemote(const RecordText& text, std::vector<Hit>& hits)
{
    static constexpr std::string_view kInclude = "#include";
    for (uint32_t i = 0; i < text.lines.size(); ++i) {
        const std::string_view line = TrimBlanks(text.lines[i]);
        // The size test comes first so that the character after "#include" exists. That character
        // must be a blank, which keeps "#included" out.
        if (line.size() <= kInclude.size() || !StartsWithNoCase(line, kInclude, text.encoding) ||
            !Blank(line[kInclude.size()])) {
            continue;
        }
        const std::vector<std::string_view> words = ValueWords(line.substr(kInclude.size()), text.encoding);
        // Two backslashes and something after them name another machine; a path on a local drive
        // does not fire.
        if (!words.empty() && words.front().size() > 2 && words.front().compare(0, 2, "\\\\") == 0) hits.push_back({i, true});
    }
}

bool IsBlockingList(const RecordText& text)
{
    size_t entries = 0;
    for (const std::string_view line : text.lines) {
        const std::vector<std::string_view> words = HostsWords(line, text.encoding);
        if (words.size() < 2) continue;
        bool ownName = true;
        for (size_t w = 1; w < words.size(); ++w) ownName = ownName && HostNameMatches(words[w], "localhost", text.encoding);
        if (ownName) continue;
        // One entry that leads to a real address settles the answer for the whole file.
        if (!IsBlockingAddress(words[0])) return false;
        ++entries;
    }
    return entries > 0;
}

}  // namespace advice
