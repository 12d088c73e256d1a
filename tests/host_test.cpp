// MERIDAN.EXE as a user runs it, every command: exit codes, a fragment of
// the output, the shape of --json, and the usage texts the command table
// gives to the help and to the errors alike.
#include <gtest/gtest.h>

#include <cstring>

#include "cfgfile/cfg_file_archive.h"
#include "classlib/unique_resource.h"
#include "tests/support/addon_registry.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"
#include "util/hex_dump.h"
#include "util/product_keys.h"
#include "util/registry.h"

namespace {

test::ProcessResult Meridan(const std::vector<std::string>& args)
{
    return test::RunProcess(test::BinDir() + "MERIDAN.EXE", args);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The one-line message of a failed run.
void ExpectOneLineError(const test::ProcessResult& run)
{
    EXPECT_EQ(run.err.rfind("MERIDAN: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

struct Case {
    std::vector<std::string> args;
    DWORD exitCode;
    std::string fragment;  // of stdout on success, of stderr on failure
};

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& row : cases) {
        const test::ProcessResult run = Meridan(row.args);
        const std::string where = row.args.empty() ? std::string("(none)") : row.args[0];
        EXPECT_EQ(run.exitCode, row.exitCode) << where << ": " << run.err;
        if (row.exitCode != 0) ExpectOneLineError(run);
        EXPECT_TRUE(Contains(row.exitCode ? run.err : run.out, row.fragment))
            << where << ": wanted " << row.fragment << " in " << run.out << run.err;
    }
}

TEST(HostTest, UsageErrors)
{
    RunCases({
        {{"--json"}, 2, "no command given"},
        {{"nosuch"}, 2, "unknown command nosuch"},
        {{"capture", "--bogus"}, 2, "unknown option --bogus"},
        {{"capture", "extra"}, 2, "unexpected argument extra"},
        {{"capture", "--json", "--json"}, 2, "--json given twice"},
        {{"capture", "--width", "10", "--width", "20"}, 2, "--width given twice"},
        {{"capture", "--width"}, 2, "--width needs N"},
        {{"capture", "--width", "wide"}, 2, "not wide"},
        {{"restore", "win.ini"}, 2, "restore needs --to PATH"},
        {{"expand"}, 2, "missing TEXT"},
        {{"phrases", "shout", "x"}, 2, "encode or decode, not shout"},
        {{"register", "", "ALL"}, 2, "the pattern is empty"},
        {{"register", "x.ini", ""}, 2, "the flags are empty"},
        // Keywords are case-sensitive: "all" would never match.
        {{"register", "x.ini", "all"}, 2, "ALL, 9X, 95, 98, ME, NT3"},
        {{"register", "x.ini", "BIN"}, 2, "name no Windows"},
        {{"unregister", ""}, 2, "the pattern is empty"},
    });

    // Nothing at all: the help, on stderr.
    const test::ProcessResult bare = Meridan({});
    EXPECT_EQ(bare.exitCode, 2u);
    EXPECT_TRUE(bare.out.empty());
    EXPECT_TRUE(Contains(bare.err, "commands:"));
}

TEST(HostTest, HelpAndErrorsShowTheSameUsage)
{
    const test::ProcessResult help = Meridan({"--help"});
    ASSERT_EQ(help.exitCode, 0u);
    const struct {
        std::vector<std::string> args;
        const char* usage;
    } rows[] = {
        {{"restore", "x"}, "restore NAME --to PATH [--from FILE]"},
        {{"hexdump"}, "hexdump FILE [--prefix TEXT] [--lf] [--no-heading]"},
        {{"capture", "x"}, "capture [--width N] [--archive FILE]"},
        {{"register", "x"}, "register PATTERN FLAGS"},
        {{"phrases", "encode"}, "phrases encode|decode TEXT"},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(Contains(help.out, "  " + std::string(row.usage) + "\n")) << row.usage;
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_TRUE(Contains(run.err, "(usage: " + std::string(row.usage) + ")\n")) << run.err;
    }
    const test::ProcessResult one = Meridan({"hexdump", "--help"});
    EXPECT_EQ(one.exitCode, 0u);
    EXPECT_TRUE(Contains(one.out, "usage: MERIDAN.EXE hexdump FILE")) << one.out;
}

TEST(HostTest, VersionsOfTheHostAndOfTheModule)
{
    const std::string text = "MERIDAN.EXE 3.20.10.23\nVESKARO.DLL 3.20.10.23 (" + test::BinDir() + "VESKARO.DLL)\n";
    RunCases({
        {{"version"}, 0, text},
        {{"--version"}, 0, text},
        {{"capture", "--version"}, 0, text},
        {{"version", "--json"}, 0, "{\"host\":\"3.20.10.23\",\"module\":\"3.20.10.23\",\"module_path\":"},
        {{"version", "now"}, 2, "unexpected argument now"},
    });
}

TEST(HostTest, HabitsOfTheCommandLine)
{
    RunCases({
        // Help of a command that does not exist is a usage error.
        {{"nosuch", "--help"}, 2, "unknown command nosuch (see --help)"},
        {{"captur"}, 2, "unknown command captur; did you mean capture?"},
        {{"capture", "--widht", "30"}, 2, "did you mean --width?"},
        {{"-h"}, 0, "commands:\n"},
        {{"show", "-h"}, 0, "; - reads it from standard"},
        // Too narrow for a line's number and a character.
        {{"capture", "--width=1"}, 2, "--width takes a number from 14 to 100000, not 1"},
        {{"show", "x", "--width", "13"}, 2, "from 14 to 100000, not 13"},
        {{"capture", "--width=14", "--archive"}, 2, "--archive needs FILE"},
        {{"hexdump", "x", "--lf=yes"}, 2, "--lf takes no value"},
    });
    for (const char* command : {"capture", "show", "restore", "diff", "sysinfo", "expand", "fileinfo", "hexdump",
                                "phrases", "register", "unregister", "registrations", "version"}) {
        const test::ProcessResult help = Meridan({command, "--help"});
        EXPECT_EQ(help.exitCode, 0u) << command;
        EXPECT_TRUE(Contains(help.out, "\nexample:\n  MERIDAN.EXE " + std::string(command))) << help.out;
        for (size_t start = 0, end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 80u) << command << ": " << help.out.substr(start, end - start);
    }
    const test::ProcessResult general = Meridan({"--help"});
    for (size_t start = 0, end; (end = general.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << general.out.substr(start, end - start);

    // --width=N is --width N, and the narrowest width still shows every line.
    const test::ProcessResult narrow = Meridan({"capture", "--width=14"});
    EXPECT_EQ(narrow.exitCode, 0u) << narrow.err;
    EXPECT_EQ(narrow.out, Meridan({"capture", "--width", "14"}).out);
    EXPECT_TRUE(Contains(narrow.out, "0000 : ")) << narrow.out.substr(0, 300);
}

TEST(HostTest, StandardInputForShowAndForARecordedProcessor)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("capture.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    const std::string program = test::BinDir() + "MERIDAN.EXE";

    const test::ProcessResult fromFile = Meridan({"show", archive});
    const test::ProcessResult piped = test::RunProcessWithInput(program, {"show", "-"}, test::ReadFileBytes(archive));
    EXPECT_EQ(piped.exitCode, 0u) << piped.err;
    EXPECT_EQ(piped.out, fromFile.out);
    EXPECT_TRUE(Contains(piped.out, "[win.ini]")) << piped.out;

    const struct {
        const char* input;
        const char* message;
    } faults[] = {
        {"", "MERIDAN: standard input is empty, not a stored capture\n"},
        {"not a capture at all", "MERIDAN: standard input is not a stored capture, or it is damaged or truncated\n"},
    };
    for (const auto& fault : faults) {
        const test::ProcessResult run = test::RunProcessWithInput(program, {"show", "-"}, fault.input);
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.err, fault.message);
        EXPECT_TRUE(run.out.empty());
    }

    const std::string snapshot = test::BuildDir() + "tests\\fixtures\\cpuid\\amd-k5--amd-k5-pr100.txt";
    const test::ProcessResult recorded = Meridan({"sysinfo", "--cpuid", snapshot});
    ASSERT_EQ(recorded.exitCode, 0u) << recorded.err;
    const test::ProcessResult pipedCpuid =
        test::RunProcessWithInput(program, {"sysinfo", "--cpuid", "-"}, test::ReadFileBytes(snapshot));
    EXPECT_EQ(pipedCpuid.exitCode, 0u) << pipedCpuid.err;
    EXPECT_EQ(pipedCpuid.out.substr(pipedCpuid.out.find('\n')), recorded.out.substr(recorded.out.find('\n')));
    EXPECT_EQ(pipedCpuid.out.rfind("Recorded snapshot from standard input\n", 0), 0u) << pipedCpuid.out;
    const test::ProcessResult notSnapshot = test::RunProcessWithInput(program, {"sysinfo", "--cpuid", "-"}, "hello\n");
    EXPECT_EQ(notSnapshot.exitCode, 1u);
    EXPECT_TRUE(Contains(notSnapshot.err, "standard input is not a CPUID snapshot: line 1")) << notSnapshot.err;
}

TEST(HostTest, TextCommands)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    RunCases({
        {{"expand", "$(WINDIR)\\x.ini"}, 0, std::string(windows).substr(3) + "\\x.ini"},
        // After -- a text that looks like an option is an argument.
        {{"expand", "--", "--json"}, 0, "--json\n"},
        {{"phrases", "encode", "(c) Copyright"}, 0, "(c) &12#\n"},
        {{"phrases", "decode", "&12#!"}, 0, "Copyright!\n"},
        {{"--json", "phrases", "decode", "&12#"}, 0, "{\"text\":\"&12#\",\"decoded\":\"Copyright\"}\n"},
        {{"expand", "x", "--json"}, 0, "{\"text\":\"x\",\"expanded\":\"x\"}\n"},
    });
}

TEST(HostTest, Sysinfo)
{
    RunCases({
        {{"sysinfo"}, 0, "Windows folder"},
        {{"sysinfo", "--json"}, 0, "\"session\":{\"IsRemoteClient\":"},
        {{"sysinfo", "now"}, 2, "unexpected argument now"},
    });
    const test::ProcessResult json = Meridan({"sysinfo", "--json"});
    EXPECT_EQ(json.out.rfind("{\"windows\":{\"platform_id\":", 0), 0u) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"cpu\":{") && Contains(json.out, "\"disks\":[")) << json.out;

    // A customer's snapshot whose vendor text holds an ESC.
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("esc.txt"), "flags ac=1 id=1\nleaf 00000000 00000001 1B5B3331 6D6E6900 656C6574\n");
    const test::ProcessResult recorded = Meridan({"sysinfo", "--cpuid", dir.File("esc.txt")});
    EXPECT_EQ(recorded.exitCode, 0u) << recorded.err;
    EXPECT_TRUE(Contains(recorded.out, "13[\\x1Btele")) << recorded.out;
    EXPECT_FALSE(Contains(recorded.out, "\x1B")) << "a raw ESC reached the output";
}

// The module's own one-buffer dump of bytes, as the host must print it.
std::string ModuleDump(const std::string& bytes, const char* prefix, int crlf, int heading)
{
    const auto count = static_cast<unsigned>(bytes.size());
    const unsigned size = HexDumpBufferSize(count, crlf, prefix, heading);
    std::string text(size, '\0');
    EXPECT_EQ(HexDumpEx(&text[0], size, bytes.data(), 0, count, crlf, prefix, heading), 0u);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The module's dump with its offset column one width, digits wide, from the
// first line to the last, and the heading's ADDR and rule widened to match.
std::string WithOffsetWidth(const std::string& dump, const std::string& prefix, int digits)
{
    std::string out;
    for (size_t start = 0; start < dump.size();) {
        size_t end = dump.find('\n', start);
        end = end == std::string::npos ? dump.size() : end + 1;
        std::string line = dump.substr(start, end - start);
        const size_t widening = static_cast<size_t>(digits - 4);
        if (line.compare(prefix.size(), 4, "ADDR") == 0) line.insert(prefix.size() + 4, widening, ' ');
        else if (line.compare(prefix.size(), 4, "----") == 0) line.insert(prefix.size(), widening, '-');
        else line.insert(prefix.size(), static_cast<size_t>(digits) - (line.find(" : ") - prefix.size()), '0');
        out += line;
        start = end;
    }
    return out;
}

TEST(HostTest, HexdumpMatchesTheModulesDumpInEveryLayout)
{
    test::ScratchDir dir;
    std::string small;
    for (int i = 0; i < 77; ++i) small += static_cast<char>(i * 7);
    // Past 1 MiB, the size the host reads at a time, and past 64 KiB, where
    // offsets gain a digit: the offsets must run on from piece to piece.
    std::string big(1024 * 1024 + 40, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 12));
    test::WriteFileBytes(dir.File("small.bin"), small);
    test::WriteFileBytes(dir.File("big.bin"), big);
    test::WriteFileBytes(dir.File("empty.bin"), "");
    // Its last line starts at 0x10000: one line with five digits.
    const std::string edge = big.substr(0, 0x10001);
    test::WriteFileBytes(dir.File("edge.bin"), edge);

    // Up to 64 KiB the module's layout exactly; beyond, the offsets of the
    // whole dump as wide as its last offset needs.
    const struct {
        const char* file;
        const std::string& bytes;
        std::vector<std::string> options;
        const char* prefix;
        int crlf, heading, digits;
    } rows[] = {
        {"small.bin", small, {}, "", 1, 1, 4},
        {"small.bin", small, {"--lf", "--no-heading"}, "", 0, 0, 4},
        {"small.bin", small, {"--prefix", ">> "}, ">> ", 1, 1, 4},
        {"empty.bin", std::string(), {}, "", 1, 1, 4},
        {"big.bin", big, {"--lf"}, "", 0, 1, 6},
        {"edge.bin", edge, {"--prefix", "> "}, "> ", 1, 1, 5},
        {"edge.bin", edge, {"--no-heading"}, "", 1, 0, 5},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"hexdump", dir.File(row.file)};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const test::ProcessResult run = Meridan(args);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string module = ModuleDump(row.bytes, row.prefix, row.crlf, row.heading);
        EXPECT_TRUE(run.out == (row.digits == 4 ? module : WithOffsetWidth(module, row.prefix, row.digits)))
            << row.file << " " << row.options.size() << ": " << run.out.substr(0, 400);
    }
    // Every line of a dump past 1 MiB is as long as the heading.
    const test::ProcessResult wide = Meridan({"hexdump", dir.File("big.bin"), "--lf"});
    const size_t headingLength = wide.out.find('\n');
    EXPECT_EQ(wide.out.substr(0, headingLength), "ADDR   : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF");
    EXPECT_TRUE(Contains(wide.out, "\n000000 : ") && Contains(wide.out, "\n00FFF0 : ") && Contains(wide.out, "\n100020 : "));
    for (size_t start = 0, end; (end = wide.out.find('\n', start)) != std::string::npos && end + 1 < wide.out.size() - 80;
         start = end + 1)
        ASSERT_EQ(end - start, headingLength) << wide.out.substr(start, end - start);

    const test::ProcessResult json = Meridan({"hexdump", dir.File("small.bin"), "--json", "--lf"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_EQ(json.out.rfind("{\"path\":", 0), 0u) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"dump\":\"ADDR : 00 01") && Contains(json.out, "\\n0010 : "));
    EXPECT_TRUE(Contains(json.out, "\"bytes\":77}\n")) << json.out;
}

TEST(HostTest, HexdumpOfAFileBeingWrittenAndOfWhatIsNoFile)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("log.txt"), "abc");
    {
        // A writer that lets others read and write: the dump goes ahead.
        test::HeldFile writer(dir.File("log.txt"), "w", "rw");
        ASSERT_TRUE(writer.IsHeld());
        const test::ProcessResult run = Meridan({"hexdump", dir.File("log.txt"), "--no-heading"});
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_TRUE(Contains(run.out, "0000 : 61 62 63")) << run.out;
    }
    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    RunCases({
        {{"hexdump", dir.File("missing.bin")}, 1, "missing.bin: the file does not exist"},
        {{"hexdump", dir.File("folder")}, 1, "folder is a folder"},
        // A device never ends (/dev/zero) or can block a read for ever.
        {{"hexdump", "NUL"}, 1, "NUL is a device, not a file"},
        {{"hexdump", "Z:\\dev\\zero"}, 1, "is a device"},
        {{"fileinfo", "NUL"}, 1, "is a device"},
    });
}

TEST(HostTest, FileinfoOfExecutablesAndOfWhatCannotBeRead)
{
    test::ScratchDir dir;
    const std::string fixture = test::BuildDir() + "tests\\fixtures\\version_full.dll";
    RunCases({
        {{"fileinfo", test::BinDir() + "MERIDAN.EXE"}, 0, "32-bit Windows (PE)"},
        {{"fileinfo", fixture}, 0, "  version           "},
        {{"fileinfo", fixture, "--json"}, 0, "\"details\":{\"flags\":"},
    });

    // An MS-DOS header whose new-header offset cannot be sought.
    std::string dos(64, '\0');
    dos[0] = 'M';
    dos[1] = 'Z';
    dos[0x3F] = '\xF0';
    test::WriteFileBytes(dir.File("broken.exe"), dos);
    const test::ProcessResult broken = Meridan({"fileinfo", dir.File("broken.exe")});
    EXPECT_EQ(broken.exitCode, 0u) << broken.err;
    EXPECT_TRUE(Contains(broken.out, "0xFFFFFFFF (invalid header")) << broken.out;

    // Written before 1980: no MS-DOS date to show.
    test::WriteFileBytes(dir.File("old.txt"), "old");
    {
        UniqueFileHandle file(CreateFileA(dir.File("old.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SYSTEMTIME fields = {1975, 6, 0, 1, 12, 0, 0, 0};
        FILETIME written;
        ASSERT_TRUE(SystemTimeToFileTime(&fields, &written));
        ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &written));
    }
    const test::ProcessResult old = Meridan({"fileinfo", dir.File("old.txt")});
    EXPECT_EQ(old.exitCode, 0u) << old.err;
    EXPECT_TRUE(Contains(old.out, "  written           -\n")) << old.out;
    EXPECT_FALSE(Contains(old.out, "0000-00-00")) << old.out;

    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    test::WriteFileBytes(dir.File("held.dll"), "MZ");
    test::HeldFile holder(dir.File("held.dll"), "r", "0");
    ASSERT_TRUE(holder.IsHeld());
    RunCases({
        {{"fileinfo", dir.File("folder")}, 1, "folder is a folder"},
        {{"fileinfo", dir.File("held.dll")}, 1, "held.dll: another program is using the file"},
        {{"fileinfo", dir.Path() + std::string(300, 'x')}, 1, "the path is too long"},
        {{"fileinfo", dir.File("missing.dll")}, 1, "missing.dll: the file does not exist"},
    });
}

class HostWithRegistrations : public AddOnRegistry {
protected:
    static std::string Value(const std::string& pattern)
    {
        const RegistryKey key(HKEY_LOCAL_MACHINE, kAddOnKeyPath);
        if (!key.IsOpen()) return "(no key)";
        std::string text;
        return key.ReadText(pattern.c_str(), 255, text) ? text : "(none)";
    }
};

TEST_F(HostWithRegistrations, RegisterCaptureAndUnregister)
{
    test::ScratchDir dir;
    const std::string pattern = dir.File("app*.ini");
    test::WriteFileBytes(dir.File("app1.ini"), "[app]\r\nkey=1\r\n");

    const test::ProcessResult registered = Meridan({"register", pattern, "NT ALL", "--json"});
    ASSERT_EQ(registered.exitCode, 0u) << registered.err;
    EXPECT_TRUE(Contains(registered.out, "\"flags\":\"NT ALL\"}\n")) << registered.out;
    EXPECT_EQ(registered.out.rfind("{\"key\":\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\", 0), 0u) << registered.out;
    EXPECT_EQ(Value(pattern), "NT ALL");

    const test::ProcessResult capture = Meridan({"capture"});
    ASSERT_EQ(capture.exitCode, 0u) << capture.err;
    EXPECT_TRUE(Contains(capture.out, "key=1")) << capture.out;

    const test::ProcessResult removed = Meridan({"unregister", pattern, "--json"});
    ASSERT_EQ(removed.exitCode, 0u) << removed.err;
    EXPECT_TRUE(Contains(removed.out, "\"flags\":null}\n")) << removed.out;
    EXPECT_EQ(Value(pattern), "(none)");
    RunCases({{{"unregister", pattern}, 1, "is not registered"}});
}

TEST_F(HostWithRegistrations, RegisterRefusesPathsTheCaptureCannotReadAndWarnsOfNoMatch)
{
    test::ScratchDir dir;
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    std::string here = current;
    if (here.back() != '\\') here += '\\';
    RunCases({
        // Wine names a Linux path with its own drive letter.
        {{"register", "/tmp/app.ini", "ALL"}, 2, "/tmp/app.ini is a Linux path: a registration needs a full Windows path"},
        {{"register", "/tmp/app.ini", "ALL"}, 2, "here that is Z:\\tmp\\app.ini (usage: register PATTERN FLAGS)"},
        {{"register", "app.ini", "ALL"}, 2, "app.ini is a relative path"},
        {{"register", "conf\\*.ini", "ALL"}, 2, "here that is " + here + "conf\\*.ini"},
        {{"register", "C:app.ini", "NT"}, 2, "C:app.ini is a relative path"},
    });
    EXPECT_EQ(Value("/tmp/app.ini"), "(no key)");
    EXPECT_EQ(Value("app.ini"), "(no key)");

    // Registered all the same when nothing matches now: a warning, exit 0.
    const std::string missing = dir.File("later*.ini");
    const test::ProcessResult warned = Meridan({"register", missing, "ALL"});
    EXPECT_EQ(warned.exitCode, 0u);
    EXPECT_EQ(warned.err, "MERIDAN: warning: " + missing + " matches no file now; a capture takes nothing from it until one exists\n");
    EXPECT_EQ(Value(missing), "ALL");
    const test::ProcessResult macro = Meridan({"register", "$(WINDIR)\\nosuch*.zzz", "NT"});
    EXPECT_EQ(macro.exitCode, 0u);
    EXPECT_TRUE(Contains(macro.err, "matches no file now (it stands for ")) << macro.err;
    test::WriteFileBytes(dir.File("now.ini"), "x");
    const test::ProcessResult quiet = Meridan({"register", dir.File("now.ini"), "ALL"});
    EXPECT_EQ(quiet.exitCode, 0u);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(HostWithRegistrations, RegistrationsListWhatEachSelectsAndMatches)
{
    const test::ProcessResult none = Meridan({"registrations"});
    EXPECT_EQ(none.exitCode, 0u);
    EXPECT_EQ(none.out, "no registrations under HKEY_LOCAL_MACHINE\\SOFTWARE\\Marbrook\\Quellon\\AddOnCfgFiles\n");

    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("a.dat"), "1");
    test::WriteFileBytes(dir.File("b.dat"), "2");
    CreateDirectoryA(dir.File("c.dat").c_str(), nullptr);  // a folder is no match
    Register(dir.File("*.dat"), "BIN NT4 EXIST");
    Register(dir.File("*.cfg"), "9X");
    Register("$(WINDIR)\\win.ini", "UNICODE ALL");
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);

    const test::ProcessResult text = Meridan({"registrations"});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    const std::string expected =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marbrook\\Quellon\\AddOnCfgFiles: 3 registrations\n"
        "\n"
        "$(WINDIR)\\win.ini\n"
        "  flags    UNICODE ALL\n"
        "  here     taken through ALL, as Unicode\n"
        "  matches  1 file now (" + std::string(windows) + "\\win.ini)\n";
    EXPECT_EQ(text.out.substr(0, expected.size()), expected) << text.out;
    EXPECT_TRUE(Contains(text.out, "\n" + dir.File("*.dat") + "\n  flags    BIN NT4 EXIST\n"
                                   "  here     taken through NT, as binary, only while every match can be opened (EXIST)\n"
                                   "  matches  2 files now (" + dir.File("*.dat") + ")\n")) << text.out;
    EXPECT_TRUE(Contains(text.out, "\n  here     not taken: no keyword of the flags holds on this Windows\n"
                                   "  matches  0 files now (")) << text.out;

    const test::ProcessResult json = Meridan({"registrations", "--json"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_EQ(json.out.rfind("{\"key\":\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Marbrook\\\\Quellon\\\\AddOnCfgFiles\","
                             "\"registrations\":[{\"pattern\":\"$(WINDIR)\\\\win.ini\",\"flags\":\"UNICODE ALL\",\"expanded\":",
                             0),
              0u)
        << json.out;
    EXPECT_TRUE(Contains(json.out, "\"flags\":\"BIN NT4 EXIST\",\"expanded\":")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"read_by_capture\":true,\"taken\":true,\"keyword\":\"NT\",\"kind\":\"binary\","
                                   "\"only_if_readable\":true,\"matches\":2}")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"taken\":false,\"keyword\":null,\"kind\":\"text\",\"only_if_readable\":false,"
                                   "\"matches\":0}")) << json.out;
}

TEST_F(HostWithRegistrations, ControlBytesAreShownEscapedAndKeptInJson)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("ctl.ini"), "a\x1B[31mred\tb\x07\r\n");
    Register(dir.File("ctl.ini"), "ALL");

    const test::ProcessResult text = Meridan({"capture"});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_TRUE(Contains(text.out, "a\\x1B[31mred\tb\\x07")) << text.out;
    EXPECT_FALSE(Contains(text.out, "\x1B")) << "a raw ESC reached the output";

    const test::ProcessResult json = Meridan({"capture", "--json"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_TRUE(Contains(json.out, "\"a\\u001b[31mred\\tb\\u0007\"")) << json.out;

    // The stored capture keeps the bytes as they are.
    const std::string archive = dir.File("ctl.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    const std::string restored = dir.File("back.ini");
    const test::ProcessResult restore = Meridan({"restore", "ctl.ini", "--from", archive, "--to", restored});
    ASSERT_EQ(restore.exitCode, 0u) << restore.err;
    EXPECT_EQ(test::ReadFileBytes(restored), "a\x1B[31mred\tb\x07\r\n");
}

TEST_F(HostWithRegistrations, RestoreOfAnAmbiguousNameNamesTheCandidates)
{
    test::ScratchDir one, two;
    test::WriteFileBytes(one.File("cfg.ini"), "one\r\n");
    test::WriteFileBytes(two.File("cfg.ini"), "two\r\n");
    Register(one.File("cfg.ini"), "ALL");
    Register(two.File("cfg.ini"), "BIN ALL");
    Register(two.File("cfg*.ini"), "ALL");  // the same file a second time
    const std::string archive = one.File("both.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);

    const std::string oneName = one.Path() + "cfg.ini", twoName = two.Path() + "cfg.ini";
    const test::ProcessResult ambiguous = Meridan({"restore", "cfg.ini", "--from", archive, "--to", one.File("x")});
    EXPECT_EQ(ambiguous.exitCode, 1u);
    ExpectOneLineError(ambiguous);
    EXPECT_TRUE(Contains(ambiguous.err, "cfg.ini is ambiguous")) << ambiguous.err;
    EXPECT_TRUE(Contains(ambiguous.err, oneName + " (text)")) << ambiguous.err;
    EXPECT_TRUE(Contains(ambiguous.err, twoName + " (binary)")) << ambiguous.err;
    EXPECT_TRUE(Contains(ambiguous.err, twoName + " (text)")) << ambiguous.err;

    // The same FOLDER\NAME captured twice is ambiguous too.
    const test::ProcessResult twice = Meridan({"restore", twoName, "--from", archive, "--to", one.File("x")});
    EXPECT_EQ(twice.exitCode, 1u);
    EXPECT_TRUE(Contains(twice.err, "is ambiguous")) << twice.err;
    EXPECT_EQ(GetFileAttributesA(one.File("x").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";

    const test::ProcessResult chosen =
        Meridan({"restore", oneName, "--from", archive, "--to", one.File("back.ini"), "--json"});
    ASSERT_EQ(chosen.exitCode, 0u) << chosen.err;
    EXPECT_TRUE(Contains(chosen.out, "\"name\":\"cfg.ini\",\"folder\":")) << chosen.out;
    EXPECT_TRUE(Contains(chosen.out, "\"kind\":1,\"to\":")) << chosen.out;
    EXPECT_EQ(test::ReadFileBytes(one.File("back.ini")), "one\r\n");
}

TEST(HostTest, ArchiveShowAndRestore)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("capture.vsk");
    const test::ProcessResult capture = Meridan({"capture", "--archive", archive, "--width", "60"});
    ASSERT_EQ(capture.exitCode, 0u) << capture.err;
    EXPECT_NE(capture.out.find("[win.ini]\n"), std::string::npos) << capture.out;

    const test::ProcessResult shown = Meridan({"show", archive, "--width", "60"});
    ASSERT_EQ(shown.exitCode, 0u) << shown.err;
    // The stored capture shows as the capture did, but for error lines,
    // which the stored form leaves out.
    const size_t firstBlockEnd = shown.out.find("\n\n");
    ASSERT_NE(firstBlockEnd, std::string::npos);
    EXPECT_NE(capture.out.find(shown.out.substr(0, firstBlockEnd + 2)), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("[hosts]\n"), std::string::npos);

    const test::ProcessResult json = Meridan({"show", archive, "--json"});
    EXPECT_EQ(json.out.rfind("{\"version\":null,\"records\":[", 0), 0u) << json.out;

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string restored = dir.File("win.ini");
    const test::ProcessResult restore = Meridan({"restore", "win.ini", "--from", archive, "--to", restored});
    ASSERT_EQ(restore.exitCode, 0u) << restore.err;
    EXPECT_TRUE(restore.out.empty()) << restore.out;
    std::string original = test::ReadFileBytes(std::string(windows) + "\\win.ini");
    EXPECT_EQ(test::ReadFileBytes(restored).substr(0, 6), original.substr(0, 6));

    RunCases({
        {{"show", dir.File("missing.vsk")}, 1, "missing.vsk: the file does not exist"},
        {{"show", restored}, 1, "is not a stored capture"},
        {{"restore", "nosuch.ini", "--from", archive, "--to", dir.File("x")}, 1, "no captured file is named nosuch.ini"},
    });
}

// A full disk and a second program holding the target: exit 1, the file and
// the reason in words, and every old file as it was.
TEST(HostTest, AFullDiskAndAHeldTargetLoseNothing)
{
    test::SmallDisk disk;
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    // A stored capture of one small record: whatever other tests register,
    // it fits.
    const std::string archive = disk.File("capture.vsk"), target = disk.File("win.ini");
    CCfgFileList stored;
    stored.AddTail(new CCfgFileData);
    stored.m_list.GetHead()->m_strName = "win.ini";
    stored.m_list.GetHead()->m_nKind = kCfgFileText;
    stored.m_list.GetHead()->m_saLines.Add(CString("[restored]"));
    ASSERT_EQ(StoreCfgFileList(stored, archive.c_str()), 1);
    const std::string storedBytes = test::ReadFileBytes(archive);
    test::WriteFileBytes(target, "[old]\r\n");
    disk.Fill();

    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"capture", "--archive", archive}, "cannot write the archive " + archive + ": the disk is full"},
        {{"restore", "win.ini", "--from", archive, "--to", target}, "cannot write " + target + ": the disk is full"},
        {{"restore", "win.ini", "--from", archive, "--to", disk.File("new.ini")},
         "cannot write " + disk.File("new.ini") + ": the disk is full"},
    };
    for (const auto& row : rows) {
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, 1u) << row.args[0];
        EXPECT_EQ(run.err, "MERIDAN: " + row.message + "\n");
    }
    EXPECT_EQ(test::ReadFileBytes(archive), storedBytes);
    EXPECT_EQ(test::ReadFileBytes(target), "[old]\r\n");
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"capture.vsk", "filler", "win.ini"}));
    EXPECT_EQ(Meridan({"show", archive}).exitCode, 0u);

    DeleteFileA(disk.File("filler").c_str());
    {
        test::HeldFile held(target, "rw", "rw");
        ASSERT_TRUE(held.IsHeld());
        const test::ProcessResult run = Meridan({"restore", "win.ini", "--from", archive, "--to", target});
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.err, "MERIDAN: cannot write " + target + ": another program is using the file\n");
    }
    EXPECT_EQ(test::ReadFileBytes(target), "[old]\r\n");
    EXPECT_EQ(Meridan({"restore", "win.ini", "--from", archive, "--to", target}).exitCode, 0u);
    EXPECT_EQ(test::ReadFileBytes(target), "[restored]\r\n");
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"capture.vsk", "win.ini"}));
}

TEST(HostTest, CaptureListsVersionAndRecords)
{
    const test::ProcessResult run = Meridan({"capture"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out.rfind("VESKARO.DLL version 3.20.10.23\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("records: "), std::string::npos);
}

TEST(HostTest, CaptureJsonDocument)
{
    const test::ProcessResult run = Meridan({"capture", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out.rfind("{\"version\":\"3.20.10.23\",\"records\":[{\"name\":", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, "\"status\":{\"ctime\":")) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 3), "]}\n");
}

}  // namespace
