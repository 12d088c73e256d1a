// MERIDAN.EXE: a stand-in for the product's host. It drives VESKARO.DLL
// through its exports and offers the module's operations as commands.
#include <new>
#include <string>
#include <vector>

#include "host/commands/command.h"
#include "host/commands/command_arguments.h"
#include "host/client/log_exports.h"
#include "host/output/text_output.h"

namespace {

int RunLine(const CommandLine& line, bool noArguments)
{
    if (line.help) {
        if (line.command) StandardOutput().WriteUtf8(CommandHelpText(*line.command));
        else StandardOutput().WriteUtf8(HelpText());
        return kExitOk;
    }
    if (noArguments) {
        StandardError().WriteUtf8(HelpText());
        return kExitUsage;
    }
    if (!line.error.empty()) return FailUtf8(kExitUsage, line.error);
    // --version answers for any command it is given with.
    if (line.version) return RunVersion(line.args, line.options);
    return line.command->run(line.args, line.options);
}

// The exception being handled, said as diff says its own.
int FailOnCurrentException(const Command* running)
{
    const std::string name = running ? running->name : "MERIDAN";
    const bool comparing = running && running->comparison;
    const int code = comparing ? kExitTrouble : kExitFailed;
    try {
        throw;
    } catch (const OutputLost& lost) {
        return Fail(code, (comparing ? "cannot write the comparison: " : "cannot write the output: ") + lost.Reason());
    } catch (const std::bad_alloc&) {
        return Fail(code, comparing ? "not enough memory to compare the captures" : name + " ran out of memory");
    } catch (...) {
        // No library's exception text reaches the user.
        return Fail(code, comparing ? std::string("the comparison failed") : name + " failed unexpectedly");
    }
}

}  // namespace

int main()
{
    const Command* running = nullptr;
    try {
        // Read as typed (UTF-16), never through the best-fit ANSI copy.
        const std::vector<CommandArgument> arguments = ProcessArguments();
        const CommandLine line = ParseCommandLine(arguments);
        ConfigureOutput(line.utf8);
        EnableHostLog(line.log);
        running = line.version ? nullptr : line.command;
        return RunLine(line, arguments.empty());
    } catch (...) {
        return FailOnCurrentException(running);
    }
}
