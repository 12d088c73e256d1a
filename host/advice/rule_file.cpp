// The rule file and the accepted-findings file read with toml++: the only
// translation unit that includes it (the header alone takes seconds).
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <cstring>
#include <initializer_list>
#include <set>

#include "host/advice/advice.h"
#include "host/advice/rule.h"

namespace advice {

namespace {

// A file refused: where, and why.
struct Refused {
    // Held by value, since the parsed tree is already destroyed when ReadFile's handler reads it.
    toml::source_position at;
    std::string reason;
};

// Never returns, so callers may use a pointer right after testing it, and Word can end in a call
// to it without a return value.
[[noreturn]] void Refuse(const toml::source_region& where, std::string reason)
{
    throw Refused{where.begin, std::move(reason)};
}

// One table checked against the keys it may hold.
class Fields {
public:
    // Building a Fields is itself the check: a key outside the allowed list is refused where it
    // stands, so a misspelled optional key is not silently ignored. Whether a key is present is
    // left to Need.
    Fields(const toml::table& table, const char* what, std::initializer_list<const char*> allowed)
        : table_(table), what_(what)
    {
        for (auto&& [key, node] : table) {
            (void)node;
            bool known = false;
            for (const char* name : allowed) known = known || key.str() == name;
            if (!known) Refuse(key.source(), "unknown key \"" + std::string(key.str()) + "\" in " + what_);
        }
    }

    const toml::node* Find(const char* name) const { return table_.get(name); }

    const toml::node& Need(const char* name) const
    {
        const toml::node* node = Find(name);
        // An absent key has no place of its own, so the error points at the table that lacks it.
        if (!node) Refuse(table_.source(), std::string(what_) + " has no \"" + name + "\"");
        return *node;
    }

    std::string String(const char* name) const { return StringOf(Need(name), name); }

    // value is left alone when the key is absent. A key that is present with another type is still
    // refused.
    bool OptionalString(const char* name, std::string& value) const
    {
        const toml::node* node = Find(name);
        if (node) value = StringOf(*node, name);
        return node != nullptr;
    }

    // Static because array items and the match table's "kind" are read without a Fields of their
    // own.
    static std::string StringOf(const toml::node& node, const char* name)
    {
        const auto* text = node.as_string();
        if (!text) Refuse(node.source(), std::string("\"") + name + "\" must be a string");
        return text->get();
    }

    std::vector<std::string> Strings(const char* name) const
    {
        const toml::node& node = Need(name);
        const toml::array* array = node.as_array();
        if (!array) Refuse(node.source(), std::string("\"") + name + "\" must be an array of strings");
        // An empty list is refused here for all callers. MatchFileMissing, for one, reads an empty
        // command list as the INI form of the rule.
        if (array->empty()) Refuse(node.source(), std::string("\"") + name + "\" is empty");
        std::vector<std::string> values;
        // An item of another type is refused at its own place in the array.
        for (const toml::node& item : *array) values.push_back(StringOf(item, name));
        return values;
    }

    bool Boolean(const char* name) const
    {
        const toml::node& node = Need(name);
        const auto* value = node.as_boolean();
        if (!value) Refuse(node.source(), std::string("\"") + name + "\" must be true or false");
        return value->get();
    }

    // The reference leads into the parsed tree and is good only while ReadFile's callback runs.
    const toml::table& Table(const char* name) const
    {
        const toml::node& node = Need(name);
        const toml::table* table = node.as_table();
        if (!table) Refuse(node.source(), std::string("\"") + name + "\" must be a table");
        return *table;
    }

    // One of the words, as its index.
    size_t Word(const char* name, std::initializer_list<const char*> words) const
    {
        const toml::node& node = Need(name);
        const std::string value = StringOf(node, name);
        size_t index = 0;
        std::string list;
        for (const char* word : words) {
            if (value == word) return index;
            // index counts the words passed and also tells whether a comma is due. For "nt" among
            // "9x", "nt" the first word is passed, index becomes 1, and 1 is returned at the
            // second. The list is used only in the error.
            list += (index++ ? ", " : "") + std::string(word);
        }
        Refuse(node.source(), "unknown " + std::string(name) + " \"" + value + "\" (one of: " + list + ")");
    }

    const toml::table& Itself() const { return table_; }

private:
    const toml::table& table_;
    // Not copied: both the table and this text must outlive the Fields.
    const char* what_;
};

// The top-level array of tables named name; none is an empty file.
std::vector<const toml::table*> TopTables(const toml::table& root, const char* name)
{
    // No other key may stand at the top of the file, so a wrongly named table is refused rather
    // than passed over.
    Fields top(root, "the file", {name});
    std::vector<const toml::table*> tables;
    const toml::node* node = top.Find(name);
    if (!node) return tables;
    const toml::array* array = node->as_array();
    if (!array || !array->is_array_of_tables()) Refuse(node->source(), std::string("\"") + name + "\" must be [[" + name + "]] tables");
    // The pointers lead into root, so the tables must be read before it goes.
    for (const toml::node& item : *array) tables.push_back(item.as_table());
    return tables;
}

// A text in both languages.
void ReadTexts(const Fields& rule, const char* name, std::string (&texts)[2])
{
    // A named local, since Fields keeps only the pointer that c_str() gives.
    const std::string what = std::string("\"") + name + "\"";
    Fields languages(rule.Table(name), what.c_str(), {"ja", "en"});
    // Both languages are required, and each is stored at its enum value, the index RuleTitle and
    // RuleAdvice use.
    texts[static_cast<int>(Language::kJapanese)] = languages.String("ja");
    texts[static_cast<int>(Language::kEnglish)] = languages.String("en");
}

FileSelector Selector(const std::string& text)
{
    FileSelector selector;
    // In UTF-8 a backslash byte is always the character.
    const size_t cut = text.rfind('\\');
    // "C:\WINDOWS\WIN.INI" becomes the folder "C:\WINDOWS" and the name "WIN.INI". Without a
    // backslash the whole text is the name. ReadRule has already refused texts that would leave
    // the name empty.
    selector.hasFolder = cut != std::string::npos;
    selector.folder = MakeWords(selector.hasFolder ? text.substr(0, cut) : std::string());
    selector.name = MakeWords(selector.hasFolder ? text.substr(cut + 1) : text);
    return selector;
}

std::vector<Words> WordList(const std::vector<std::string>& texts)
{
    std::vector<Words> words;
    for (const std::string& text : texts) words.push_back(MakeWords(text));
    return words;
}

// A hosts name pattern: a name, or "*." and a domain.
void CheckHostName(const toml::node& at, const std::string& name)
{
    // A star is allowed only in front: "*.example.com" leaves "example.com" and passes, while "*."
    // leaves nothing and "ads.*" still holds a star. Blanks and '#' are refused because a hosts
    // line is split or cut there, so no name read from one could hold them.
    const std::string rest = name.compare(0, 2, "*.") == 0 ? name.substr(2) : name;
    if (rest.empty() || rest.find_first_of("*? \t#") != std::string::npos) {
        Refuse(at.source(), "\"" + name + "\" is not a host name or a *.domain pattern");
    }
}

// In the order of MatchKind, because ReadMatch casts the index to it. A new kind must take the
// same place in both.
const char* const kKinds[] = {"ini_key",     "hosts_entry", "dos_command",           "file_missing",
                              "record_missing", "file_larger", "lmhosts_include_remote"};

void ReadMatch(const Fields& rule, Rule& out)
{
    // Read straight from the table at first: a Fields needs the allowed keys, and those are known
    // only once the kind is.
    const toml::table& table = rule.Table("match");
    // The kind first: what else the table may hold depends on it.
    const toml::node* kindNode = table.get("kind");
    if (!kindNode) Refuse(table.source(), "\"match\" has no \"kind\"");
    const std::string kind = Fields::StringOf(*kindNode, "kind");
    size_t index = 0;
    std::string list;
    for (const char* word : kKinds) {
        if (kind == word) break;
        list += (index++ ? ", " : "") + std::string(word);
    }
    // The loop leaves index at the word that fits; if none did, it has reached the array's length.
    if (index == sizeof kKinds / sizeof *kKinds) {
        Refuse(kindNode->source(), "unknown matcher kind \"" + kind + "\" (one of: " + list + ")");
    }
    out.kind = static_cast<MatchKind>(index);
    switch (out.kind) {
    case MatchKind::kIniKey: {
        Fields match(table, "an ini_key match", {"kind", "section", "key", "expect_not", "programs_after", "not_empty"});
        out.section = MakeWords(match.String("section"));
        out.key = MakeWords(match.String("key"));
        // Counts the tests the table gives. Each one overwrites valueTest, so with two of them the
        // last would win if the count were not checked below.
        int tests = 0;
        if (match.Find("expect_not")) {
            out.valueTest = ValueTest::kExpectNot;
            out.expected = WordList(match.Strings("expect_not"));
            ++tests;
        }
        std::string before;
        if (match.OptionalString("programs_after", before)) {
            out.valueTest = ValueTest::kProgramsAfter;
            out.programBefore = MakeWords(before);
            ++tests;
        }
        if (match.Find("not_empty")) {
            // false is refused because it would name no test at all, yet still count as one.
            if (!match.Boolean("not_empty")) Refuse(match.Need("not_empty").source(), "\"not_empty\" can only be true");
            out.valueTest = ValueTest::kNotEmpty;
            ++tests;
        }
        // Refuses none as well as several: expect_not together with not_empty makes 2.
        if (tests != 1) Refuse(table.source(), "an ini_key match needs one of \"expect_not\", \"programs_after\", \"not_empty\"");
        break;
    }
    case MatchKind::kHostsEntry: {
        Fields match(table, "a hosts_entry match", {"kind", "names", "address"});
        const std::vector<std::string> names = match.Strings("names");
        // The array is fetched again for the positions of its items, so a bad name is reported
        // where it stands. Strings has shown that it is an array, and names has its order and
        // length.
        const toml::array& array = *match.Need("names").as_array();
        for (size_t i = 0; i < names.size(); ++i) CheckHostName(*array.get(i), names[i]);
        out.names = WordList(names);
        // The words stand in the order of AddressTest, since their index is cast to it. Without
        // the key the rule fires at any address.
        if (match.Find("address")) out.address = static_cast<AddressTest>(match.Word("address", {"any", "not_loopback"}));
        break;
    }
    case MatchKind::kDosCommand: {
        Fields match(table, "a dos_command match", {"kind", "commands"});
        out.commands = WordList(match.Strings("commands"));
        break;
    }
    case MatchKind::kFileMissing: {
        Fields match(table, "a file_missing match", {"kind", "section", "key", "commands"});
        if (match.Find("commands")) {
            // Tested before the list is read, as the three keys are all allowed one by one and
            // only their combination is wrong.
            if (match.Find("section") || match.Find("key")) {
                Refuse(table.source(), "a file_missing match names \"commands\" or \"section\" and \"key\", not both");
            }
            out.commands = WordList(match.Strings("commands"));
        } else {
            // Without commands both section and key are required, and String refuses the table if
            // either is absent.
            out.section = MakeWords(match.String("section"));
            out.key = MakeWords(match.String("key"));
        }
        break;
    }
    case MatchKind::kRecordMissing:
        // A temporary built only for its check: this kind takes no further keys.
        Fields(table, "a record_missing match", {"kind"});
        break;
    case MatchKind::kFileLarger: {
        Fields match(table, "a file_larger match", {"kind", "bytes", "blocking_list"});
        const toml::node& bytes = match.Need("bytes");
        const auto* value = bytes.as_integer();
        // TOML integers are signed, so a negative one is refused before the cast makes it a huge
        // limit.
        if (!value || value->get() < 0) Refuse(bytes.source(), "\"bytes\" must be a whole number, 0 or more");
        out.bytes = static_cast<uint64_t>(value->get());
        if (match.Find("blocking_list")) {
            // Three outcomes: true asks for a blocking list, false for a file that is not one, and
            // no key leaves kEither, for which Match need not load the text.
            out.blocking = match.Boolean("blocking_list") ? BlockingTest::kOnlyBlockingList : BlockingTest::kNotBlockingList;
        }
        break;
    }
    case MatchKind::kLmhostsIncludeRemote:
        Fields(table, "an lmhosts_include_remote match", {"kind"});
        break;
    }
}

// ids is shared by the rules of one file. Each rule is allocated by itself, so its address stays
// the same when the vector grows or the set is moved, and findings can point at it.
std::unique_ptr<Rule> ReadRule(const toml::table& table, std::set<std::string>& ids)
{
    Fields rule(table, "a rule", {"id", "severity", "files", "family", "match", "title", "advice"});
    auto out = std::make_unique<Rule>();
    out->id = rule.String("id");
    const toml::node& idNode = rule.Need("id");
    if (out->id.empty() || out->id.find_first_of(" \t\r\n\\\"") != std::string::npos) {
        Refuse(idNode.source(), "a rule's id must be a word without blanks");
    }
    // insert reports false for an id already there, so the second rule is refused, at its own id.
    if (!ids.insert(out->id).second) Refuse(idNode.source(), "a second rule with the id \"" + out->id + "\"");
    // In the order of the words on the next line, which need not be that of the enum. The two
    // lists must be changed together.
    static const Severity severities[] = {Severity::kWarning, Severity::kNotice, Severity::kInfo};
    out->severity = severities[rule.Word("severity", {"warning", "notice", "info"})];
    for (const std::string& file : rule.Strings("files")) {
        // A text that ends in a backslash, such as "C:\WINDOWS\", would give Selector a folder and
        // no name.
        if (file.empty() || file.back() == '\\') Refuse(rule.Need("files").source(), "\"files\" holds an empty name");
        out->files.push_back(Selector(file));
    }
    if (rule.Find("family")) {
        // Without the key hasFamily stays false, and the rule applies to both families.
        out->hasFamily = true;
        out->family = rule.Word("family", {"9x", "nt"}) == 0 ? WindowsFamily::kWin9x : WindowsFamily::kNT;
    }
    ReadMatch(rule, *out);
    ReadTexts(rule, "title", out->title);
    ReadTexts(rule, "advice", out->advice);
    return out;
}

// rule, record, by and why are required; text is optional, and hasText tells whether it was given.
AcceptedEntry ReadEntry(const toml::table& table)
{
    Fields entry(table, "an accepted finding", {"rule", "record", "text", "by", "why"});
    AcceptedEntry out;
    out.rule = entry.String("rule");
    const std::string record = entry.String("record");
    std::string ansi;
    // The whole name is converted first, and the result serves only as a test. Its two parts then
    // convert as well, which is why the calls below ignore what they return.
    if (!Utf8ToAnsi(record, ansi)) Refuse(entry.Need("record").source(), "the record's name has a character this code page lacks");
    const size_t cut = record.rfind('\\');
    // Both parts must be there: "WIN.INI", "\WIN.INI" and "C:\WINDOWS\" are all refused.
    if (cut == std::string::npos || cut == 0 || cut + 1 == record.size()) {
        Refuse(entry.Need("record").source(), "\"record\" must be FOLDER\\NAME");
    }
    // The cut is made in the UTF-8 text, where a backslash byte is always a backslash. In a
    // double-byte code page it may be a trail byte.
    Utf8ToAnsi(record.substr(0, cut), out.folder);
    Utf8ToAnsi(record.substr(cut + 1), out.name);
    std::string text;
    if (entry.OptionalString("text", text)) {
        out.hasText = true;
        // A code-page line holds it in the code page; a Unicode one as UTF-8.
        out.textUtf8 = text;
        // A text the code page cannot hold is not refused, unlike the record's name. The flag
        // records it, and textUtf8 still has the words.
        out.hasAnsiText = Utf8ToAnsi(text, out.text);
    }
    out.by = entry.String("by");
    out.why = entry.String("why");
    out.fileLine = table.source().begin.line;
    return out;
}

// Turns both ways a file can fail, bad TOML and a refused rule or entry, into one FileError and
// false. The tree lives only inside the try block, so read must copy what it keeps. Other
// exceptions pass through to the caller.
template <typename Read>
bool ReadFile(std::string_view text, const std::string& fileName, FileError& error, Read read)
{
    try {
        const toml::table root = toml::parse(text, fileName);
        read(root);
        return true;
    } catch (const toml::parse_error& failure) {
        error = {fileName, failure.source().begin.line, failure.source().begin.column, std::string(failure.description())};
    } catch (const Refused& refused) {
        error = {fileName, refused.at.line, refused.at.column, refused.reason};
    }
    return false;
}

}  // namespace

// Fills a RuleSet in one step, after the whole file has been read without error.
struct RuleSetBuilder {
    static void Set(RuleSet& set, const std::string& origin, std::vector<std::unique_ptr<Rule>> rules)
    {
        set.origin_ = origin;
        set.rules_ = std::move(rules);
    }
};

// These are defined here because Rule is complete in this file: destroying a unique_ptr to it
// needs the full type, which advice.h does not have. A move hands over the pointers, so a Rule
// keeps its address and findings that point at it stay good.
RuleSet::RuleSet() = default;
RuleSet::~RuleSet() = default;
RuleSet::RuleSet(RuleSet&&) noexcept = default;
RuleSet& RuleSet::operator=(RuleSet&&) noexcept = default;
size_t RuleSet::Count() const { return rules_.size(); }
// at() throws std::out_of_range for an index past the end.
const Rule& RuleSet::At(size_t index) const { return *rules_.at(index); }

const std::string& RuleId(const Rule& rule) { return rule.id; }
Severity RuleSeverity(const Rule& rule) { return rule.severity; }
// The enum's value is the index, the same one ReadTexts stored the text under.
const std::string& RuleTitle(const Rule& rule, Language language) { return rule.title[static_cast<int>(language)]; }
const std::string& RuleAdvice(const Rule& rule, Language language) { return rule.advice[static_cast<int>(language)]; }

const char* SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::kWarning: return "warning";
    case Severity::kNotice: return "notice";
    // Leaves the switch for the return below, so a value outside the enum also reads "info".
    case Severity::kInfo: break;
    }
    return "info";
}

// Compares against SeverityName, so the two cannot drift apart. Letter case counts, and severity
// is untouched when no name fits.
bool ParseSeverity(std::string_view name, Severity& severity)
{
    for (const Severity each : {Severity::kInfo, Severity::kNotice, Severity::kWarning}) {
        if (name == SeverityName(each)) {
            severity = each;
            return true;
        }
    }
    return false;
}

// Takes exactly the two keys a rule's texts use. On false, language keeps its value.
bool ParseLanguage(std::string_view name, Language& language)
{
    if (name != "ja" && name != "en") return false;
    language = name == "ja" ? Language::kJapanese : Language::kEnglish;
    return true;
}

std::string FileError::Message() const
{
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason;
}

bool ReadRuleSet(std::string_view text, const std::string& fileName, RuleSet& rules, FileError& error)
{
    // Rules gather here first. One bad rule refuses the whole file, and the caller's set then
    // keeps what it held before.
    std::vector<std::unique_ptr<Rule>> read;
    const bool good = ReadFile(text, fileName, error, [&](const toml::table& root) {
        // New for each call, so ids must be unique within one file only.
        std::set<std::string> ids;
        for (const toml::table* table : TopTables(root, "rule")) read.push_back(ReadRule(*table, ids));
    });
    if (good) RuleSetBuilder::Set(rules, fileName, std::move(read));
    return good;
}

// Like ReadRuleSet, all or nothing: entries is replaced, not added to, when the file is good, and
// left alone when it is not. A file with no accept tables is good and empties it.
bool ReadAcceptedFindings(std::string_view text, const std::string& fileName, std::vector<AcceptedEntry>& entries,
                          FileError& error)
{
    std::vector<AcceptedEntry> read;
    const bool good = ReadFile(text, fileName, error, [&](const toml::table& root) {
        for (const toml::table* table : TopTables(root, "accept")) read.push_back(ReadEntry(*table));
    });
    if (good) entries = std::move(read);
    return good;
}

}  // namespace advice
