// The command table: one row per command, read by the parser, the help and
// the usage errors alike.
#include "host/command.h"

const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = {
        {"capture", {}, {}, {{"--width", "N"}, {"--archive", "FILE"}, {"--html", "FILE"}},
         "capture the configuration files and show the report; --html writes one HTML page instead (with --json: both)",
         RunCapture},
        {"show", {{"FILE"}}, {}, {{"--width", "N"}, {"--html", "FILE"}},
         "show a stored capture as the report; --html writes one HTML page instead (with --json: both)", RunShow},
        {"restore", {{"NAME"}}, {"--lines"}, {{"--to", "PATH", true}, {"--from", "FILE"}, {"--record", "N"}},
         "write a captured file (NAME or FOLDER\\NAME, or record N of the capture) back to PATH", RunRestore},
        {"diff", {{"OLD"}, {"NEW"}}, {"--stat"}, {{"--context", "N"}, {"--html", "FILE"}},
         "what changed between two captures (stored, or - for this machine); exit 0 same, 1 different, 2 trouble; "
         "--html writes one HTML page instead (with --stat or --json: both)",
         RunDiff},
        {"sysinfo", {}, {}, {{"--cpuid", "FILE"}}, "show what the module knows of this Windows, or of a recorded processor",
         RunSysinfo},
        {"expand", {{"TEXT"}}, {}, {}, "expand the path macros of TEXT", RunExpand},
        {"fileinfo", {{"PATH"}}, {}, {}, "show the executable kind and version information of a file", RunFileinfo},
        {"hexdump", {{"FILE"}}, {"--lf", "--no-heading"}, {{"--prefix", "TEXT"}}, "print the hex dump of a file",
         RunHexdump},
        {"phrases", {{"encode|decode"}, {"TEXT"}}, {}, {}, "turn known phrases into their codes, or back", RunPhrases},
        {"register", {{"PATTERN"}, {"FLAGS"}}, {}, {},
         "register add-on files to capture (an AddOnCfgFiles value)", RunRegister},
        {"unregister", {{"PATTERN"}}, {}, {}, "remove an add-on registration", RunUnregister},
    };
    return commands;
}
