// The host's commands: each takes its arguments after the command name and
// answers an exit code.
#pragma once

#include <string>
#include <vector>

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Arguments of one command, consumed as the command reads them.
class CommandArgs {
public:
    explicit CommandArgs(std::vector<std::string> args) : args_(std::move(args)) {}

    bool TakeFlag(const char* name);
    // False when the option stands without its value.
    bool TakeValue(const char* name, std::string& value, bool& present);
    // What remains after the options: positional arguments. An unknown
    // option left over is a usage error, reported through error.
    bool Positionals(std::vector<std::string>& positionals, std::string& error) const;
    const std::vector<std::string>& Rest() const { return args_; }

private:
    std::vector<std::string> args_;
};

struct GlobalOptions {
    bool json = false;
};

struct Command {
    const char* name;
    const char* usage;    // the arguments after the name
    const char* summary;
    int (*run)(CommandArgs& args, const GlobalOptions& options);
};

// Prints "MERIDAN: message" on stderr and answers the code.
int Fail(int code, const std::string& message);

int RunCapture(CommandArgs& args, const GlobalOptions& options);
int RunSysinfo(CommandArgs& args, const GlobalOptions& options);
int RunExpand(CommandArgs& args, const GlobalOptions& options);
int RunRegister(CommandArgs& args, const GlobalOptions& options);
int RunUnregister(CommandArgs& args, const GlobalOptions& options);
int RunShow(CommandArgs& args, const GlobalOptions& options);
int RunRestore(CommandArgs& args, const GlobalOptions& options);
int RunHexdump(CommandArgs& args, const GlobalOptions& options);
int RunPhrases(CommandArgs& args, const GlobalOptions& options);
int RunFileinfo(CommandArgs& args, const GlobalOptions& options);
int RunDiff(CommandArgs& args, const GlobalOptions& options);
