// sysinfo: the facts the module's utility library knows about this machine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/unique_resource.h"
#include "host/commands/command.h"
#include "host/client/file_access.h"
#include "host/output/json_writer.h"
#include "host/stored/standard_input.h"
#include "host/output/text_output.h"
#include "hardware/cpu_clock.h"
#include "hardware/cpu_identity.h"
#include "hardware/cpuid_snapshot.h"
#include "hardware/disk_space.h"
#include "hardware/machine_model.h"
#include "platform/session.h"
#include "platform/version.h"
#include "platform/windows_dir.h"

namespace {

struct WindowsFacts {
    DWORD platformId = 0, major = 0, minor = 0, build = 0;
    char csd[128] = {};
    bool terminalServer = false;
    char windowsDir[MAX_PATH + 1] = {};
};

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
    int answer;
};

std::vector<NamedAnswer> PredicateAnswers()
{
    std::vector<NamedAnswer> answers;
    for (size_t i = 0; i < kVersionRuleCount; ++i) answers.push_back({kVersionRules[i].name, EvaluateVersionRule(kVersionRules[i])});
    for (DWORD major : {3u, 4u, 5u, 6u, 10u}) answers.push_back({"IsWinNTMajor(" + std::to_string(major) + ")", IsWinNTMajor(major)});
    answers.push_back({"IsWinNTAtLeast(5,1)", IsWinNTAtLeast(5, 1)});
    answers.push_back({"IsNTWorkstation", IsNTWorkstation()});
    answers.push_back({"IsNTServer", IsNTServer()});
    answers.push_back({"IsUserAdmin", IsUserAdmin()});
    return answers;
}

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
    s.wow64 = IsProcessWow64(GetCurrentProcess());
    s.nt51ClientX64 = IsNT51ClientX64();
    s.server2003X64 = IsServer2003X64();
    s.compatMode = IsCompatModeActive();
    s.architecture = GetNativeProcessorArchitecture();
    return s;
}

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
        name.resize(name.size() < 22 ? 22 : name.size(), ' ');
        out.LineAnsi("    " + name + std::to_string(answer.answer));
    }
}

struct ProcessorFacts {
    BOOL cpuid = FALSE;
    DWORD highestLeaf = 0;
    WORD type = 0, family = 0, model = 0, stepping = 0;
    char vendor[17] = {};
    DWORD features = 0;
    char brandHead[17] = {};
    std::string maker, name, qualifier;
};

ProcessorFacts ReadProcessorFacts()
{
    ProcessorFacts p;
    p.cpuid = IsCpuidSupported(&p.highestLeaf);
    GetCpuSignature(&p.type, &p.family, &p.model, &p.stepping, p.vendor, &p.features);
    if (!GetCpuBrandHead(p.brandHead)) p.brandHead[0] = '\0';
    char maker[256] = {}, name[256] = {}, qualifier[256] = {};
    GetCpuDisplayName(maker, sizeof maker, name, sizeof name, qualifier, sizeof qualifier);
    p.maker = maker;
    p.name = name;
    p.qualifier = qualifier;
    return p;
}

// A recorded processor is named with the site's overrides, but not after
// this machine's own processor name.
class RecordedCpuRegistry : public CpuNameRegistry {
public:
    bool ProcessorNameString(std::string&) const override { return false; }
    bool KbdataValue(const std::string& name, std::string& text) const override
    {
        return PlatformCpuNameRegistry().KbdataValue(name, text);
    }
};

ProcessorFacts DecodeProcessorFacts(const CpuidSnapshot& snapshot)
{
    ProcessorFacts p;
    const CpuSignature sig = DecodeCpuSignature(snapshot);
    p.cpuid = sig.hasCpuid ? TRUE : FALSE;
    p.highestLeaf = sig.hasCpuid ? snapshot.leaf0.eax : 0;
    p.type = sig.type;
    p.family = sig.family;
    p.model = sig.model;
    p.stepping = sig.stepping;
    std::memcpy(p.vendor, sig.vendor, sizeof p.vendor);
    p.features = sig.features;
    if (sig.hasCpuid) {
        const std::string brand = CpuBrandString(snapshot);  // the head is its first 16 bytes
        brand.copy(p.brandHead, std::min<size_t>(16, brand.size()));
    }
    const CpuDisplayName d = ResolveCpuDisplayName(snapshot, RecordedCpuRegistry());
    p.maker = d.maker;
    p.name = d.name;
    p.qualifier = d.qualifier;
    return p;
}

struct HardwareFacts {
    ProcessorFacts cpu;
    int32_t rawMhz = 0, nominalMhz = 0;
    struct Disk {
        std::string root;
        BOOL result;
        double total, free;
        int cluster;
    };
    std::vector<Disk> disks;
    BOOL modelFound = FALSE;
    char modelCode[128] = {}, modelName[128] = {}, productNumber[128] = {}, note[128] = {};
};

// The one rule for a disk figure, text and JSON alike: whole megabytes,
// the fraction dropped, so that no figure claims more than there is.
int64_t WholeMegabytes(double megabytes) { return megabytes > 0 ? static_cast<int64_t>(megabytes) : 0; }

HardwareFacts ReadHardwareFacts()
{
    HardwareFacts h;
    h.cpu = ReadProcessorFacts();
    h.rawMhz = GetCpuClockRaw();
    h.nominalMhz = NormalizeCpuClock(h.rawMhz);
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if (!(drives & (1u << letter))) continue;
        const std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
        if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED) continue;
        HardwareFacts::Disk disk{root, FALSE, 0, 0, 0};
        disk.result = GetDiskSpace(root.c_str(), &disk.total, &disk.free, &disk.cluster);
        h.disks.push_back(disk);
    }
    h.modelFound = GetMachineModel(h.modelCode, h.modelName, h.productNumber, h.note);
    return h;
}

void WriteProcessorJson(JsonWriter& json, const ProcessorFacts& p)
{
    json.Key("cpu").BeginObject();
    json.Key("cpuid").Bool(p.cpuid != FALSE);
    json.Key("type").Number(p.type).Key("family").Number(p.family).Key("model").Number(p.model);
    json.Key("stepping").Number(p.stepping);
    json.Key("vendor").Ansi(p.vendor).Key("features").Number(p.features).Key("brand_head").Ansi(p.brandHead);
    json.Key("maker").Ansi(p.maker).Key("name").Ansi(p.name).Key("qualifier").Ansi(p.qualifier);
    json.EndObject();
}

void WriteHardwareJson(JsonWriter& json, const HardwareFacts& h)
{
    WriteProcessorJson(json, h.cpu);
    json.Key("clock").BeginObject();
    json.Key("raw_mhz").Number(h.rawMhz).Key("nominal_mhz").Number(h.nominalMhz);
    json.Key("method").Utf8((h.cpu.features & 0x10) ? "time-stamp counter" : "bit scan");
    json.EndObject();
    json.Key("disks").BeginArray();
    for (const HardwareFacts::Disk& disk : h.disks) {
        json.BeginObject().Key("root").Ansi(disk.root).Key("result").Bool(disk.result != FALSE);
        json.Key("total_mb").Number(WholeMegabytes(disk.total)).Key("free_mb").Number(WholeMegabytes(disk.free));
        json.Key("cluster_size").Number(disk.cluster).EndObject();
    }
    json.EndArray();
    json.Key("machine_model").BeginObject();
    json.Key("result").Bool(h.modelFound != FALSE).Key("code").Ansi(h.modelCode).Key("name").Ansi(h.modelName);
    json.Key("product_number").Ansi(h.productNumber).Key("note").Ansi(h.note);
    json.EndObject();
}

void PrintProcessorText(const ProcessorFacts& p)
{
    TextOutput& out = StandardOutput();
    char line[512];
    out.LineAnsi("Processor");
    std::snprintf(line, sizeof line, "  CPUID            %s (highest leaf %lu)", p.cpuid ? "yes" : "no", p.highestLeaf);
    out.LineAnsi(line);
    std::snprintf(line, sizeof line, "  signature        type %u, family %u, model %u, stepping %u", p.type, p.family,
                  p.model, p.stepping);
    out.LineAnsi(line);
    // The vendor and brand texts may come from a customer's recorded
    // snapshot: shown with their control bytes escaped.
    std::snprintf(line, sizeof line, "  vendor           %s, features 0x%08lX", p.vendor, p.features);
    out.LineAnsi(ShowControlBytes(line));
    out.LineAnsi(ShowControlBytes("  display name     " + p.maker + " | " + p.name + " |" + p.qualifier));
}

void PrintHardwareText(const HardwareFacts& h)
{
    TextOutput& out = StandardOutput();
    char line[512];
    PrintProcessorText(h.cpu);
    std::snprintf(line, sizeof line, "  clock            %ld MHz measured, %ld MHz nominal", static_cast<long>(h.rawMhz),
                  static_cast<long>(h.nominalMhz));
    out.LineAnsi(line);
    out.LineAnsi("Disks");
    for (const HardwareFacts::Disk& disk : h.disks) {
        std::snprintf(line, sizeof line, "  %s  %s  total %lld MB, free %lld MB, cluster %d bytes", disk.root.c_str(),
                      disk.result ? "ok    " : "failed", static_cast<long long>(WholeMegabytes(disk.total)),
                      static_cast<long long>(WholeMegabytes(disk.free)), disk.cluster);
        out.LineAnsi(line);
    }
    // The model texts are read from the maker's files as they are.
    out.LineAnsi("Machine model");
    if (h.modelFound)
        out.LineAnsi(ShowControlBytes(std::string("  ") + h.modelCode + ": " + h.modelName + " (" + h.productNumber +
                                      ") " + h.note));
    else
        out.LineAnsi(ShowControlBytes(std::string("  not found") +
                                      (h.modelCode[0] ? std::string(" (code ") + h.modelCode + ")" : "")));
}

void PrintWindowsText(const WindowsFacts& facts)
{
    TextOutput& out = StandardOutput();
    out.LineAnsi("Windows");
    out.LineAnsi("  platform id      " + std::to_string(facts.platformId));
    out.LineAnsi("  version          " + std::to_string(facts.major) + "." + std::to_string(facts.minor) + " build " +
                 std::to_string(facts.build));
    out.LineAnsi("  service pack     " + ShowControlBytes(facts.csd));
    out.LineAnsi(std::string("  terminal server  ") + (facts.terminalServer ? "yes" : "no"));
    out.LineAnsi("  Windows folder   " + ShowControlBytes(facts.windowsDir));
    PrintAnswers("  predicates", PredicateAnswers());
}

// A recorded snapshot is a few hundred bytes of text.
constexpr DWORD kMaxSnapshotBytes = 64 * 1024;

// sysinfo --cpuid FILE: the processor section for a recorded snapshot.
int PrintRecordedProcessor(const std::string& path, const GlobalOptions& options)
{
    std::string text, error;
    if (!ReadSmallFile(path, kMaxSnapshotBytes, "a CPUID snapshot", text, error)) return Fail(kExitFailed, error);
    CpuidSnapshot snapshot;
    SnapshotError snapshotError;
    if (!ParseCpuidSnapshot(text, snapshot, &snapshotError)) {
        const std::string source = path == kStandardInputName ? std::string("standard input") : path;
        return Fail(kExitFailed, source + " is not a CPUID snapshot: " + DescribeSnapshotError(snapshotError));
    }
    const ProcessorFacts processor = DecodeProcessorFacts(snapshot);
    if (options.json) {
        JsonWriter json;
        json.BeginObject();
        json.Key("snapshot").Ansi(path);
        WriteProcessorJson(json, processor);
        json.EndObject();
        PrintJson(json);
    } else {
        StandardOutput().LineAnsi("Recorded snapshot " +
                                  (path == kStandardInputName ? std::string("from standard input") : ShowControlBytes(path)));
        PrintProcessorText(processor);
    }
    return kExitOk;
}

}  // namespace

int RunSysinfo(const Arguments& args, const GlobalOptions& options)
{
    if (const std::string* cpuidFile = args.Value("--cpuid")) return PrintRecordedProcessor(*cpuidFile, options);

    const WindowsFacts windows = ReadWindowsFacts();
    const SessionFacts session = ReadSessionFacts();
    const HardwareFacts hardware = ReadHardwareFacts();
    if (options.json) {
        JsonWriter json;
        json.BeginObject();
        WriteWindowsJson(json, windows);
        WriteSessionJson(json, session);
        WriteHardwareJson(json, hardware);
        json.EndObject();
        PrintJson(json);
    } else {
        PrintWindowsText(windows);
        PrintAnswers("Session", SessionAnswers(session));
        PrintHardwareText(hardware);
    }
    return kExitOk;
}
