// One parser for every command, driven by the command table's rows; the
// usage texts come from the same rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/command.h"
#include "host/command_arguments.h"
#include "host/text_output.h"

namespace {

struct GlobalFlag {
    const char* name;
    const char* help;
};

constexpr GlobalFlag kGlobalFlags[] = {
    {"--json", "print one JSON document (UTF-8)"},
    {"--utf8", "print UTF-8 also on a Windows console"},
    {"--log", "show the module's debug log on stderr"},
    {"--help", "show this text (-h too)"},
};

// Options start with two dashes (a lone "--" ends them); "-h" is help.
bool LooksLikeOption(const std::string& arg) { return (arg.size() > 2 && arg.compare(0, 2, "--") == 0) || arg == "-h"; }

bool IsGlobalFlag(const std::string& arg)
{
    if (arg == "-h") return true;
    for (const GlobalFlag& flag : kGlobalFlags)
        if (arg == flag.name) return true;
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
    for (const char* flag : command.flags)
        if (name == flag) return true;
    return false;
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

std::string Padded(std::string text, size_t width)
{
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

}  // namespace

struct CommandLineParser {
    CommandLine line;
    std::vector<std::string> seen;  // options given so far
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
            Error(line.command ? UsageError(*line.command, name + " given twice") : name + " given twice");
            return false;
        }
        seen.push_back(name);
        return true;
    }

    void GlobalOption(const std::string& arg)
    {
        const std::string name = arg == "-h" ? "--help" : arg;
        if (name == "--help") {
            line.help = true;  // help wins over any other fault of the line
            return;
        }
        if (!FirstTime(name)) return;
        if (name == "--json") line.options.json = true;
        else if (name == "--utf8") line.utf8 = true;
        else if (name == "--log") line.log = true;
    }

    // Answers how many arguments the option took.
    size_t CommandOption(const std::vector<CommandArgument>& argv, size_t i)
    {
        const std::string& arg = argv[i].ansi;
        if (!line.command) {
            Error("unknown option " + arg + " (see --help)");
            return 1;
        }
        const Command& command = *line.command;
        if (HasFlag(command, arg)) {
            if (FirstTime(arg)) line.args.flags_.push_back(arg);
            return 1;
        }
        if (const ValuedOption* option = FindValuedOption(command, arg)) {
            if (i + 1 == argv.size()) {
                Error(UsageError(command, arg + " needs " + option->value));
                return 1;
            }
            if (FirstTime(arg)) line.args.values_.emplace_back(arg, Take(argv[i + 1], option->value));
            return 2;
        }
        Error(UsageError(command, "unknown option " + arg));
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
        if (!line.command) Error("unknown command " + argument.ansi + " (see --help)");
    }

    void Parse(const std::vector<CommandArgument>& argv)
    {
        bool optionsEnded = false;
        bool unknownCommand = false;
        for (size_t i = 0; i < argv.size();) {
            const std::string& arg = argv[i].ansi;
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
                ++i;
            } else if (!optionsEnded && IsGlobalFlag(arg)) {
                GlobalOption(arg);
                ++i;
            } else if (unknownCommand) {
                ++i;  // the rest cannot be read without the command's row
            } else if (!optionsEnded && LooksLikeOption(arg)) {
                i += CommandOption(argv, i);
            } else {
                Word(argv[i]);
                unknownCommand = !line.command;
                ++i;
            }
        }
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
        if (given.size() < command.positionals.size())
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

std::string UsageOf(const Command& command)
{
    std::string usage = command.name;
    for (const Positional& positional : command.positionals) usage += std::string(" ") + positional.name;
    for (const ValuedOption& option : command.options)
        if (option.required) usage += std::string(" ") + option.name + " " + option.value;
    for (const ValuedOption& option : command.options)
        if (!option.required) usage += std::string(" [") + option.name + " " + option.value + "]";
    for (const char* flag : command.flags) usage += std::string(" [") + flag + "]";
    return usage;
}

std::string HelpText()
{
    std::string text =
        "usage: MERIDAN.EXE COMMAND [OPTIONS] [--] [ARGUMENTS]\n"
        "\n"
        "commands:\n";
    for (const Command& command : Commands()) text += "  " + UsageOf(command) + "\n      " + command.summary + "\n";
    text += "\noptions of every command:\n";
    for (const GlobalFlag& flag : kGlobalFlags) text += "  " + Padded(flag.name, 10) + flag.help + "\n";
    text +=
        "  --        end of the options: what follows is an argument, also when it starts with --\n"
        "\n"
        "exit codes: 0 success, 1 failed operation, 2 bad usage\n";
    return text;
}

int Fail(int code, const std::string& message) { return FailUtf8(code, AnsiToUtf8(message)); }

int FailUtf8(int code, const std::string& message)
{
    // A message may name what a capture or an archive holds.
    StandardError().WriteUtf8(ShowControlBytes("MERIDAN: " + message) + "\n");
    return code;
}

int FailUsage(const Command& command, const std::string& message) { return Fail(kExitUsage, UsageError(command, message)); }

int FailUsage(const char* commandName, const std::string& message)
{
    const Command* command = FindCommand(commandName);
    return command ? FailUsage(*command, message) : Fail(kExitUsage, message);
}

bool ParseNumberOption(const char* option, const std::string& text, long maximum, int& value, std::string& error)
{
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < 0 || number > maximum) {
        error = std::string(option) + " takes a number from 0 to " + std::to_string(maximum) + ", not " + text;
        return false;
    }
    value = static_cast<int>(number);
    return true;
}
