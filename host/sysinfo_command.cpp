// sysinfo: the facts the module's utility library knows about this machine.
#include <string>

#include "host/command.h"
#include "host/json_writer.h"
#include "host/text_output.h"
#include "platform/session.h"
#include "platform/version.h"
#include "platform/windows_dir.h"

namespace {

// Collects facts about Windows, the session, the processor, the fixed disks and the machine model,
// and reports them as one JSON document or as aligned text. Read functions fill plain structs, and
// the JSON and text writers take those structs by const reference, so both forms show the same
// values. The Windows predicates are the exception: they are evaluated while the report is being
// written. With --cpuid, a recorded snapshot is decoded into the same ProcessorFacts that a live
// reading fills, so one pair of writers serves both, and only the processor section comes out.
struct WindowsFacts {
    DWORD platformId = 0, major = 0, minor = 0, build = 0;
    char csd[128] = {};
    bool terminalServer = false;
    char windowsDir[MAX_PATH + 1] = {};
};

// The struct's initialisers matter here: a field that a library call leaves untouched is reported
// as 0 or as an empty text, not as stack garbage.
WindowsFacts ReadWindowsFacts()
{
    WindowsFacts facts;
    GetOSVersion(&facts.platformId, &facts.major, &facts.minor, &facts.build, facts.csd);
    facts.terminalServer = IsTerminalServer() != 0;
    GetWindowsDir(facts.windowsDir, sizeof facts.windowsDir);
    return facts;
}

// The predicates by name; those with arguments at the arguments the
// module itself asks.
struct NamedAnswer {
    std::string name;
    // Kept as an int, not a bool, so that a library function's own return value is shown and a
    // plain number can share the list.
    int answer;
};

// The order built here is the order of the report: first the rule table, then the fixed questions.
// A rule added to kVersionRules appears in both output forms with no change here.
std::vector<NamedAnswer> PredicateAnswers()
{
    std::vector<NamedAnswer> answers;
    for (size_t i = 0; i < kVersionRuleCount; ++i) answers.push_back({kVersionRules[i].name, EvaluateVersionRule(kVersionRules[i])});
    // The argument is part of the name because the name becomes the JSON key: 10 gives
    // "IsWinNTMajor(10)", which keeps the five answers apart.
    for (DWORD major : {3u, 4u, 5u, 6u, 10u}) answers.push_back({"IsWinNTMajor(" + std::to_string(major) + ")", IsWinNTMajor(major)});
    answers.push_back({"IsWinNTAtLeast(5,1)", IsWinNTAtLeast(5, 1)});
    answers.push_back({"IsNTWorkstation", IsNTWorkstation()});
    answers.push_back({"IsNTServer", IsNTServer()});
    answers.push_back({"IsUserAdmin", IsUserAdmin()});
    return answers;
}

// Adds a member to the object the caller has already opened, and closes both objects it opens
// itself, so the caller can go on with the next section.
void WriteWindowsJson(JsonWriter& json, const WindowsFacts& facts)
{
    json.Key("windows").BeginObject();
    json.Key("platform_id").Number(facts.platformId);
    json.Key("major").Number(facts.major);
    json.Key("minor").Number(facts.minor);
    json.Key("build").Number(facts.build);
    json.Key("csd").Ansi(facts.csd);
    json.Key("predicates").BeginObject();
    for (const NamedAnswer& answer : PredicateAnswers()) json.Key(answer.name.c_str()).Number(answer.answer);
    json.EndObject();
    json.Key("terminal_server").Bool(facts.terminalServer);
    json.Key("windows_dir").Ansi(facts.windowsDir);
    json.EndObject();
}

// These fields have no initialisers, so ReadSessionFacts has to assign each one. A field added
// here also needs a line there and one in SessionAnswers to be reported.
struct SessionFacts {
    int remoteClient, remoteSession, os64, ia64, amd64, wow64, nt51ClientX64, server2003X64, compatMode;
    WORD architecture;
};

SessionFacts ReadSessionFacts()
{
    SessionFacts s;
    s.remoteClient = IsRemoteClient();
    s.remoteSession = IsRemoteSession();
    s.os64 = IsOS64Bit();
    s.ia64 = IsOSIA64();
    s.amd64 = IsOSAMD64();
    // GetCurrentProcess returns a pseudo-handle, which needs no closing.
    s.wow64 = IsProcessWow64(GetCurrentProcess());
    s.nt51ClientX64 = IsNT51ClientX64();
    s.server2003X64 = IsServer2003X64();
    s.compatMode = IsCompatModeActive();
    s.architecture = GetNativeProcessorArchitecture();
    return s;
}

// Gives the session facts the same shape as the predicates, so PrintAnswers and the JSON loop can
// share it. The names serve as text labels and as JSON keys, so renaming one changes both outputs.
// The last entry is an architecture number, not a yes or no.
std::vector<NamedAnswer> SessionAnswers(const SessionFacts& s)
{
    return {{"IsRemoteClient", s.remoteClient},     {"IsRemoteSession", s.remoteSession},
            {"IsOS64Bit", s.os64},                  {"IsOSIA64", s.ia64},
            {"IsOSAMD64", s.amd64},                 {"IsProcessWow64", s.wow64},
            {"IsNT51ClientX64", s.nt51ClientX64},   {"IsServer2003X64", s.server2003X64},
            {"IsCompatModeActive", s.compatMode},   {"native_architecture", s.architecture}};
}

void WriteSessionJson(JsonWriter& json, const SessionFacts& facts)
{
    json.Key("session").BeginObject();
    for (const NamedAnswer& answer : SessionAnswers(facts)) json.Key(answer.name.c_str()).Number(answer.answer);
    json.EndObject();
}

void PrintAnswers(const char* title, const std::vector<NamedAnswer>& answers)
{
    TextOutput& out = StandardOutput();
    out.LineAnsi(title);
    for (const NamedAnswer& answer : answers) {
        std::string name = answer.name;
        // Pads the name to 22 columns so that the values line up: "IsOSIA64" has 8 characters and
        // gets 14 spaces. A longer name keeps its full length, since a plain resize to 22 would
        // cut it.
        name.resize(name.size() < 22 ? 22 : name.size(), ' ');
        out.LineAnsi("    " + name + std::to_string(answer.answer));
    }
}

void PrintWindowsText(const WindowsFacts& facts)
{
    TextOutput& out = StandardOutput();
    out.LineAnsi("Windows");
    out.LineAnsi("  platform id      " + std::to_string(facts.platformId));
    out.LineAnsi("  version          " + std::to_string(facts.major) + "." + std::to_string(facts.minor) + " build " +
                 std::to_string(facts.build));
    out.LineAnsi(std::string("  service pack     ") + facts.csd);
    out.LineAnsi(std::string("  terminal server  ") + (facts.terminalServer ? "yes" : "no"));
    out.LineAnsi(std::string("  Windows folder   ") + facts.windowsDir);
    PrintAnswers("  predicates", PredicateAnswers());
}

}  // namespace

int RunSysinfo(CommandArgs& args, const GlobalOptions& options)
{
    std::vector<std::string> positionals;
    std::string error;
    if (!args.Positionals(positionals, error)) return Fail(kExitUsage, error);
    if (!positionals.empty()) return Fail(kExitUsage, "sysinfo takes no arguments");

    const WindowsFacts windows = ReadWindowsFacts();
    const SessionFacts session = ReadSessionFacts();
    if (options.json) {
        JsonWriter json;
        json.BeginObject();
        WriteWindowsJson(json, windows);
        WriteSessionJson(json, session);
        json.EndObject();
        StandardOutput().WriteUtf8(json.Text() + "\n");
    } else {
        PrintWindowsText(windows);
        PrintAnswers("Session", SessionAnswers(session));
    }
    return kExitOk;
}
