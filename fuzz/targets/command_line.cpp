// The host's command line as any argument vector: the parser answers a
// usage error, a request for help, or a command whose arguments fit its
// row of the command table exactly, never more.
//
// Input: the arguments, split at NUL bytes (at most 12).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/commands/command.h"
#include "host/commands/command_arguments.h"

// The commands themselves are not run here: the parser only names them.
#define NEVER_RUN(name)                          \
    int name(const Arguments&, const GlobalOptions&) \
    {                                            \
        std::abort();                            \
    }
NEVER_RUN(RunCapture)
NEVER_RUN(RunSysinfo)
NEVER_RUN(RunExpand)
NEVER_RUN(RunRegister)
NEVER_RUN(RunUnregister)
NEVER_RUN(RunShow)
NEVER_RUN(RunRestore)
NEVER_RUN(RunHexdump)
NEVER_RUN(RunPhrases)
NEVER_RUN(RunFileinfo)
NEVER_RUN(RunDiff)
NEVER_RUN(RunRegistrations)
NEVER_RUN(RunVersion)
NEVER_RUN(RunCheck)

namespace {

constexpr size_t kMostArguments = 12;

bool OnRow(const std::vector<const char*>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Every flag and value the parser kept is on the command's row, once; the
// positionals are as many as the row names (an optional last one may be
// left out); a required option is there.
// "--name=value" is "--name value"; an option with a bare value takes its
// value only after "=".
void CheckParsed(const CommandLine& line, const std::vector<std::string>& argv)
{
    const Command& command = *line.command;
    FUZZ_CHECK(&line.args.Row() == &command);
    size_t required = command.positionals.size();
    while (required > 0 && command.positionals[required - 1].optional) --required;
    FUZZ_CHECK(line.args.Count() >= required && line.args.Count() <= command.positionals.size());
    std::vector<const char*> flags;
    for (const Flag& flag : command.flags) flags.push_back(flag.name);
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (arg == "--") break;
        if (arg == "-h" || arg.size() <= 2 || arg.compare(0, 2, "--") != 0) continue;
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name == "--json" || name == "--utf8" || name == "--log" || name == "--help" || name == "--version") {
            FUZZ_CHECK(equals == std::string::npos);
            continue;
        }
        const ValuedOption* option = nullptr;
        for (const ValuedOption& candidate : command.options)
            if (name == candidate.name) option = &candidate;
        if (option) {
            const std::string* value = line.args.Value(option->name);
            FUZZ_CHECK(value != nullptr);
            if (equals == std::string::npos && !option->bareValue) ++i;  // its value, whatever it looks like
            continue;
        }
        FUZZ_CHECK(equals == std::string::npos && OnRow(flags, name));
    }
    for (const ValuedOption& option : command.options)
        if (option.required) FUZZ_CHECK(line.args.Value(option.name) != nullptr);
    for (size_t i = 0; i < command.positionals.size(); ++i) {
        const char* name = command.positionals[i].name;
        if (!std::strchr(name, '|')) continue;
        // A choice is one of its words.
        const std::string words = std::string("|") + name + "|";
        FUZZ_CHECK(words.find("|" + line.args[i] + "|") != std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> argv;
    size_t start = 0;
    while (start < size && argv.size() < kMostArguments) {
        const void* nul = std::memchr(data + start, 0, size - start);
        const size_t end = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
        argv.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
        start = end + 1;
    }
    // As the host reads them: each argument as typed, and its code-page form.
    std::vector<CommandArgument> arguments;
    for (const std::string& arg : argv) arguments.push_back({std::wstring(arg.begin(), arg.end()), arg, true});
    const CommandLine line = ParseCommandLine(arguments);
    if (line.help || line.version || !line.error.empty()) return 0;
    FUZZ_CHECK(line.command != nullptr);
    CheckParsed(line, argv);
    UsageOf(*line.command);
    return 0;
}
