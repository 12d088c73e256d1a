// MERIDAN.EXE: a stand-in for the product's host. It drives VESKARO.DLL
// through its exports and offers the module's operations as commands.
#include <string>
#include <vector>

#include "host/command.h"
#include "host/log_exports.h"
#include "host/text_output.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine line = ParseCommandLine(arguments);
    ConfigureOutput(line.utf8);
    EnableHostLog(line.log);
    if (line.help) {
        if (line.command) StandardOutput().WriteUtf8(CommandHelpText(*line.command));
        else StandardOutput().WriteUtf8(HelpText());
        return kExitOk;
    }
    if (arguments.empty()) {
        StandardError().WriteUtf8(HelpText());
        return kExitUsage;
    }
    if (!line.error.empty()) return Fail(kExitUsage, line.error);

    // --version answers for any command it is given with.
    const auto run = line.version ? RunVersion : line.command->run;
    const std::string name = line.version ? "version" : line.command->name;
    try {
        return run(line.args, line.options);
    } catch (const std::bad_alloc&) {
        return Fail(kExitFailed, name + " ran out of memory");
    } catch (...) {
        // No library's exception text reaches the user.
        return Fail(kExitFailed, name + " failed unexpectedly");
    }
}
