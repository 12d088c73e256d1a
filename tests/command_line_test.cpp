// The host's command line read in process, as tables: the parser, the
// nearest-word suggestions, the help texts of every row, and the pure rules
// the commands decide by (colour, the form of a registered path).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "cfgfile/cfg_file_compare.h"
#include "cfgfile/cfg_file_list.h"
#include "host/output/capture_view.h"
#include "host/commands/command.h"
#include "host/commands/command_arguments.h"
#include "host/output/diff_colour.h"
#include "host/output/diff_view.h"
#include "host/output/html_diff.h"
#include "host/output/json_writer.h"
#include "host/commands/registration_paths.h"
#include "host/output/time_text.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_support.h"

namespace {

// An empty part is found at position 0 of any text, so this cannot check that a message is empty.
// The tables test the first character of the expected error and compare with "" instead.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ASCII arguments, as the host reads them from its command line.
CommandLine Parse(const std::vector<std::string>& argv)
{
    std::vector<CommandArgument> arguments;
    // Each char is widened on its own, with no code-page conversion. A byte above 0x7F would not
    // become the character it stands for, so the tables keep to ASCII.
    for (const std::string& arg : argv) arguments.push_back(ReadArgument(std::wstring(arg.begin(), arg.end()), CP_ACP));
    return ParseCommandLine(arguments);
}

TEST(CommandLineTest, LinesAsTheParserReadsThem)
{
    // A fault elsewhere on the line leaves a known command set: "--jsno capture" still names
    // capture beside its error. A word that is no command leaves it null, and so does a line
    // without one.
    const struct {
        std::vector<std::string> argv;
        const char* command;  // null: none
        const char* error;    // a fragment of the usage error; "" for none
        const char* option;   // an option whose value is checked, or null
        const char* value;
    } rows[] = {
        {{"capture", "--width=20"}, "capture", "", "--width", "20"},
        {{"capture", "--width", "20"}, "capture", "", "--width", "20"},
        // The value is what follows the first "=".
        {{"restore", "x", "--to=C:\\a=b.ini"}, "restore", "", "--to", "C:\\a=b.ini"},
        {{"capture", "--width=", "--json"}, "capture", "", "--width", ""},
        {{"capture", "--width=10", "--width", "20"}, "capture", "--width given twice", nullptr, nullptr},
        {{"hexdump", "x", "--lf=1"}, "hexdump", "--lf takes no value", nullptr, nullptr},
        {{"capture", "--json=yes"}, "capture", "--json takes no value", nullptr, nullptr},
        // --color alone is --color=always; its value comes only after "=".
        {{"diff", "a", "b", "--color"}, "diff", "", "--color", "always"},
        {{"diff", "a", "b", "--color=never"}, "diff", "", "--color", "never"},
        {{"diff", "a", "b", "--color", "never"}, "diff", "unexpected argument never", nullptr, nullptr},
        {{"diff", "a", "b", "--context=0"}, "diff", "", "--context", "0"},
        // After -- an argument with "=" is an argument.
        {{"expand", "--", "--width=3"}, "expand", "", nullptr, nullptr},
        {{"show", "-"}, "show", "", nullptr, nullptr},
        {{"registrations"}, "registrations", "", nullptr, nullptr},
        {{"version"}, "version", "", nullptr, nullptr},
        {{"captur"}, nullptr, "unknown command captur; did you mean capture? (see --help)", nullptr, nullptr},
        {{"nosuch"}, nullptr, "unknown command nosuch (see --help)", nullptr, nullptr},
        {{"capture", "--widht", "5"}, "capture", "unknown option --widht; did you mean --width? (usage: capture ",
         nullptr, nullptr},
        {{"--jsno", "capture"}, "capture", "unknown option --jsno; did you mean --json? (see --help)", nullptr, nullptr},
        {{"diff", "a", "b", "--colour=always"}, "diff", "did you mean --color?", nullptr, nullptr},
        {{"--json"}, nullptr, "no command given", nullptr, nullptr},
    };
    for (const auto& row : rows) {
        const CommandLine line = Parse(row.argv);
        // The label is built from the first two arguments at most, so all the diff rows read "diff
        // a". argv[0] is read without a check: a row needs at least one argument.
        const std::string where = row.argv[0] + (row.argv.size() > 1 ? " " + row.argv[1] : std::string());
        if (row.command) {
            // ASSERT, not EXPECT, because the next lines go through the pointer. A failure here
            // ends the whole test, and the rows after it are not tried.
            ASSERT_NE(line.command, nullptr) << where;
            EXPECT_STREQ(line.command->name, row.command) << where;
            // Addresses are compared, so an equal copy of the command's row would not do: the
            // arguments must refer to the very object that line.command points to.
            EXPECT_EQ(&line.args.Row(), line.command) << where << ": the arguments name their row";
        } else {
            EXPECT_EQ(line.command, nullptr) << where;
        }
        // An expected error is matched as a fragment, so the usage text around it may change
        // freely. A row with "" demands that the error be exactly empty.
        if (*row.error) EXPECT_TRUE(Contains(line.error, row.error)) << where << ": " << line.error;
        else EXPECT_EQ(line.error, "") << where;
        if (row.option) {
            // A null pointer means the option was not given, which differs from given with
            // nothing: "--width=" must yield a pointer to an empty string. The ASSERT also guards
            // the dereference below.
            ASSERT_NE(line.args.Value(row.option), nullptr) << where;
            EXPECT_EQ(*line.args.Value(row.option), row.value) << where;
        }
        EXPECT_FALSE(line.help) << where;
    }
    // The table sees just the command and the missing error for this line, so its argument is
    // checked here. The count of 1 shows that neither the command's name nor the "--" itself is
    // kept as an argument.
    const CommandLine dashDash = Parse({"expand", "--", "--width=3"});
    ASSERT_EQ(dashDash.args.Count(), 1u);
    EXPECT_EQ(dashDash.args[0], "--width=3");
}

TEST(CommandLineTest, HelpAndVersionRequests)
{
    // A refused line can still carry a request: "--version" given twice keeps version true beside
    // its error. Help for an unknown command, however, leaves help false, whichever of the two
    // words comes first.
    const struct {
        std::vector<std::string> argv;
        bool help, version;
        const char* command;  // null: none
        const char* error;
    } rows[] = {
        {{"-h"}, true, false, nullptr, ""},
        {{"--help"}, true, false, nullptr, ""},
        {{"capture", "-h"}, true, false, "capture", ""},
        // Help wins over the other faults of a known command's line.
        {{"capture", "--bogus", "--help"}, true, false, "capture", ""},
        // Help of a command that does not exist is a usage error.
        {{"nosuch", "--help"}, false, false, nullptr, "unknown command nosuch"},
        {{"--help", "captur"}, false, false, nullptr, "did you mean capture?"},
        {{"--version"}, false, true, nullptr, ""},
        {{"capture", "--version"}, false, true, "capture", ""},
        {{"--version", "--version"}, false, true, nullptr, "--version given twice"},
    };
    for (const auto& row : rows) {
        const CommandLine line = Parse(row.argv);
        const std::string where = row.argv[0] + (row.argv.size() > 1 ? " " + row.argv[1] : std::string());
        // Both flags are compared on all rows, so a help line that also set version, or the
        // reverse, fails too.
        EXPECT_EQ(line.help, row.help) << where;
        EXPECT_EQ(line.version, row.version) << where;
        if (row.command) {
            ASSERT_NE(line.command, nullptr) << where;
            EXPECT_STREQ(line.command->name, row.command) << where;
        } else {
            EXPECT_EQ(line.command, nullptr) << where;
        }
        if (*row.error) EXPECT_TRUE(Contains(line.error, row.error)) << where << ": " << line.error;
        else EXPECT_EQ(line.error, "") << where;
    }
}

TEST(CommandLineTest, NearestWordOfATypingSlip)
{
    // The order matters: "reg" begins both "register" and "registrations", and the row for it
    // expects the one listed first. Swapping the two would change the answer.
    const std::vector<const char*> commands = {"capture", "show", "restore", "diff", "register", "registrations"};
    const std::vector<const char*> options = {"--json", "--utf8", "--log", "--help", "--width", "--archive", "--lf"};
    // The candidates are held by reference, so the two vectors above must outlive the table.
    // Letter case does not count as a slip: "CAPTURE" has no suggestion, while "Capture2" is one
    // letter too many and finds "capture".
    const struct {
        const char* word;
        const std::vector<const char*>& candidates;
        const char* nearest;  // null: none is near enough
    } rows[] = {
        {"captur", commands, "capture"},    // a letter left out
        {"capturee", commands, "capture"},  // one too many
        {"cpature", commands, "capture"},   // two swapped
        {"CAPTURE", commands, nullptr},     // the same word: no slip to mend
        {"Capture2", commands, "capture"},
        {"shwo", commands, "show"},
        {"sho", commands, "show"},
        {"dif", commands, "diff"},
        {"regsiter", commands, "register"},
        {"registration", commands, "registrations"},
        {"reg", commands, "register"},  // the beginning of a word: the first of the table
        {"xyz", commands, nullptr},
        {"s", commands, nullptr},
        {"", commands, nullptr},
        {"--jsno", options, "--json"},
        {"--widht", options, "--width"},
        {"--archiv", options, "--archive"},
        {"--lg", options, "--log"},
        {"--bogus", options, nullptr},
        {"--l", options, "--lf"},
        {"-", options, nullptr},
    };
    for (const auto& row : rows) {
        const char* nearest = NearestWord(row.word, row.candidates);
        if (row.nearest) EXPECT_STREQ(nearest, row.nearest) << row.word;
        else EXPECT_EQ(nearest, nullptr) << row.word << " -> " << nearest;
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    // Lines are split at "\n" alone. A final newline adds no empty line, while an empty line
    // inside stays: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void ExpectAtMost80Columns(const std::string& text, const std::string& where)
{
    // The size counts bytes, which equals columns as long as the help text is plain ASCII.
    for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), 80u) << where << ": " << line;
}

TEST(CommandLineTest, EveryHelpFitsEightyColumnsAndExplainsEveryOption)
{
    const std::string help = HelpText();
    ExpectAtMost80Columns(help, "--help");
    for (const Command& command : Commands()) {
        const std::string name = command.name;
        // One character past the name is taken where the usage has one. With a blank there, an
        // entry for "registrations" cannot pass for "register", which is merely its beginning.
        EXPECT_TRUE(Contains(help, "  " + UsageOf(command).substr(0, name.size() + 1))) << name;
        const std::string text = CommandHelpText(command);
        ExpectAtMost80Columns(text, name);
        // rfind with a start of 0 can match nowhere but at position 0, so this tests how the text
        // begins without searching the rest of it.
        EXPECT_EQ(text.rfind("usage: MERIDAN.EXE " + name, 0), 0u) << text;
        // The example runs the command itself.
        EXPECT_TRUE(Contains(text, "example:\n  MERIDAN.EXE " + name)) << text;
        // Positionals, valued options and flags are different types, so their names and helps are
        // gathered into one list and pass the same checks. The help stays a raw pointer because
        // null is one of the things tested for.
        std::vector<std::pair<std::string, const char*>> entries;
        for (const Positional& positional : command.positionals) entries.emplace_back(positional.name, positional.help);
        for (const ValuedOption& option : command.options) entries.emplace_back(option.name, option.help);
        for (const Flag& flag : command.flags) entries.emplace_back(flag.name, flag.help);
        for (const auto& entry : entries) {
            // This has to stop the test: std::strlen in the next check must not be given a null
            // pointer.
            ASSERT_NE(entry.second, nullptr) << name << " " << entry.first;
            EXPECT_GT(std::strlen(entry.second), 10u) << name << " " << entry.first;
            // The newline and two blanks before the name demand an entry of its own. A mention of
            // the option inside another sentence or in the usage line does not count.
            EXPECT_TRUE(Contains(text, "\n  " + entry.first)) << name << " does not explain " << entry.first;
        }
    }
    // What --width's N counts, and its range.
    const std::string capture = CommandHelpText(Commands().front());
    EXPECT_TRUE(Contains(capture, "N - 5 bytes")) << capture;
    EXPECT_TRUE(Contains(capture, "from 14")) << capture;
}

TEST(CommandLineTest, ReportWidthsFromTheSmallestThatHoldsANumberedCharacter)
{
    const struct {
        const char* text;
        bool accepted;
    } rows[] = {
        {"14", true}, {"84", true}, {"100000", true}, {"13", false}, {"1", false},
        {"0", false}, {"-5", false}, {"100001", false}, {"wide", false}, {"", false}, {"20x", false},
    };
    for (const auto& row : rows) {
        int width = -1;
        std::string error;
        EXPECT_EQ(ParseWidth(row.text, width, error), row.accepted) << row.text;
        if (!row.accepted) {
            // The whole message is compared, with the refused text repeated as given. For "13" it
            // ends in "not 13", and for the empty text it ends in "not " with the blank kept.
            EXPECT_EQ(error, std::string("--width takes a number from 14 to 100000, not ") + row.text);
        }
    }
}

// A number option takes digits alone, read without saturating.
TEST(CommandLineTest, NumbersAreDigitsAloneAndNeverSaturate)
{
    const struct {
        const char* text;
        bool accepted;
        int value;
    } rows[] = {
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"99999999999", false, 0},   // strtol read it as 2147483647
        {"+5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"-0", false, 0},
        {"0x10", false, 0},
        {"", false, 0},
    };
    for (const auto& row : rows) {
        // -1 lies outside the range asked for below, from 0 to 0x7FFFFFFF, so a value still at -1
        // proves that nothing was stored.
        int value = -1;
        std::string error;
        // The upper bound 0x7FFFFFFF is 2147483647, the largest int. The table therefore holds the
        // bound itself, accepted, and 2147483648, one past it, refused.
        EXPECT_EQ(ParseNumberOption("--record", row.text, 0, 0x7FFFFFFF, value, error), row.accepted) << row.text;
        if (row.accepted) {
            EXPECT_EQ(value, row.value) << row.text;
        } else {
            EXPECT_EQ(value, -1) << row.text << ": a refused number leaves the value alone";
        }
    }
    int value = 0;
    std::string error;
    // A minus sign is taken here, where the range begins at -10, while "-0" is refused in the
    // table, where it begins at 0.
    EXPECT_TRUE(ParseNumberOption("--shift", "-3", -10, 10, value, error));
    EXPECT_EQ(value, -3);
}

TEST(CommandLineTest, ColourAsGitDiffAndGnuDiffChooseIt)
{
    const struct {
        ColourChoice choice;
        bool console;
        const char* noColor;  // null: not set
        bool colour;
    } rows[] = {
        {ColourChoice::kAuto, true, nullptr, true},
        {ColourChoice::kAuto, false, nullptr, false},  // a file or a pipe
        {ColourChoice::kAuto, true, "1", false},       // NO_COLOR set
        {ColourChoice::kAuto, true, "", true},         // set but empty: not set
        {ColourChoice::kAlways, false, nullptr, true},
        {ColourChoice::kAlways, true, "1", true},  // asked for outright
        {ColourChoice::kNever, true, nullptr, false},
    };
    // The label prints "(unset)" for a null noColor, so a failure tells the variable not set from
    // the one set but empty.
    for (const auto& row : rows)
        EXPECT_EQ(UseColour(row.choice, row.console, row.noColor), row.colour)
            << static_cast<int>(row.choice) << " " << row.console << " " << (row.noColor ? row.noColor : "(unset)");

    // The start value is neither of the two parsed below, so a call that returned true without
    // storing its result would be noticed.
    ColourChoice choice = ColourChoice::kNever;
    EXPECT_TRUE(ParseColourChoice("auto", choice));
    EXPECT_EQ(choice, ColourChoice::kAuto);
    EXPECT_TRUE(ParseColourChoice("always", choice));
    EXPECT_EQ(choice, ColourChoice::kAlways);
    EXPECT_FALSE(ParseColourChoice("yes", choice));
    // The words are matched in lower case only, unlike the command names in the suggestions above.
    EXPECT_FALSE(ParseColourChoice("ALWAYS", choice));
    // Without colour the code is an empty string and not null. With colour it is the terminal
    // sequence for a red foreground.
    EXPECT_STREQ(ColoursFor(false).removed, "");
    EXPECT_STREQ(ColoursFor(true).removed, "\x1B[31m");
}

TEST(CommandLineTest, FormOfARegisteredPath)
{
    // kRelative is also the answer for whatever is neither full nor Unix: an empty path, a digit
    // before the colon, a share without its server or its share name, and the device namespace.
    const struct {
        const char* path;
        PatternForm form;
    } rows[] = {
        {"C:\\app\\*.ini", PatternForm::kFull},
        {"c:/app/*.ini", PatternForm::kFull},
        {"\\\\server\\share\\*.ini", PatternForm::kFull},
        {"//server/share/x.ini", PatternForm::kFull},
        {"/tmp/x", PatternForm::kUnix},
        {"/", PatternForm::kUnix},
        {"x.ini", PatternForm::kRelative},
        {"app\\x.ini", PatternForm::kRelative},
        {"\\x.ini", PatternForm::kRelative},   // the current drive's root
        {"C:x.ini", PatternForm::kRelative},   // the current folder of drive C
        {"C:", PatternForm::kRelative},
        {"", PatternForm::kRelative},
        {"1:\\x", PatternForm::kRelative},
        {"\\\\\\x", PatternForm::kRelative},
        {"\\\\server", PatternForm::kRelative},        // no share
        {"\\\\.\\COM1", PatternForm::kRelative},     // the device namespace
        {"\\\\?\\C:\\x.ini", PatternForm::kFull},
    };
    for (const auto& row : rows) EXPECT_EQ(ClassifyPattern(row.path), row.form) << row.path;
    EXPECT_TRUE(StartsWithMacro("$(WINDIR)\\*.ini"));
    // The macro must stand at the very beginning; one further along the path does not count.
    EXPECT_FALSE(StartsWithMacro("C:\\$(WINDIR)"));
}

// Every time the host prints itself: ISO 8601 with the zone offset.
TEST(CommandLineTest, TimesInIso8601WithTheirZoneOffset)
{
    const struct {
        long offset;  // minutes, local minus UTC
        const char* text;
    } offsets[] = {
        {540, "+09:00"},   // Tokyo
        {0, "+00:00"},
        {-300, "-05:00"},  // New York, standard time
        {330, "+05:30"},   // India
        {-210, "-03:30"},  // Newfoundland
        {765, "+12:45"},   // Chatham, daylight time
    };
    // The sign belongs to the whole offset, not to the hours alone: -210 is -(3 * 60 + 30) and
    // reads "-03:30", not "-04:30".
    for (const auto& row : offsets) EXPECT_EQ(IsoOffsetText(row.offset), row.text) << row.offset;

    SYSTEMTIME local = {};
    local.wYear = 2026;
    local.wMonth = 12;
    local.wDay = 2;
    local.wHour = 9;
    local.wMinute = 5;
    local.wSecond = 7;
    EXPECT_EQ(IsoTimeText(local, 540), "2026-12-02T09:05:07+09:00");
    EXPECT_EQ(IsoTimeText(local, -90), "2026-12-02T09:05:07-01:30");

    // Under this machine's zone: the local fields and the offset agree
    // with the UTC seconds.
    const std::string text = LocalIsoTime(1000000000);  // 2001-09-09T01:46:40Z
    // The positions below depend on this length: 19 characters of date and time, the sign at 19,
    // the hours at 20 and the minutes at 23. A shorter text would make substr or stoi throw.
    ASSERT_EQ(text.size(), 25u) << text;
    const int hours = std::stoi(text.substr(20, 2)), minutes = std::stoi(text.substr(23, 2));
    const long offset = (text[19] == '-' ? -1 : 1) * (hours * 60 + minutes);
    // Minutes from 01:46 on the 9th, the UTC time, to the local time shown. At +09:00 the text
    // says 10:46 on the 9th: 10 * 60 + 46 - 106 = 540. At -05:00 it says 20:46 on the 8th: (-24 +
    // 20) * 60 + 46 - 106 = -300. The month can be ignored, as no zone moves this day out of
    // September.
    const long localMinutes = ((std::stoi(text.substr(8, 2)) - 9) * 24 + std::stoi(text.substr(11, 2))) * 60 +
                              std::stoi(text.substr(14, 2)) - (1 * 60 + 46);
    EXPECT_EQ(localMinutes, offset) << text;
    // The offset is a whole number of minutes, so the seconds are those of UTC.
    EXPECT_EQ(text.substr(17, 2), "40");
    // Just the 19 characters before the offset are compared, because the offset depends on the
    // zone of the machine that runs the test.
    EXPECT_EQ(LocalFieldsIsoTime(local).substr(0, 19), "2026-12-02T09:05:07");
    // A linker's time stamp past 2038 (an unsigned 32-bit number).
    EXPECT_EQ(LocalIsoTime(0xF0000000u).substr(0, 4), "2097");
}

// Hunk headers as diff -u writes them: a count of 1 is left out.
TEST(CommandLineTest, HunkHeadersAsDiffWritesThem)
{
    const struct {
        int oldStart, oldCount, newStart, newCount;
        const char* header;
    } rows[] = {
        {2, 7, 2, 7, "@@ -2,7 +2,7 @@"},
        {5, 1, 5, 1, "@@ -5 +5 @@"},
        {0, 0, 1, 1, "@@ -0,0 +1 @@"},  // a file that appears with one line
        {1, 2, 0, 0, "@@ -1,2 +0,0 @@"},
        {3, 1, 2, 0, "@@ -3 +2,0 @@"},
        {4, 0, 5, 1, "@@ -4,0 +5 @@"},
        {1000000, 2147483647, 2147483647, 10, "@@ -1000000,2147483647 +2147483647,10 @@"},
    };
    for (const auto& row : rows) {
        // The hunk's lines stay empty: the header is made from the four numbers and does not count
        // lines.
        DiffHunk hunk;
        hunk.oldStart = row.oldStart;
        hunk.oldCount = row.oldCount;
        hunk.newStart = row.newStart;
        hunk.newCount = row.newCount;
        EXPECT_EQ(HunkHeader(hunk), row.header);
    }
}

CCfgFileData* TextRecord(const char* name, const std::vector<std::string>& lines)
{
    return test::WithLines(test::NewRecord(kCfgFileText, "C:\\WINDOWS", name), lines);
}

CCfgFileData* UnicodeRecord(const char* name, const std::wstring& text)
{
    return test::WithBytes(test::NewRecord(kCfgFileUnicode, "C:\\WINDOWS", name), test::Utf16LeWithMark(text));
}

// The text report is the same whether the comparing threads laid out the
// hunks or the report did: control bytes, double-byte characters, a lead
// byte cut at a line end, colours, a Unicode record (never laid out
// early) and a record of more hunk bytes than are laid out early.
TEST(CommandLineTest, HunksLaidOutWhileComparedReadAsTheReportLaysThemOut)
{
    std::vector<std::string> many, manyChanged;
    for (int i = 0; i < 40000; ++i) many.push_back("key" + std::to_string(i) + "=" + std::string(20, 'v'));
    manyChanged = many;
    // With every second line changed, one kept line lies between two changes, so at a context of 3
    // they all join into a single hunk. It holds 20,000 kept, 20,000 removed and 20,000 added
    // lines of at least 25 bytes, about 1.5 MB or more, which takes the record past the early
    // layout's limit.
    for (int i = 0; i < 40000; i += 2) manyChanged[static_cast<size_t>(i)] += " (changed)";
    CCfgFileList oldList, newList;
    oldList.AddTail(TextRecord("a.ini", {"x=1", "tab\there", "esc=\x1b[31m", "dbcs=\x83\x65\x83\x58", "cut=\x83"}));
    newList.AddTail(TextRecord("a.ini", {"x=2", "tab\there", "esc=\x1b[32m", "dbcs=\x83\x65", "cut=\x83\x0a"}));
    oldList.AddTail(UnicodeRecord("u.ini", L"caf\u00e9\r\nna\u00efve\r\n"));
    newList.AddTail(UnicodeRecord("u.ini", L"caf\u00e9\r\nna\u00eff\r\n"));
    oldList.AddTail(TextRecord("big.ini", many));
    newList.AddTail(TextRecord("big.ini", manyChanged));
    // This record has no partner in the old list, so it is reported as added and comes fourth, in
    // the order of the new list.
    newList.AddTail(TextRecord("added.ini", {"\x01", ""}));
    for (const bool colour : {false, true}) {
        const DiffColours colours = ColoursFor(colour);
        // The lambda holds the colours by reference, and the comparison calls it while it runs, so
        // they must live until CompareCaptures returns. The same colours go to FormatDiffText
        // below; otherwise hunks laid out early would differ from those the report lays out.
        const PrepareRecordDiff prepare = [&colours](RecordDiff& record) { PrepareDiffText(record, colours); };
        for (const unsigned threads : {1u, 3u}) {
            // The reference result: without a prepare function the report has to lay out all the
            // hunks itself.
            const CaptureDiff plain = CompareCaptures(ViewsOfList(oldList), ViewsOfList(newList), 3, threads);
            const CaptureDiff laidOut = CompareCaptures(ViewsOfList(oldList), ViewsOfList(newList), 3, threads, prepare);
            ASSERT_EQ(laidOut.records.size(), 4u);
            EXPECT_EQ(laidOut.records[0].hunksPreparedFor, kTextHunks);
            EXPECT_EQ(laidOut.records[1].hunksPreparedFor, 0) << "Unicode lines go out as UTF-8 in the report";
            EXPECT_EQ(laidOut.records[2].hunksPreparedFor, 0) << "more than a record's share of hunk bytes";
            EXPECT_EQ(laidOut.records[3].hunksPreparedFor, kTextHunks);
            const DiffSides sides{"old.arc", "new.arc"};
            const std::string expected = FormatDiffText(plain, sides, colours);
            EXPECT_EQ(FormatDiffText(laidOut, sides, colours), expected) << colour << " " << threads;
            // The escape byte of the file appears as the text \x1B, so it cannot act on a
            // terminal. The check runs with colours on as well, so no colour code may come between
            // the sign and the line.
            EXPECT_TRUE(Contains(expected, "-esc=\\x1B[31m")) << expected.substr(0, 400);
            // The literal is split because "\xAFf" would be read as one hexadecimal escape, the f
            // being taken for a digit. C3 AF is ï in UTF-8.
            EXPECT_TRUE(Contains(expected, "+na\xC3\xAF" "f")) << "the Unicode line in UTF-8";
        }
    }

    // The page alike: its hunks laid out on the comparing threads or by
    // the page, the same bytes (markup characters in the lines too).
    oldList.AddTail(TextRecord("markup.ini", {"<a href=\"x\">&amp;</a>", "k"}));
    newList.AddTail(TextRecord("markup.ini", {"<a href=\"y\">&amp;</a>", "k"}));
    const test::ScratchDir dir;
    const DiffSides sides{"old.arc", "new.arc"};
    std::string error;
    const CaptureDiff plain = CompareCaptures(ViewsOfList(oldList), ViewsOfList(newList), 3, 2);
    const CaptureDiff laidOut = CompareCaptures(ViewsOfList(oldList), ViewsOfList(newList), 3, 2, PrepareDiffPage);
    ASSERT_EQ(laidOut.records.size(), 5u);
    EXPECT_EQ(laidOut.records[0].hunksPreparedFor, kPageHunks);
    EXPECT_EQ(laidOut.records[1].hunksPreparedFor, kPageHunks) << "the page escapes Unicode lines as it lays them out";
    EXPECT_EQ(laidOut.records[2].hunksPreparedFor, 0);
    ASSERT_TRUE(WriteDiffPage(dir.File("plain.html"), plain, sides, error)) << error;
    ASSERT_TRUE(WriteDiffPage(dir.File("laid-out.html"), laidOut, sides, error)) << error;
    const std::string page = test::ReadFileBytes(dir.File("plain.html"));
    EXPECT_EQ(test::ReadFileBytes(dir.File("laid-out.html")), page);
    // The file's own "&amp;" has to come out as "&amp;amp;", so that a browser shows the text as
    // it stands in the file and not the character it would mean.
    EXPECT_TRUE(Contains(page, "&lt;a href=&quot;y&quot;&gt;&amp;amp;&lt;/a&gt;"));
}

// A JSON string literal read strictly (RFC 8259): its code points, or
// false where it is not one (a raw control byte, an unknown escape, a bad
// \u, a surrogate alone, UTF-8 that is not).
bool ReadJsonString(const std::string& json, size_t& at, std::u32string& value)
{
    // On success at is left just past the closing quote, where the caller goes on reading. Code
    // points are appended to value, which is not cleared first, so the caller passes an empty one.
    if (at >= json.size() || json[at++] != '"') return false;
    const auto hex4 = [&](uint32_t& unit) {
        if (at + 4 > json.size()) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = json[at++];
            // Setting bit 0x20 turns an upper-case ASCII letter into lower case: 'E' (0x45)
            // becomes 'e' (0x65) and counts 14. Anything that is no hexadecimal digit gives -1.
            const int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    };
    while (at < json.size()) {
        const unsigned char c = static_cast<unsigned char>(json[at++]);
        if (c == '"') return true;
        if (c < 0x20) return false;
        if (c == '\\') {
            if (at >= json.size()) return false;
            const char e = json[at++];
            const char* simple = std::strchr("\"\\/bfnrt", e);
            // strchr also finds the terminating NUL, so for a backslash followed by a zero byte it
            // returns a non-null pointer. The test of e keeps that from counting as a known
            // escape.
            if (simple && e) {
                static const char32_t kMeaning[] = U"\"\\/\b\f\n\r\t";
                value += kMeaning[simple - "\"\\/bfnrt"];
                continue;
            }
            uint32_t unit = 0;
            if (e != 'u' || !hex4(unit)) return false;
            // A low surrogate is valid only as the second half of a pair, which the next branch
            // reads itself, so one met here stands alone and is refused.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                uint32_t low = 0;
                if (at + 2 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return false;
                at += 2;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            value += static_cast<char32_t>(unit);
            continue;
        }
        if (c < 0x80) {
            value += static_cast<char32_t>(c);
            continue;
        }
        const int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (extra < 0 || at + static_cast<size_t>(extra) > json.size()) return false;
        // The shift leaves the lead byte's payload: five bits with one byte to follow, four with
        // two, three with three. E3 81 82 starts as 3, becomes 0xC1 and then 0x3042.
        uint32_t point = c & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            const unsigned char t = static_cast<unsigned char>(json[at++]);
            if ((t & 0xC0) != 0x80) return false;
            point = point << 6 | (t & 0x3F);
        }
        // The smallest code point that needs each length, by the number of bytes after the lead. A
        // longer form than needed is refused: E0 80 80 decodes to 0, below 0x800. Surrogates and
        // values past 0x10FFFF are refused in the same test.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (point < least[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        value += static_cast<char32_t>(point);
    }
    // The text ended before a closing quote.
    return false;
}

// {"t":VALUE} as the writer gives it: the value's code points.
bool ReadOneMember(const std::string& json, std::u32string& value)
{
    const std::string head = "{\"t\":";
    if (json.compare(0, head.size(), head) != 0) return false;
    size_t at = head.size();
    // What is left must be exactly the closing brace, so a blank or a second member also fails.
    return ReadJsonString(json, at, value) && json.substr(at) == "}";
}

// Every byte the writer is handed gives valid JSON: as UTF-8 (a control
// byte comes back as itself) and as code-page text (whatever a lone or
// odd byte becomes, the document stays valid and the next byte is kept).
TEST(JsonWriterTest, EveryByteGivesValidJson)
{
    // Below 0x80 a byte is a whole UTF-8 character, so it must come back unchanged, the zero byte
    // included. Higher bytes are no characters by themselves and are tried as code-page text
    // below.
    for (int byte = 0; byte < 0x80; ++byte) {
        const std::string text = std::string("a") + static_cast<char>(byte) + "z";
        JsonWriter json;
        json.BeginObject().Key("t").Utf8(text).EndObject();
        std::u32string value;
        ASSERT_TRUE(ReadOneMember(json.Text(), value)) << byte << ": " << json.Text();
        EXPECT_EQ(value, (std::u32string{U'a', static_cast<char32_t>(byte), U'z'})) << byte;
    }
    for (int byte = 0; byte < 0x100; ++byte) {
        // The byte stands once before a quote and once at the end. In a double-byte code page it
        // may be a lead byte, which must neither swallow the quote, and with it the quote's
        // escape, nor read past the end.
        for (const std::string& text : {std::string(1, static_cast<char>(byte)) + "\"z", std::string("a") + static_cast<char>(byte)}) {
            JsonWriter json;
            json.BeginObject().Key("t").Ansi(text).EndObject();
            std::u32string value;
            ASSERT_TRUE(ReadOneMember(json.Text(), value)) << byte << ": " << json.Text();
            // The length tells the two texts apart: three bytes with the quote, two without. Only
            // the last two code points are compared, since what the byte itself becomes depends on
            // the code page.
            if (text.size() == 3) {
                EXPECT_EQ(value.substr(value.size() - 2), U"\"z") << byte << ": the quote after it kept";
            }
        }
    }
    // Whole characters of every length and the surrogate pairs' range.
    for (const std::string& utf8 : {std::string("\xC3\xA9"), std::string("\xE3\x81\x82"), std::string("\xF0\x9F\x98\x80")}) {
        JsonWriter json;
        json.BeginObject().Key("t").Utf8(utf8).EndObject();
        std::u32string value;
        // The reader joins surrogate pairs, so the four-byte character counts as one code point
        // whether the writer leaves it as UTF-8 or escapes it as a pair.
        EXPECT_TRUE(ReadOneMember(json.Text(), value) && value.size() == 1) << json.Text();
    }
}

}  // namespace
