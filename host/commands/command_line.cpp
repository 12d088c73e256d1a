// One parser for every command, driven by the command table's rows; the
// usage texts come from the same rows.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/commands/command.h"
#include "host/commands/command_arguments.h"
#include "host/output/text_output.h"

namespace {

struct GlobalFlag {
    const char* name;
    const char* help;
};

constexpr GlobalFlag kGlobalFlags[] = {
    {"--json", "print one JSON document (UTF-8)"},
    {"--utf8", "print UTF-8 also on a Windows console"},
    {"--log", "show the module's debug log on stderr"},
    {"--help", "show this text, or with a command its own (-h too)"},
    {"--version", "show the versions of the host and of the module"},
};

constexpr size_t kHelpColumns = 80;

// Options start with two dashes (a lone "--" ends them); "-h" is help.
bool LooksLikeOption(const std::string& arg) { return (arg.size() > 2 && arg.compare(0, 2, "--") == 0) || arg == "-h"; }

// "--width=10" is "--width" given "10"; the name alone otherwise.
std::string OptionName(const std::string& arg)
{
    const size_t equals = arg.find('=');
    return equals == std::string::npos ? arg : arg.substr(0, equals);
}

bool IsGlobalFlag(const std::string& name)
{
    if (name == "-h") return true;
    for (const GlobalFlag& flag : kGlobalFlags)
        if (name == flag.name) return true;
    return false;
}

const Command* FindCommand(const std::string& name)
{
    for (const Command& command : Commands())
        if (name == command.name) return &command;
    return nullptr;
}

const ValuedOption* FindValuedOption(const Command& command, const std::string& name)
{
    for (const ValuedOption& option : command.options)
        if (name == option.name) return &option;
    return nullptr;
}

bool HasFlag(const Command& command, const std::string& name)
{
    for (const Flag& flag : command.flags)
        if (name == flag.name) return true;
    return false;
}

std::vector<const char*> CommandNames()
{
    std::vector<const char*> names;
    for (const Command& command : Commands()) names.push_back(command.name);
    return names;
}

// Every option a command line of this row may give.
std::vector<const char*> OptionNames(const Command* command)
{
    std::vector<const char*> names;
    for (const GlobalFlag& flag : kGlobalFlags) names.push_back(flag.name);
    if (!command) return names;
    for (const Flag& flag : command->flags) names.push_back(flag.name);
    for (const ValuedOption& option : command->options) names.push_back(option.name);
    return names;
}

// " (did you mean capture?)" when a word of the table is near.
std::string Suggestion(const std::string& word, const std::vector<const char*>& candidates)
{
    const char* nearest = NearestWord(word, candidates);
    return nearest ? std::string("; did you mean ") + nearest + "?" : std::string();
}

// "encode|decode" holds "encode" and "decode".
bool IsChoice(const Positional& positional) { return std::strchr(positional.name, '|') != nullptr; }

bool ChoiceHolds(const Positional& positional, const std::string& word)
{
    const char* p = positional.name;
    while (*p) {
        const char* bar = std::strchr(p, '|');
        const size_t length = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
        if (word.size() == length && word.compare(0, length, p, length) == 0) return true;
        p += length + (bar ? 1 : 0);
    }
    return false;
}

// "encode|decode" as "encode or decode".
std::string ChoiceWords(const Positional& positional)
{
    std::string words = positional.name;
    for (size_t bar; (bar = words.find('|')) != std::string::npos;) words.replace(bar, 1, " or ");
    return words;
}

// The words of the table that stand for a path: an argument there without
// a code-page form may be reached through its short name.
constexpr const char* kPathWords[] = {"FILE", "PATH", "OLD", "NEW", "PATTERN"};

bool IsPathWord(const char* word)
{
    for (const char* pathWord : kPathWords)
        if (std::strcmp(word, pathWord) == 0) return true;
    return false;
}

std::string UsageError(const Command& command, const std::string& message)
{
    return message + " (usage: " + UsageOf(command) + ")";
}

}  // namespace

struct CommandLineParser {
    CommandLine line;
    std::vector<std::string> seen;  // options given so far
    bool unknownCommand = false;
    UINT codePage = GetACP();

    // A message the conversion cannot take stays as it is: a usage error is
    // never lost for want of its words.
    void Error(const std::string& message)
    {
        const std::string utf8 = AnsiToUtf8(message);
        ErrorUtf8(utf8.empty() ? message : utf8);
    }
    void ErrorUtf8(const std::string& message)
    {
        if (line.error.empty()) line.error = message;
    }

    void UsageFault(const std::string& message)
    {
        Error(line.command ? UsageError(*line.command, message) : message + " (see --help)");
    }

    // The text of an argument that a command takes; a usage error when it
    // cannot reach what the user named.
    std::string Take(const CommandArgument& argument, const char* word)
    {
        std::string ansi, refusal;
        if (!TakeArgument(argument, IsPathWord(word), codePage, PlatformShortName, ansi, refusal)) ErrorUtf8(refusal);
        return ansi;
    }

    // False when the option was given before.
    bool FirstTime(const std::string& name)
    {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            UsageFault(name + " given twice");
            return false;
        }
        seen.push_back(name);
        return true;
    }

    void GlobalOption(const std::string& arg)
    {
        if (arg != "-h" && OptionName(arg) != arg) {
            UsageFault(OptionName(arg) + " takes no value");
            return;
        }
        const std::string name = arg == "-h" ? "--help" : arg;
        if (name == "--help") {
            line.help = true;  // help wins over any other fault of a known command's line
            return;
        }
        if (!FirstTime(name)) return;
        if (name == "--json") line.options.json = true;
        else if (name == "--utf8") line.utf8 = true;
        else if (name == "--log") line.log = true;
        else if (name == "--version") line.version = true;
    }

    // Answers how many arguments the option took.
    size_t CommandOption(const std::vector<CommandArgument>& argv, size_t i)
    {
        const std::string& arg = argv[i].ansi;
        const std::string name = OptionName(arg);
        const bool valueAttached = name.size() < arg.size();
        if (!line.command) {
            Error("unknown option " + arg + Suggestion(name, OptionNames(nullptr)) + " (see --help)");
            return 1;
        }
        const Command& command = *line.command;
        if (HasFlag(command, name)) {
            if (valueAttached) UsageFault(name + " takes no value");
            else if (FirstTime(name)) line.args.flags_.push_back(name);
            return 1;
        }
        if (const ValuedOption* option = FindValuedOption(command, name)) {
            std::string value;
            size_t taken = 1;
            if (valueAttached) {
                // The name is ASCII: its "=" stands at the same place in
                // the typed text.
                value = Take(ReadArgument(argv[i].typed.substr(name.size() + 1), codePage), option->value);
            } else if (option->bareValue) {
                value = option->bareValue;
            } else if (i + 1 == argv.size()) {
                UsageFault(name + " needs " + option->value);
                return 1;
            } else {
                value = Take(argv[i + 1], option->value);
                taken = 2;
            }
            if (FirstTime(name)) line.args.values_.emplace_back(name, value);
            return taken;
        }
        UsageFault("unknown option " + name + Suggestion(name, OptionNames(&command)));
        return 1;
    }

    void Word(const CommandArgument& argument)
    {
        if (line.command) {
            const size_t index = line.args.positionals_.size();
            const std::vector<Positional>& positionals = line.command->positionals;
            // One past the row's arguments is a usage error of its own.
            line.args.positionals_.push_back(index < positionals.size() ? Take(argument, positionals[index].name)
                                                                        : argument.ansi);
            return;
        }
        line.command = FindCommand(argument.ansi);
        line.args.row_ = line.command;
        if (line.command) return;
        unknownCommand = true;
        Error("unknown command " + argument.ansi + Suggestion(argument.ansi, CommandNames()) + " (see --help)");
    }

    void Parse(const std::vector<CommandArgument>& argv)
    {
        bool optionsEnded = false;
        for (size_t i = 0; i < argv.size();) {
            const std::string& arg = argv[i].ansi;
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
                ++i;
            } else if (!optionsEnded && IsGlobalFlag(OptionName(arg))) {
                GlobalOption(arg);
                ++i;
            } else if (unknownCommand) {
                ++i;  // the rest cannot be read without the command's row
            } else if (!optionsEnded && LooksLikeOption(arg)) {
                i += CommandOption(argv, i);
            } else {
                Word(argv[i]);
                ++i;
            }
        }
        // Help for a command that does not exist is no help.
        if (unknownCommand) line.help = false;
        if (line.help) line.error.clear();
        if (line.help || line.version) return;
        if (!line.command) {
            Error("no command given (see --help)");
            return;
        }
        CheckArguments(*line.command);
    }

    void CheckArguments(const Command& command)
    {
        const std::vector<std::string>& given = line.args.positionals_;
        for (size_t i = 0; i < command.positionals.size() && i < given.size(); ++i) {
            const Positional& positional = command.positionals[i];
            if (IsChoice(positional) && !ChoiceHolds(positional, given[i]))
                Error(UsageError(command, std::string(command.name) + " takes " + ChoiceWords(positional) + ", not " + given[i]));
        }
        size_t required = command.positionals.size();
        while (required > 0 && command.positionals[required - 1].optional) --required;
        if (given.size() < required)
            Error(UsageError(command, std::string("missing ") + command.positionals[given.size()].name));
        else if (given.size() > command.positionals.size())
            Error(UsageError(command, "unexpected argument " + given[command.positionals.size()]));
        for (const ValuedOption& option : command.options)
            if (option.required && !line.args.Value(option.name))
                Error(UsageError(command, std::string(command.name) + " needs " + option.name + " " + option.value));
    }
};

bool Arguments::Flag(const char* name) const
{
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

const std::string* Arguments::Value(const char* name) const
{
    for (const auto& value : values_)
        if (value.first == name) return &value.second;
    return nullptr;
}

CommandLine ParseCommandLine(const std::vector<CommandArgument>& argv)
{
    CommandLineParser parser;
    parser.Parse(argv);
    return std::move(parser.line);
}

namespace {

// Edits (insert, delete, change, swap of two neighbours) from a to b, with
// letters compared without case.
size_t EditDistance(const std::string& a, const std::string& b)
{
    const auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = same(a[i - 1], b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

const char* NearestWord(const std::string& word, const std::vector<const char*>& candidates)
{
    // A long argument is no slip of a table word.
    constexpr size_t kLongestWord = 64;
    if (word.empty() || word.size() > kLongestWord) return nullptr;
    const char* nearest = nullptr;
    size_t best = 0;
    for (const char* candidate : candidates) {
        const std::string text = candidate;
        // A beginning of one word only ("reg" of "register") is also meant.
        const size_t letters = word.size() - std::min(word.find_first_not_of('-'), word.size());
        const bool beginning = letters >= 3 && text.size() > word.size() && text.compare(0, word.size(), word) == 0;
        size_t distance = EditDistance(word, text);
        if (beginning) distance = std::min<size_t>(distance, 1);
        // One slip in a short word, two in a longer one; never most of it.
        const size_t allowed = text.size() <= 4 ? 1 : 2;
        if (distance == 0 || distance > allowed || distance * 2 >= text.size()) continue;
        if (!nearest || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}

namespace {

// Words of text in lines of at most width columns, every line after the
// first indented by indent (the first starts at column start).
std::string Wrapped(const std::string& text, size_t start, size_t indent, size_t width = kHelpColumns)
{
    std::string out;
    size_t column = start;
    bool lineEmpty = true;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        if (end == i) break;
        const size_t length = end - i;
        if (!lineEmpty && column + 1 + length > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out.append(text, i, length);
        column += length;
        lineEmpty = false;
        i = end;
    }
    return out;
}

// "  NAME        help text", its help wrapped beside the names' column, or
// under it when the name is too long for the column.
std::string Entry(const std::string& name, const std::string& help, size_t column)
{
    std::string entry = "  " + name;
    if (entry.size() + 2 > column) entry += "\n" + std::string(column, ' ');
    else entry.resize(column, ' ');
    return entry + Wrapped(help, column, column) + "\n";
}

std::string Sentence(const char* summary)
{
    std::string text = summary;
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + ".";
}

std::string ValuedUsage(const ValuedOption& option)
{
    if (option.bareValue) return std::string(option.name) + "[=" + option.value + "]";
    return std::string(option.name) + " " + option.value;
}

}  // namespace

std::string UsageOf(const Command& command)
{
    std::string usage = command.name;
    for (const Positional& positional : command.positionals)
        usage += positional.optional ? std::string(" [") + positional.name + "]" : std::string(" ") + positional.name;
    for (const ValuedOption& option : command.options)
        if (option.required) usage += " " + ValuedUsage(option);
    for (const ValuedOption& option : command.options)
        if (!option.required) usage += " [" + ValuedUsage(option) + "]";
    for (const Flag& flag : command.flags) usage += std::string(" [") + flag.name + "]";
    return usage;
}

std::string HelpText()
{
    std::string text =
        "usage: MERIDAN.EXE COMMAND [OPTIONS] [--] [ARGUMENTS]\n"
        "\n"
        "commands:\n";
    for (const Command& command : Commands())
        text += "  " + Wrapped(UsageOf(command), 2, 6) + "\n      " + Wrapped(command.summary, 6, 6) + "\n";
    text += "\noptions of every command:\n";
    for (const GlobalFlag& flag : kGlobalFlags) text += Entry(flag.name, flag.help, 13);
    text += Entry("--", "end of the options: what follows is an argument, also when it starts with --", 13);
    text +=
        "\n"
        "--NAME=VALUE is --NAME VALUE. MERIDAN.EXE COMMAND --help explains the\n"
        "command's arguments and options, with an example.\n"
        "exit codes: 0 success, 1 failed operation, 2 bad usage (diff: 1 different,\n"
        "2 trouble; check: 1 a warning, 2 trouble)\n";
    return text;
}

std::string CommandHelpText(const Command& command)
{
    std::string text = "usage: MERIDAN.EXE " + Wrapped(UsageOf(command), 19, 8) + "\n\n" +
                       Wrapped(Sentence(command.summary), 0, 0) + "\n";
    std::vector<std::pair<std::string, const char*>> entries;
    for (const Positional& positional : command.positionals) entries.emplace_back(positional.name, positional.help);
    for (const ValuedOption& option : command.options) entries.emplace_back(ValuedUsage(option), option.help);
    for (const Flag& flag : command.flags) entries.emplace_back(flag.name, flag.help);
    if (!entries.empty()) {
        size_t column = 0;
        for (const auto& entry : entries) column = std::max(column, entry.first.size() + 4);
        column = std::min<size_t>(column, 22);
        text += "\n";
        for (const auto& entry : entries) text += Entry(entry.first, entry.second, column);
    }
    text += "\noptions of every command: --json, --utf8, --log, --help (MERIDAN.EXE --help)\n";
    text += "\nexample:\n  MERIDAN.EXE " + std::string(command.example) + "\n";
    return text;
}

int Fail(int code, const std::string& message) { return FailUtf8(code, AnsiToUtf8(message)); }

int FailUtf8(int code, const std::string& message)
{
    // A message may name what a capture or an archive holds.
    StandardError().WriteUtf8(ShowControlBytesUtf8("MERIDAN: " + message) + "\n");
    return code;
}

int FailUsage(const Arguments& args, const std::string& message)
{
    return Fail(args.Row().comparison ? kExitTrouble : kExitUsage, UsageError(args.Row(), message));
}

bool ParseNumberOption(const char* option, const std::string& text, long minimum, long maximum, int& value,
                       std::string& error)
{
    // Digits alone (a minus first where the range allows it), read without
    // saturating: strtol would take " 5" and "+5", and read 99999999999
    // as the largest long.
    const size_t first = !text.empty() && text[0] == '-' && minimum < 0 ? 1 : 0;
    bool digits = text.size() > first && text.size() - first <= 10;
    int64_t number = 0;
    for (size_t i = first; digits && i < text.size(); ++i) {
        digits = text[i] >= '0' && text[i] <= '9';
        number = number * 10 + (text[i] - '0');
    }
    if (first) number = -number;
    if (!digits || number < minimum || number > maximum) {
        error = std::string(option) + " takes a number from " + std::to_string(minimum) + " to " +
                std::to_string(maximum) + ", not " + text;
        return false;
    }
    value = static_cast<int>(number);
    return true;
}
