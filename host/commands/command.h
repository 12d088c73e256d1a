// The host's commands: each is one row of the command table (its name, its
// arguments and options with what each means, a summary, an example and a
// handler). One parser checks a command line against the row, and the help
// and usage texts come from the rows.
#pragma once

#include <string>
#include <vector>

struct CommandArgument;

// What the exit code says. An ordinary command fails with 1 and refuses a
// bad command line with 2. A comparison (diff, check) answers as diff(1)
// does: 1 is its finding (the captures differ, the check found something),
// so any trouble, a bad command line among it, is 2.
enum ExitCode {
    kExitOk = 0,
    kExitFailed = 1,     // ordinary command: the operation failed
    kExitUsage = 2,      // ordinary command: bad command line
    kExitDifferent = 1,  // comparison: differences or findings
    kExitTrouble = 2,    // comparison: it could not be done
};

struct GlobalOptions {
    bool json = false;
};

// An option that takes a value: "--width N" (or "--width=N").
struct ValuedOption {
    const char* name;      // "--width"
    const char* value;     // "N", for the usage
    const char* help;      // what it does, and what N is
    bool required = false;
    // "--color" alone means "--color=" + this; a value is then given only
    // after "=".
    const char* bareValue = nullptr;
};

// An option without a value: "--lf".
struct Flag {
    const char* name;
    const char* help;
};

// A positional argument; a name with bars ("encode|decode") is one of
// those words.
struct Positional {
    const char* name;
    const char* help;
    // Only the last may be optional: "[NAME]" in the usage.
    bool optional = false;
};

struct Command;

// A command line checked against its row, which it names.
class Arguments {
public:
    const std::string& operator[](size_t index) const { return positionals_[index]; }
    size_t Count() const { return positionals_.size(); }
    bool Flag(const char* name) const;
    // Null when the option was not given.
    const std::string* Value(const char* name) const;
    // The row the line was checked against: its usage for usage errors.
    const Command& Row() const { return *row_; }

private:
    friend struct CommandLineParser;
    const Command* row_ = nullptr;
    std::vector<std::string> positionals_;
    std::vector<std::string> flags_;
    std::vector<std::pair<std::string, std::string>> values_;
};

struct Command {
    const char* name;
    std::vector<Positional> positionals;  // required unless marked optional
    std::vector<Flag> flags;
    std::vector<ValuedOption> options;
    const char* summary;
    const char* example;  // arguments after "MERIDAN.EXE "
    int (*run)(const Arguments& args, const GlobalOptions& options);
    // Exits as a comparison (see ExitCode).
    bool comparison = false;
};

// The table, in the order the help lists it.
const std::vector<Command>& Commands();

// "capture [--width N] [--archive FILE]": the name and its arguments.
std::string UsageOf(const Command& command);
// The whole help text, and one command's, in lines of at most 80 columns.
std::string HelpText();
std::string CommandHelpText(const Command& command);

// The outcome of reading argv: a command and its arguments, a request for
// help or for the versions, or a usage error.
struct CommandLine {
    const Command* command = nullptr;
    Arguments args;
    GlobalOptions options;
    bool utf8 = false, log = false, help = false, version = false;
    std::string error;  // a usage error (UTF-8), when not empty
};

// Options of every command go anywhere before "--"; "--" ends the options.
// An argument a command takes reaches it in the code page exactly, or
// through its short name, or the line is a usage error naming it.
CommandLine ParseCommandLine(const std::vector<CommandArgument>& argv);

// The word of candidates nearest to word, when one is near enough to be
// what was meant (a typing slip: "captur", "--jsno"); null otherwise.
const char* NearestWord(const std::string& word, const std::vector<const char*>& candidates);

// The value of OPTION, a whole number from minimum to maximum: false with a
// message naming the option otherwise.
bool ParseNumberOption(const char* option, const std::string& text, long minimum, long maximum, int& value,
                       std::string& error);

// Prints "MERIDAN: message" on stderr, through the escaping rule, and
// answers the code. The message is ANSI, or UTF-8 for FailUtf8.
int Fail(int code, const std::string& message);
int FailUtf8(int code, const std::string& message);
// A usage error of the command the arguments were checked against, with its
// usage: exit 2.
int FailUsage(const Arguments& args, const std::string& message);

int RunCapture(const Arguments& args, const GlobalOptions& options);
int RunSysinfo(const Arguments& args, const GlobalOptions& options);
int RunExpand(const Arguments& args, const GlobalOptions& options);
int RunRegister(const Arguments& args, const GlobalOptions& options);
int RunUnregister(const Arguments& args, const GlobalOptions& options);
int RunRegistrations(const Arguments& args, const GlobalOptions& options);
int RunShow(const Arguments& args, const GlobalOptions& options);
int RunRestore(const Arguments& args, const GlobalOptions& options);
int RunHexdump(const Arguments& args, const GlobalOptions& options);
int RunPhrases(const Arguments& args, const GlobalOptions& options);
int RunFileinfo(const Arguments& args, const GlobalOptions& options);
int RunDiff(const Arguments& args, const GlobalOptions& options);
int RunVersion(const Arguments& args, const GlobalOptions& options);
int RunCheck(const Arguments& args, const GlobalOptions& options);
