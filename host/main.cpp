// MERIDAN.EXE: a stand-in for the product's host. It drives VESKARO.DLL
// through its exports and offers the module's operations as commands.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/command_arguments.h"
#include "host/log_exports.h"
#include "host/text_output.h"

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

// The command that runs, for the words of a failure that no handler met.
const Command* g_running = nullptr;

// The exception being handled, said as main and diff say it.
int FailOnCurrentException(const std::string& name, bool comparing)
{
    // diff's codes are diff(1)'s: 1 means "different", so trouble is 2.
    const int code = comparing ? kExitUsage : kExitFailed;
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

int FailRunning()
{
    return FailOnCurrentException(g_running ? g_running->name : "MERIDAN", g_running && g_running->comparison);
}

// The host links with lld, which leaves out libstdc++'s unwind tables of its
// string members (their .eh_frame$ sections carry no COMDAT symbol): an
// exception thrown inside one, std::bad_alloc from a report too big for
// memory, finds no handler and reaches std::terminate. It is still said in
// one line with the command's failure code, here, where a rethrow is caught.
[[noreturn]] void EndOnUnhandledException()
{
    int code = kExitFailed;
    if (std::current_exception()) code = FailRunning();
    else Fail(code, std::string(g_running ? g_running->name : "MERIDAN") + " failed unexpectedly");
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace

int main()
{
    std::set_terminate(EndOnUnhandledException);
    // Read as typed (UTF-16), never through the best-fit ANSI copy.
    const std::vector<CommandArgument> arguments = ProcessArguments();
    const CommandLine line = ParseCommandLine(arguments);
    ConfigureOutput(line.utf8);
    EnableHostLog(line.log);
    g_running = line.version ? nullptr : line.command;
    try {
        return RunLine(line, arguments.empty());
    } catch (...) {
        return FailRunning();
    }
}
