// The command table: one row per command, read by the parser, the help and
// the usage errors alike.
#include "host/commands/command.h"

namespace {

// Shared by the capture and show rows, so the two describe --width alike. By its rule the default
// of 84 gives report lines of at most 79 bytes, and the smallest width, 14, leaves 9 bytes for the
// line's number, the ": " and one character. The range and the default stand here as plain words:
// a change to the limits where the option is parsed has to be repeated in this text.
constexpr char kWidthHelp[] =
    "the report's width in bytes, as the module lays it out: each report line "
    "holds at most N - 5 bytes, its number and \": \" included (a double-byte "
    "character takes two); from 14, the room for a line's number and one "
    "character, to 100000; 84 unless given";

// Used by capture and show only. The diff row carries its own --html text, because its page holds
// a comparison instead of records and can be combined with --stat as well as with --json.
constexpr char kHtmlHelp[] =
    "write the records as one self-contained HTML page to FILE instead of the report (with --json: both), "
    "the rules' findings at its top (--rules, --accept and --lang choose them for the page)";

// The options of every command that shows findings, said alike.
const ValuedOption kRulesOption = {"--rules", "FILE",
                                   "check with the rules of this TOML file instead of the shipped ones"};
// Goes into the same four rows as --rules and --lang: capture, show, diff and check. The check row
// promises exit 1 for a warning, so by this text a warning that has been accepted no longer leads
// to that exit code.
const ValuedOption kAcceptOption = {
    "--accept", "FILE",
    "a TOML file of accepted findings ([[accept]]: rule, record, text, by, why): they show as accepted and "
    "never count as warnings"};
// RunDiff parses this option before it opens a capture, and does so even with --stat alone, where
// no findings are made: a value the parser refuses is a usage error there too.
const ValuedOption kLangOption = {"--lang", "ja|en",
                                  "the language of the findings' titles and advice; the Windows user-interface "
                                  "language unless given"};

}  // namespace

// Hands out the one table by reference. It is built on the first call and stays unchanged until
// the process ends, so callers may keep pointers to its rows. The shared options above are copied
// into the rows at that moment, so they must be initialised before the first call.
const std::vector<Command>& Commands()
{
    // Each row gives, in this order, the name, the operands, the flags without a value, the
    // options with a value, the summary, an example and the handler; diff and check, whose exit
    // code 1 is an answer and not trouble, add a last true. The fields are matched by position
    // alone, which is why --color spells out false before its "always". Handlers look options up
    // by the names written here and operands by their place: RunDiff reads "--context" and takes
    // OLD as args[0], so a renamed option or moved operand must change in both places.
    static const std::vector<Command> commands = {
        {"capture", {}, {},
         {{"--width", "N", kWidthHelp},
          {"--archive", "FILE", "also store the capture in FILE, for show, diff and restore --from"},
          {"--html", "FILE", kHtmlHelp},
          kRulesOption,
          kAcceptOption,
          kLangOption},
         "capture the configuration files and show the report", "capture --archive before.arc", RunCapture},
        {"show", {{"FILE", "a capture stored by capture --archive; - reads it from standard input"}}, {},
         {{"--width", "N", kWidthHelp}, {"--html", "FILE", kHtmlHelp}, kRulesOption, kAcceptOption, kLangOption},
         "show a stored capture as the report",
         "show before.arc --width 120",
         RunShow},
        {"restore", {{"NAME", "the record to write: a file name (win.ini) or FOLDER\\NAME"}},
         {{"--lines",
           "write a text record's lines with CR-LF ends even when they do not give the captured file back "
           "(long lines were cut, or its line ends differ)"}},
         {{"--to", "PATH", "where the file is written; an existing file is replaced once the new one is whole", true},
          {"--from", "FILE",
           "take the record from this stored capture, not from a fresh capture of this machine; - reads it from "
           "standard input"},
          {"--record", "N",
           "take record N (from 0: its place in the records of show --json), for a NAME that fits several"}},
         "write a captured file (NAME or FOLDER\\NAME, or record N of the capture) back to PATH",
         "restore win.ini --from before.arc --to C:\\temp\\win.ini", RunRestore},
        {"diff",
         {{"OLD", "the earlier capture: a stored one, or - for this machine now"},
          {"NEW", "the later capture: a stored one, or - for this machine now"}},
         {{"--stat", "one line per changed file and a total, as diff --stat (not with --json)"}},
         {{"--context", "N", "lines of context around each change, 0 to 1000000; 3 unless given"},
          {"--color", "WHEN",
           "colour removed, added and hunk lines: auto (on a console only, and not when NO_COLOR is set), "
           "always, or never; auto unless given, always for --color alone",
           false, "always"},
          {"--html", "FILE",
           "write the comparison as one self-contained HTML page to FILE instead of the text (with --stat or "
           "--json: both)"},
          kRulesOption,
          kAcceptOption,
          kLangOption},
         "what changed between two captures; exit 0 same, 1 different, 2 trouble", "diff before.arc -", RunDiff,
         true},
        {"check",
         {{"CAPTURE", "a stored capture; - reads it from standard input; nothing checks a fresh capture of this machine",
           true}},
         {},
         {{"--severity", "LEVEL", "leave out findings below LEVEL: info, notice or warning; info unless given"},
          kRulesOption,
          kAcceptOption,
          kLangOption},
         "what in a capture's configuration files is wrong, by the rules; exit 0 no warning, 1 a warning, 2 trouble",
         "check before.arc --accept accepted.toml", RunCheck, true},
        {"sysinfo", {}, {},
         {{"--cpuid", "FILE",
           "only the processor, decoded from a recorded CPUID snapshot (\"flags\" and \"leaf\" lines); "
           "- reads it from standard input"}},
         "show what the module knows of this Windows, or of a recorded processor", "sysinfo --cpuid snapshot.txt",
         RunSysinfo},
        {"expand", {{"TEXT", "a path with macros such as $(WINDIR)"}}, {}, {}, "expand the path macros of TEXT",
         "expand \"$(WINDIR)\\win.ini\"", RunExpand},
        {"fileinfo", {{"PATH", "the file to read"}}, {}, {},
         "show the executable kind and version information of a file", "fileinfo C:\\windows\\notepad.exe",
         RunFileinfo},
        {"hexdump", {{"FILE", "the file to dump, of any size"}},
         {{"--lf", "end lines with LF alone, not CR-LF"}, {"--no-heading", "leave out the column heading and its rule"}},
         {{"--prefix", "TEXT", "put TEXT in front of every line"}}, "print the hex dump of a file",
         "hexdump C:\\windows\\win.ini --lf", RunHexdump},
        {"phrases",
         {{"encode|decode", "encode turns the known phrases into their codes, decode turns codes back"},
          {"TEXT", "the text to turn"}},
         {}, {}, "turn known phrases into their codes, or back", "phrases encode \"Microsoft Corporation\"",
         RunPhrases},
        {"register",
         {{"PATTERN",
           "the files: a full Windows path (C:\\..., \\\\server\\share\\...) or one that starts with a path macro, "
           "with * and ? in its last part"},
          {"FLAGS",
           "keywords in upper case: one that chooses the Windows (ALL, 9X, 95, 98, ME, NT3, NT4, NT5, BNT51C, "
           "NT51C, BNT51, NT51, NT, WS2003), and BIN, UNICODE or EXIST if wanted"}},
         {}, {}, "register add-on files to capture (an AddOnCfgFiles value)", "register \"$(WINDIR)\\*.ini\" ALL",
         RunRegister},
        {"unregister", {{"PATTERN", "the registered pattern, as registrations lists it"}}, {}, {},
         "remove an add-on registration", "unregister \"$(WINDIR)\\*.ini\"", RunUnregister},
        {"registrations", {}, {}, {},
         "list the add-on registrations, what they select here and what they match now", "registrations --json",
         RunRegistrations},
        {"version", {}, {}, {}, "show the versions of the host and of the module (also --version)", "version",
         RunVersion},
    };
    // The static vector outlives the call, so the reference stays valid.
    return commands;
}
