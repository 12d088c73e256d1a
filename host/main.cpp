// MERIDAN.EXE: a stand-in for the product's host. It drives VESKARO.DLL
// through its exports and offers the module's operations as commands.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/log_exports.h"
#include "host/text_output.h"

namespace {

const Command kCommands[] = {
    {"capture", "[--width N] [--archive FILE] [--json]", "capture the configuration files and show the report", RunCapture},
    {"show", "FILE [--width N] [--json]", "show a stored capture as the report", RunShow},
    {"restore", "NAME --to PATH [--from FILE]", "write a captured file (NAME or FOLDER\\NAME) back to PATH", RunRestore},
    {"diff", "OLD NEW [--context N] [--stat] [--json]", "what changed between two captures (stored, or - for this machine); exit 0 same, 1 different, 2 trouble", RunDiff},
    {"sysinfo", "[--cpuid FILE] [--json]", "show what the module knows of this Windows, or of a recorded processor", RunSysinfo},
    {"expand", "TEXT [--json]", "expand the path macros of TEXT", RunExpand},
    {"fileinfo", "PATH [--json]", "show the executable kind and version information of a file", RunFileinfo},
    {"hexdump", "FILE [--prefix TEXT] [--lf] [--no-heading]", "print the hex dump of a file", RunHexdump},
    {"phrases", "encode|decode TEXT", "turn known phrases into their codes, or back", RunPhrases},
    {"register", "PATTERN FLAGS", "register add-on files to capture (AddOnCfgFiles value)", RunRegister},
    {"unregister", "PATTERN", "remove an add-on registration", RunUnregister},
};

const Command* FindCommand(const std::string& name)
{
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

void PrintUsage()
{
    std::string text =
        "usage: MERIDAN.EXE COMMAND [OPTIONS]\n"
        "\n"
        "commands:\n";
    for (const Command& command : kCommands) {
        text += std::string("  ") + command.name + " " + command.usage + "\n      " + command.summary + "\n";
    }
    text +=
        "\n"
        "options of every command:\n"
        "  --json    print one JSON document (UTF-8)\n"
        "  --utf8    print UTF-8 also on a Windows console\n"
        "  --log     show the module's debug log on stderr\n"
        "  --help    show this text\n"
        "\n"
        "exit codes: 0 success, 1 failed operation, 2 bad usage\n";
    StandardOutput().WriteUtf8(text);
}

}  // namespace

int main(int argc, char** argv)
{
    CommandArgs global(std::vector<std::string>(argv + 1, argv + argc));
    ConfigureOutput(global.TakeFlag("--utf8"));
    GlobalOptions options;
    options.json = global.TakeFlag("--json");
    EnableHostLog(global.TakeFlag("--log"));
    const bool help = global.TakeFlag("--help") || global.TakeFlag("-h");
    const std::vector<std::string>& rest = global.Rest();
    if (help) {
        PrintUsage();
        return kExitOk;
    }
    if (rest.empty()) {
        PrintUsage();
        return kExitUsage;
    }
    const Command* command = FindCommand(rest.front());
    if (!command) return Fail(kExitUsage, "unknown command " + rest.front() + " (see --help)");

    CommandArgs args(std::vector<std::string>(rest.begin() + 1, rest.end()));
    try {
        return command->run(args, options);
    } catch (const std::exception& e) {
        return Fail(kExitFailed, e.what());
    } catch (...) {
        return Fail(kExitFailed, "the operation failed");
    }
}
