// MERIDAN.EXE as a user runs it, every command: exit codes, a fragment of
// the output, the shape of --json, and the usage texts the command table
// gives to the help and to the errors alike.
#include <gtest/gtest.h>

#include <cstring>

#include "cfgfile/cfg_file_archive.h"
#include "classlib/unique_resource.h"
#include "host/commands/command_arguments.h"
#include "host/client/file_access.h"
#include "host/output/text_output.h"
#include "tests/support/addon_registry.h"
#include "tests/support/record_builder.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"
#include "util/hex_dump.h"
#include "util/product_keys.h"
#include "util/registry.h"

namespace {

// Starts the built host as a separate process and hands back its exit code, standard output and
// standard error. Nothing is checked here, so a caller that wants a certain exit code has to look
// at it before it trusts the text.
test::ProcessResult Meridan(const std::vector<std::string>& args)
{
    return test::RunProcess(test::BinDir() + "MERIDAN.EXE", args);
}

// A plain byte search with no pattern characters. An empty part is found in any text, so a row
// with an empty fragment would check the exit code alone.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The one-line message of a failed run.
void ExpectOneLineError(const test::ProcessResult& run)
{
    // rfind from position 0 can match at the start and nowhere else, which makes it a starts-with
    // test. It also catches an empty message, which the next check would let through: with an
    // empty string both find and size() - 1 come to the same largest value.
    EXPECT_EQ(run.err.rfind("MERIDAN: ", 0), 0u) << run.err;
    // The first line end has to be the last character, so a second line fails, and so does a
    // message without its closing line end.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    // A failed command may not leave half a result on standard output, where a script reading it
    // would take it for an answer.
    EXPECT_TRUE(run.out.empty()) << run.out;
}

// One row of a command-line table. The exit code also decides how RunCases reads the row: with 0
// the fragment is looked for in standard output, with any other code in standard error, and the
// one-line message rule applies as well.
struct Case {
    std::vector<std::string> args;
    DWORD exitCode;
    std::string fragment;  // of stdout on success, of stderr on failure
};

// Runs the rows in order, each in a process of its own. The checks are EXPECTs, so a failing row
// is reported with its first argument and the rows after it still run. Rows can depend on what
// earlier rows left on disk or in the registry.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& row : cases) {
        const test::ProcessResult run = Meridan(row.args);
        const std::string where = row.args.empty() ? std::string("(none)") : row.args[0];
        EXPECT_EQ(run.exitCode, row.exitCode) << where << ": " << run.err;
        // This holds for every row that fails, so a run whose error output is longer than one
        // line, such as the bare command that prints the help, cannot be a row and has to be
        // checked by hand.
        if (row.exitCode != 0) ExpectOneLineError(run);
        EXPECT_TRUE(Contains(row.exitCode ? run.err : run.out, row.fragment))
            << where << ": wanted " << row.fragment << " in " << run.out << run.err;
    }
}

// "ALL ALL ... ALL": every word a keyword, count times.
std::string RepeatedFlags(int count)
{
    // Starting from one word, the text has 4 * count - 1 bytes: three letters per word and a blank
    // between two words. 1024 words therefore give 3072 + 1023 = 4095 bytes, the most that
    // register accepts.
    std::string flags = "ALL";
    for (int i = 1; i < count; ++i) flags += " ALL";
    return flags;
}

// A usage error ends with exit code 2, as opposed to 1 for a command that was understood but could
// not do its work. Scripts can tell the two apart, so a new refusal has to be put in the right
// group.
TEST(HostTest, UsageErrors)
{
    // The fragments hold just the telling part of the message. In the row for over-long flags the
    // trailing blank takes RepeatedFlags(1024) from 4095 to 4096 bytes without adding a word, so
    // length is the one thing wrong with it. The double-byte row stops its fragment at the dash,
    // before the character that the message has to survive.
    RunCases({
        {{"--json"}, 2, "no command given"},
        {{"nosuch"}, 2, "unknown command nosuch"},
        {{"capture", "--bogus"}, 2, "unknown option --bogus"},
        {{"capture", "extra"}, 2, "unexpected argument extra"},
        // Found by fuzzing: a usage error whose words hold a double-byte
        // character was lost where their conversion failed.
        {{"restore", "", "--to", "", "-\x91\x40g"}, 2, "unexpected argument -"},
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
        // A misspelt word would be ignored, and BINN capture as text.
        {{"register", "x.ini", "ALL BINN"}, 2, "\"BINN\" in the flags is not a keyword"},
        {{"register", "x.ini", "ALL,bin"}, 2, "\"bin\" in the flags is not a keyword"},
        // The capture reads 4096 bytes of flags: more would drop the registration.
        {{"register", "x.ini", RepeatedFlags(1024) + " "}, 2, "the flags are 4096 bytes, at most 4095 can be captured"},
        {{"register", std::string(4096, 'p'), "ALL"}, 2, "the pattern is 4096 bytes, at most 4095"},
        // An empty path is no file to write.
        {{"restore", "x", "--to", ""}, 2, "the --to path is empty"},
        {{"restore", "x", "--to", "y", "--from", ""}, 2, "the --from path is empty"},
        {{"capture", "--archive", ""}, 2, "the --archive path is empty"},
        {{"restore", "x", "--to", "y", "--record", "first"}, 2, "--record takes a number"},
        {{"unregister", ""}, 2, "the pattern is empty"},
    });

    // Nothing at all: the help, on stderr.
    const test::ProcessResult bare = Meridan({});
    // Checked by hand and not as a row of RunCases, since the help runs over many lines and lacks
    // the message prefix. Exit code 2 still marks it as a usage error, and standard output stays
    // empty so that a pipe receives nothing.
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
        {{"restore", "x"}, "restore NAME --to PATH [--from FILE] [--record N] [--lines]"},
        {{"hexdump"}, "hexdump FILE [--prefix TEXT] [--lf] [--no-heading]"},
        {{"capture", "x"}, "capture [--width N] [--archive FILE] [--html FILE] [--rules FILE] [--accept FILE] [--lang ja|en]"},
        {{"register", "x"}, "register PATTERN FLAGS"},
        {{"phrases", "encode"}, "phrases encode|decode TEXT"},
        // An optional argument in brackets.
        {{"check", "a", "b"}, "check [CAPTURE] [--severity LEVEL] [--rules FILE] [--accept FILE] [--lang ja|en]"},
    };
    // A long usage wraps in the help: its lines joined again (and the
    // summary beneath it joined on).
    std::string joined;
    for (size_t i = 0; i < help.out.size(); ++i) {
        if (help.out[i] != '\n' || i + 1 >= help.out.size() || help.out.compare(i + 1, 6, "      ") != 0 ||
            help.out.compare(i + 1, 7, "       ") == 0) {
            joined += help.out[i];
            continue;
        }
        joined += ' ';
        i += 6;
    }
    for (const auto& row : rows) {
        EXPECT_TRUE(Contains(joined, "\n  " + std::string(row.usage) + " ")) << row.usage << "\n" << joined;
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
    // Both lines are expected in one piece, so the host's line has to come first and the module's
    // path has to be the copy beside the host. The version number is written out here and in other
    // tests of the program, and all of them change together.
    const std::string text = "MERIDAN.EXE 3.20.10.23\nVESKARO.DLL 3.20.10.23 (" + test::BinDir() + "VESKARO.DLL)\n";
    // --version gives the same text alone and after a command name. The JSON row ends before the
    // path itself, because JSON doubles the backslashes that the plain text shows once.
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
    // Both spellings of a value, --width=1 and --width 13, meet the same range check, and 13 is
    // the number just below the lower limit of 14. A switch without a value, such as --lf, refuses
    // the = form instead of ignoring what follows it.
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
    // The command names are listed by hand. A new command has to be added here, or its help is not
    // held to having an example and to the line length.
    for (const char* command : {"capture", "show", "restore", "diff", "sysinfo", "expand", "fileinfo", "hexdump",
                                "phrases", "register", "unregister", "registrations", "version"}) {
        const test::ProcessResult help = Meridan({command, "--help"});
        EXPECT_EQ(help.exitCode, 0u) << command;
        EXPECT_TRUE(Contains(help.out, "\nexample:\n  MERIDAN.EXE " + std::string(command))) << help.out;
        // Walks the text line by line: end is set by the condition before it is used, and the next
        // line starts one past it. The length leaves out the line end, so a line of exactly 80
        // characters passes. Text after the last line end would not be measured.
        for (size_t start = 0, end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 80u) << command << ": " << help.out.substr(start, end - start);
    }
    const test::ProcessResult general = Meridan({"--help"});
    // The general help is built from all commands together, so one long usage line is enough to
    // break the 80 columns here even when that command's own help wraps it.
    for (size_t start = 0, end; (end = general.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << general.out.substr(start, end - start);

    // --width=N is --width N, and the narrowest width still shows every line.
    const test::ProcessResult narrow = Meridan({"capture", "--width=14"});
    EXPECT_EQ(narrow.exitCode, 0u) << narrow.err;
    // Two separate captures are compared byte for byte. That works as long as no captured file or
    // registration changes between the two runs, so no other test may alter them at the same time.
    EXPECT_EQ(narrow.out, Meridan({"capture", "--width", "14"}).out);
    // The offset and its separator take seven characters, which still leaves room in a line of 14
    // for some of the text.
    EXPECT_TRUE(Contains(narrow.out, "0000 : ")) << narrow.out.substr(0, 300);
}

TEST(HostTest, StandardInputForShowAndForARecordedProcessor)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("capture.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    const std::string program = test::BinDir() + "MERIDAN.EXE";

    const test::ProcessResult fromFile = Meridan({"show", archive});
    // The archive is read here and fed to the child's standard input, where a single dash stands
    // for the file. Both ways have to give the same bytes, so the output of show may not name its
    // source.
    const test::ProcessResult piped = test::RunProcessWithInput(program, {"show", "-"}, test::ReadFileBytes(archive));
    EXPECT_EQ(piped.exitCode, 0u) << piped.err;
    EXPECT_EQ(piped.out, fromFile.out);
    EXPECT_TRUE(Contains(piped.out, "[win.ini]")) << piped.out;

    // Empty input gets a message of its own. It is what a failed program at the front of a pipe
    // leaves behind, and calling it damaged would send the user to the wrong place.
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
    // The first line names where the snapshot came from and so differs between the two runs. Both
    // texts are compared from their first line end on, and the next check covers the piped run's
    // first line.
    EXPECT_EQ(pipedCpuid.out.substr(pipedCpuid.out.find('\n')), recorded.out.substr(recorded.out.find('\n')));
    EXPECT_EQ(pipedCpuid.out.rfind("Recorded snapshot from standard input\n", 0), 0u) << pipedCpuid.out;
    // Input that is no snapshot is refused with the number of the line that could not be read. The
    // exit code is 1, since the command line itself was in order.
    const test::ProcessResult notSnapshot = test::RunProcessWithInput(program, {"sysinfo", "--cpuid", "-"}, "hello\n");
    EXPECT_EQ(notSnapshot.exitCode, 1u);
    EXPECT_TRUE(Contains(notSnapshot.err, "standard input is not a CPUID snapshot: line 1")) << notSnapshot.err;
}

// show - copies standard input into a temporary file for its reader: the
// copy goes with the process however it ends, a kill while it still waits
// for the rest of a pipe too.
TEST(HostTest, TheCopyOfStandardInputNeverOutlivesTheProcess)
{
    test::ScratchDir dir, temp;
    const std::string archive = dir.File("capture.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    const std::string bytes = test::ReadFileBytes(archive);
    ASSERT_GT(bytes.size(), 64u);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    UniqueHandle reader(readEnd), writer(writeEnd);
    SetHandleInformation(writer.Get(), HANDLE_FLAG_INHERIT, 0);
    UniqueFileHandle nul(CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    std::string environment = test::EnvironmentWith({"TEMP=" + temp.Path(), "TMP=" + temp.Path()});
    std::string command = "\"" + test::BinDir() + "MERIDAN.EXE\" show -";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reader.Get();
    startup.hStdOutput = startup.hStdError = nul.Get();
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, &environment[0], nullptr, &startup, &started));
    UniqueHandle process(started.hProcess), thread(started.hThread);
    reader.Close();

    // Half of the capture, then the pipe stays open: the copy waits.
    const DWORD half = static_cast<DWORD>(bytes.size() / 2);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writer.Get(), bytes.data(), half, &written, nullptr));
    std::vector<std::string> copies;
    for (int wait = 0; wait < 6000; ++wait) {
        copies = test::FileNamesIn(temp.Path());
        CFileStatus status;
        if (copies.size() == 1 && CFile::GetStatus(temp.File(copies[0]).c_str(), status) && status.m_size == static_cast<LONG>(half)) break;
        Sleep(10);
    }
    ASSERT_EQ(copies.size(), 1u) << "the copy of standard input was not made for a minute";
    EXPECT_EQ(WaitForSingleObject(process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "show waits for the rest";
    TerminateProcess(process.Get(), 9);
    WaitForSingleObject(process.Get(), INFINITE);
    EXPECT_EQ(test::FileNamesIn(temp.Path()), std::vector<std::string>{}) << copies[0] << " outlived the killed show";

    // Read to the end, it goes as well, and restore --from - reads it.
    const test::ProcessResult shown =
        test::RunProcessWithInput(test::BinDir() + "MERIDAN.EXE", {"show", "-"}, bytes);
    EXPECT_EQ(shown.exitCode, 0u) << shown.err;
    const std::string program = test::BinDir() + "MERIDAN.EXE";
    const test::ProcessResult fromFile = Meridan({"restore", "win.ini", "--from", archive, "--to", dir.File("a.ini")});
    ASSERT_EQ(fromFile.exitCode, 0u) << fromFile.err;
    const test::ProcessResult piped =
        test::RunProcessWithInput(program, {"restore", "win.ini", "--from", "-", "--to", dir.File("b.ini")}, bytes);
    EXPECT_EQ(piped.exitCode, 0u) << piped.err;
    EXPECT_EQ(test::ReadFileBytes(dir.File("b.ini")), test::ReadFileBytes(dir.File("a.ini")));
    const test::ProcessResult damaged =
        test::RunProcessWithInput(program, {"restore", "win.ini", "--from", "-", "--to", dir.File("c.ini")}, "junk");
    EXPECT_EQ(damaged.exitCode, 1u);
    EXPECT_EQ(damaged.err, "MERIDAN: standard input is not a stored capture, or it is damaged or truncated\n");
    EXPECT_EQ(GetFileAttributesA(dir.File("c.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(HostTest, TextCommands)
{
    char windows[MAX_PATH];
    // The expected folder is asked of the system and not written out. Its first three characters,
    // the drive and its backslash, are dropped for the first row: C:\windows gives windows\x.ini
    // as the fragment.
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
    // The start of the document is pinned, so the windows object has to stay the first member. The
    // other parts are looked for wherever they stand.
    EXPECT_EQ(json.out.rfind("{\"windows\":{\"platform_id\":", 0), 0u) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"cpu\":{") && Contains(json.out, "\"disks\":[")) << json.out;

    // A customer's snapshot whose vendor text holds an ESC.
    test::ScratchDir dir;
    // A register holds its text with the lowest byte first. 1B5B3331 is therefore the bytes 31 33
    // 5B 1B, that is 13[ and ESC, and 656C6574 is tele. The vendor text takes them in that order
    // although another register stands between them in the line.
    test::WriteFileBytes(dir.File("esc.txt"), "flags ac=1 id=1\nleaf 00000000 00000001 1B5B3331 6D6E6900 656C6574\n");
    const test::ProcessResult recorded = Meridan({"sysinfo", "--cpuid", dir.File("esc.txt")});
    EXPECT_EQ(recorded.exitCode, 0u) << recorded.err;
    EXPECT_TRUE(Contains(recorded.out, "13[\\x1Btele")) << recorded.out;
    // The check before this one shows that the escaped form is there, this one that the raw byte
    // is not there as well, for instance in a second place where the same text is printed.
    EXPECT_FALSE(Contains(recorded.out, "\x1B")) << "a raw ESC reached the output";
}

// The module's own one-buffer dump of bytes, as the host must print it.
std::string ModuleDump(const std::string& bytes, const char* prefix, int crlf, int heading)
{
    // Asks the module for the size first and then dumps into a buffer of just that size. The
    // result 0 means that the whole dump fitted. If the two functions ever disagree, the failure
    // shows here before the host's output is compared with anything.
    const auto count = static_cast<unsigned>(bytes.size());
    const unsigned size = HexDumpBufferSize(count, crlf, prefix, heading);
    std::string text(size, '\0');
    EXPECT_EQ(HexDumpEx(&text[0], size, bytes.data(), 0, count, crlf, prefix, heading), 0u);
    // The buffer may be larger than the text, so it is cut at the NUL. The dump cannot hold an
    // earlier NUL: the prefix is a C string, and unprintable bytes appear as dots in the character
    // column.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The module's dump with its offset column one width, digits wide, from the
// first line to the last, and the heading's ADDR and rule widened to match.
std::string WithOffsetWidth(const std::string& dump, const std::string& prefix, int digits)
{
    // Turns the module's dump into the layout the host gives large files. With digits 6, an offset
    // 0010 gets two zeros and becomes 000010, and 10000 gets one and becomes 010000. It needs
    // digits to be at least the longest offset, because the unsigned subtraction would wrap, and a
    // prefix without a blank, colon, blank, which ends the offset.
    std::string out;
    for (size_t start = 0; start < dump.size();) {
        size_t end = dump.find('\n', start);
        // A last line without a line end is taken up to the end of the text. Otherwise the line
        // end belongs to its line, so joining the pieces gives the input back apart from what was
        // inserted.
        end = end == std::string::npos ? dump.size() : end + 1;
        std::string line = dump.substr(start, end - start);
        const size_t widening = static_cast<size_t>(digits - 4);
        // The line's kind is read from the four characters after the prefix. ADDR cannot be an
        // offset, as R is no hex digit, so the heading and the data lines cannot be mixed up. The
        // heading is filled with blanks, the rule with dashes, an offset with zeros.
        if (line.compare(prefix.size(), 4, "ADDR") == 0) line.insert(prefix.size() + 4, widening, ' ');
        else if (line.compare(prefix.size(), 4, "----") == 0) line.insert(prefix.size(), widening, '-');
        else line.insert(prefix.size(), static_cast<size_t>(digits) - (line.find(" : ") - prefix.size()), '0');
        out += line;
        start = end;
    }
    return out;
}

// Runs the command over files of several sizes and compares its whole output with what the module
// itself produces for the same bytes. For files up to 64 KiB the two must be equal; for larger
// ones the module's text is widened first.
TEST(HostTest, HexdumpMatchesTheModulesDumpInEveryLayout)
{
    test::ScratchDir dir;
    std::string small;
    // 77 bytes make four full lines and one of 13, so the filling of a short last line is covered.
    // The values pass 255 and wrap, which brings in unprintable bytes and bytes above 0x7F.
    for (int i = 0; i < 77; ++i) small += static_cast<char>(i * 7);
    // Past 1 MiB, the size the host reads at a time, and past 64 KiB, where
    // offsets gain a digit: the offsets must run on from piece to piece.
    std::string big(1024 * 1024 + 40, '\0');
    // The first term repeats after 256 bytes, the second moves the pattern on by one every 4 KiB.
    // Blocks of 4 KiB within the first MiB therefore differ, and a block that was skipped or read
    // twice shows up in the dump.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 12));
    test::WriteFileBytes(dir.File("small.bin"), small);
    test::WriteFileBytes(dir.File("big.bin"), big);
    test::WriteFileBytes(dir.File("empty.bin"), "");
    // Its last line starts at 0x10000: one line with five digits.
    const std::string edge = big.substr(0, 0x10001);
    test::WriteFileBytes(dir.File("edge.bin"), edge);
    // A long prefix makes each piece of the file a few KiB: still one dump,
    // offsets running on, never a text buffer of gigabytes (a crash before).
    const std::string longPrefix(20000, 'P');
    // 30000 bytes are 1875 lines, each with 20000 bytes of prefix, so the output is above 37
    // million bytes while the file itself is small. The prefix and not the file decides how much
    // text one piece makes.
    const std::string medium = big.substr(0, 30000);
    test::WriteFileBytes(dir.File("medium.bin"), medium);

    // Up to 64 KiB the module's layout exactly; beyond, the offsets of the
    // whole dump as wide as its last offset needs.
    const struct {
        // The row for the empty file binds its reference to a temporary string, which the
        // initialisation with braces keeps alive as long as the table. The prefix pointers into
        // longPrefix stay good because that string is declared earlier and is not changed.
        const char* file;
        const std::string& bytes;
        std::vector<std::string> options;
        // What these fields hold has to say the same as the row's options: the options go to the
        // host, the prefix, crlf and heading to the module. digits is 4 where the module's text is
        // expected as it stands.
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
        {"small.bin", small, {"--prefix", longPrefix}, longPrefix.c_str(), 1, 1, 4},
        {"medium.bin", medium, {"--prefix", longPrefix, "--lf"}, longPrefix.c_str(), 0, 1, 4},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"hexdump", dir.File(row.file)};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const test::ProcessResult run = Meridan(args);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string module = ModuleDump(row.bytes, row.prefix, row.crlf, row.heading);
        // The comparison is inside EXPECT_TRUE and the message shows the first 400 characters.
        // EXPECT_EQ would print both texts in full, and for the large file each is about five
        // million bytes.
        EXPECT_TRUE(run.out == (row.digits == 4 ? module : WithOffsetWidth(module, row.prefix, row.digits)))
            << row.file << " " << row.options.size() << ": " << run.out.substr(0, 400);
    }
    // Every line of a dump past 1 MiB is as long as the heading.
    const test::ProcessResult wide = Meridan({"hexdump", dir.File("big.bin"), "--lf"});
    // The heading of a dump with six digits sets the length for the lines below it. ADDR stands
    // with two more blanks, so the columns of heading and data still line up.
    const size_t headingLength = wide.out.find('\n');
    EXPECT_EQ(wide.out.substr(0, headingLength), "ADDR   : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF");
    // 1 MiB + 40 bytes end in a line that starts at 0x100020. The three offsets looked for are the
    // first line, the one just before the fifth digit would be needed, and this last one.
    EXPECT_TRUE(Contains(wide.out, "\n000000 : ") && Contains(wide.out, "\n00FFF0 : ") && Contains(wide.out, "\n100020 : "));
    // The last line holds 8 bytes and is shorter than the heading, so the loop stops some 80 bytes
    // before the end of the text and does not measure it. ASSERT_EQ ends the test at the first
    // wrong line instead of reporting tens of thousands.
    for (size_t start = 0, end; (end = wide.out.find('\n', start)) != std::string::npos && end + 1 < wide.out.size() - 80;
         start = end + 1)
        ASSERT_EQ(end - start, headingLength) << wide.out.substr(start, end - start);

    const test::ProcessResult json = Meridan({"hexdump", dir.File("small.bin"), "--json", "--lf"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_EQ(json.out.rfind("{\"path\":", 0), 0u) << json.out;
    // In JSON the line ends inside the dump are themselves escaped. With --lf each is one \n, so
    // the second line follows directly after that pair of characters.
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
    // Each row is refused before anything is read. Under Wine the drive Z: is by default the root
    // of the Linux file system, so Z:\dev\zero looks like an ordinary path and is still a device
    // that would deliver bytes without end.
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
    // The four bytes at 0x3C to 0x3F give the place of the new header, lowest byte first. With
    // 0xF0 in the last of them it is 0xF0000000, far behind the end of a file of 64 bytes. The
    // command still ends with 0, since the rest of what it reports about the file is good.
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
        // The handle shares nothing, so it has to be closed before the host opens the file. The
        // inner block does that, and the closing also comes after the time was set.
        UniqueFileHandle file(CreateFileA(dir.File("old.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        // The third field is the day of the week, which SystemTimeToFileTime ignores. The date is
        // therefore the first of June 1975 at 12:00 whatever stands there.
        SYSTEMTIME fields = {1975, 6, 0, 1, 12, 0, 0, 0};
        FILETIME written;
        ASSERT_TRUE(SystemTimeToFileTime(&fields, &written));
        // The null pointers leave the creation and access times as they are, and just the time of
        // the last write moves to 1975.
        ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &written));
    }
    const test::ProcessResult old = Meridan({"fileinfo", dir.File("old.txt")});
    EXPECT_EQ(old.exitCode, 0u) << old.err;
    EXPECT_TRUE(Contains(old.out, "  written           -\n")) << old.out;
    EXPECT_FALSE(Contains(old.out, "0000-00-00")) << old.out;

    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    test::WriteFileBytes(dir.File("held.dll"), "MZ");
    // The holder shares nothing, so another program that tries to open the file is turned away. It
    // stays alive to the end of the test, and the rows below must run before it goes.
    test::HeldFile holder(dir.File("held.dll"), "r", "0");
    ASSERT_TRUE(holder.IsHeld());
    RunCases({
        {{"fileinfo", dir.File("folder")}, 1, "folder is a folder"},
        {{"fileinfo", dir.File("held.dll")}, 1, "held.dll: another program is using the file"},
        {{"fileinfo", dir.Path() + std::string(300, 'x')}, 1, "the path is too long"},
        {{"fileinfo", dir.File("missing.dll")}, 1, "missing.dll: the file does not exist"},
    });
}

// Adds to the registry fixture a look at the stored value that does not go through the host. A
// command that reported success without writing, or wrote under another name, is found this way.
class HostWithRegistrations : public AddOnRegistry {
protected:
    static std::string Value(const std::string& pattern)
    {
        const RegistryKey key(HKEY_LOCAL_MACHINE, kAddOnKeyPath);
        // The two answers in brackets keep two cases apart: the key does not exist at all, or it
        // exists without a value of that name. Tests rely on the difference to show that a refused
        // registration did not even create the key.
        if (!key.IsOpen()) return "(no key)";
        std::string text;
        return key.ReadText(pattern.c_str(), 255, text) ? text : "(none)";
    }
};

// Takes one registration through its life: stored under the pattern as typed, used by a capture
// that finds app1.ini through the wildcard, then removed. Each step relies on the one before it,
// so the exit codes are asserted.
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
    // The answer is (none) and not (no key): unregister takes away the value and leaves the key
    // standing.
    EXPECT_EQ(Value(pattern), "(none)");
    // Removing it a second time is a failure with exit code 1, so a mistyped pattern does not pass
    // for a successful removal.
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
        // Never taken: its path is longer than a capture opens.
        {{"register", dir.Path() + std::string(300, 'p') + "\\..\\" + std::string(300, 'q'), "ALL"}, 2,
         "the pattern stands for a path of " + std::to_string(dir.Path().size() + 300) + " bytes, at most 259 can be opened"},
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
    // A macro that leaves no full path now: the capture skips it for as long.
    const test::ProcessResult relative = Meridan({"register", "$(UNKNOWN)app.ini", "ALL"});
    EXPECT_EQ(relative.exitCode, 0u);
    EXPECT_EQ(relative.err, "MERIDAN: warning: $(UNKNOWN)app.ini stands for \"app.ini\" now, which is no full path: a "
                            "capture skips it while it does\n");
    const std::string longMacro = "$(WINDIR)\\" + std::string(300, 'm');
    const test::ProcessResult tooLong = Meridan({"register", longMacro, "ALL"});
    EXPECT_EQ(tooLong.exitCode, 0u);
    EXPECT_TRUE(Contains(tooLong.err, "MERIDAN: warning: " + longMacro + " stands for a path of ")) << tooLong.err;
    EXPECT_TRUE(Contains(tooLong.err, " bytes now, longer than the 259 a capture opens: a capture skips it while it does\n"))
        << tooLong.err;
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
    Register("$(UNKNOWN)app.ini", "ALL");  // the macro leaves a relative path
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);

    const test::ProcessResult text = Meridan({"registrations"});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    const std::string expected =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marbrook\\Quellon\\AddOnCfgFiles: 4 registrations\n"
        "\n"
        "$(UNKNOWN)app.ini\n"
        "  flags    ALL\n"
        "  here     skipped: it stands for no full path (a drive or \\\\server\\share root) now\n"
        "  matches  0 files now (app.ini)\n"
        "\n"
        "$(WINDIR)\\win.ini\n"
        "  flags    UNICODE ALL\n"
        "  here     taken through ALL, as Unicode\n"
        "  matches  1 file now (" + std::string(windows) + "\\win.ini)\n";
    EXPECT_EQ(text.out.substr(0, expected.size()), expected) << text.out;
    EXPECT_TRUE(Contains(text.out, "\n" + dir.File("*.dat") + "\n  flags    BIN NT4 EXIST\n"
                                   "  here     taken through NT, as binary, each match only when it can be opened (EXIST)\n"
                                   "  matches  2 files now (" + dir.File("*.dat") + ")\n")) << text.out;
    EXPECT_TRUE(Contains(text.out, "\n  here     not taken: no keyword of the flags holds on this Windows\n"
                                   "  matches  0 files now (")) << text.out;

    const test::ProcessResult json = Meridan({"registrations", "--json"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_EQ(json.out.rfind("{\"key\":\"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Marbrook\\\\Quellon\\\\AddOnCfgFiles\","
                             "\"registrations\":[{\"pattern\":\"$(UNKNOWN)app.ini\",\"flags\":\"ALL\",\"expanded\":\"app.ini\","
                             "\"read_by_capture\":true,\"full_path\":false,\"verdict\":\"no_full_path\",\"taken\":false,"
                             "\"keyword\":null,",
                             0),
              0u)
        << json.out;
    EXPECT_TRUE(Contains(json.out, "\"flags\":\"BIN NT4 EXIST\",\"expanded\":")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"read_by_capture\":true,\"full_path\":true,\"verdict\":\"taken\",\"taken\":true,\"keyword\":\"NT\","
                                   "\"kind\":\"binary\","
                                   "\"only_if_readable\":true,\"matches\":2}")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"verdict\":\"not_taken\",\"taken\":false,\"keyword\":null,\"kind\":\"text\","
                                   "\"only_if_readable\":false,\"matches\":0}")) << json.out;
}

// The longest flags register refuses not are still read by the capture.
TEST_F(HostWithRegistrations, TheLongestFlagsAreCaptured)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("long.ini"), "[long]\r\n");
    // The other side of the limit in the usage test: 4095 bytes are accepted and 4096 refused.
    // Here the flags also have to come back whole when the capture reads them, or the file would
    // be missing from its output.
    const std::string flags = RepeatedFlags(1024);
    ASSERT_EQ(flags.size(), 4095u);
    const test::ProcessResult registered = Meridan({"register", dir.File("long.ini"), flags});
    ASSERT_EQ(registered.exitCode, 0u) << registered.err;
    const test::ProcessResult capture = Meridan({"capture"});
    ASSERT_EQ(capture.exitCode, 0u) << capture.err;
    EXPECT_TRUE(Contains(capture.out, "[long]")) << capture.out;
}

// The listing reads registrations as the capture does, with 4,096-byte
// buffers, the NUL included: 4,095 bytes are read, 4,096 are not.
TEST_F(HostWithRegistrations, TheListingKnowsTheCapturesBoundary)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("edge.ini"), "[edge]\r\n");
    const struct {
        std::string pattern, flags;
        const char* verdict;
    } rows[] = {
        {dir.File("edge.ini"), RepeatedFlags(1024), "\"read_by_capture\":true,\"full_path\":true,\"verdict\":\"taken\""},
        {dir.File("edge.in?"), RepeatedFlags(1024) + " ", "\"read_by_capture\":false,\"full_path\":"},
        {"C:\\" + std::string(4092, 'p'), "ALL", "\"verdict\":\"path_too_long\""},
        {"C:\\" + std::string(4093, 'p'), "ALL", "\"read_by_capture\":false,\"full_path\":"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pattern.size());
        AddOnRegistry::SetUp();  // one registration at a time
        Register(row.pattern, row.flags);
        const test::ProcessResult json = Meridan({"registrations", "--json"});
        ASSERT_EQ(json.exitCode, 0u) << json.err;
        EXPECT_TRUE(Contains(json.out, row.verdict)) << json.out.substr(0, 400);
        if (Contains(row.verdict, "false")) {
            EXPECT_TRUE(Contains(json.out, "\"verdict\":\"too_long\"")) << json.out.substr(0, 400);
        }
    }
}

TEST_F(HostWithRegistrations, ControlBytesAreShownEscapedAndKeptInJson)
{
    test::ScratchDir dir;
    // Holds an ESC sequence, a tab and a BEL in one line. The three outputs below treat them
    // differently: the text escapes the control bytes and keeps the tab, JSON escapes all of them
    // in its own way, and the archive changes nothing.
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
    // The captured line plus a CR-LF gives the file back exactly, control bytes included. The
    // escaping happens when text is printed and is not part of what is stored.
    EXPECT_EQ(test::ReadFileBytes(restored), "a\x1B[31mred\tb\x07\r\n");
}

// Where a record stands in the capture: its place in the records of --json.
int RecordNumberOf(const std::string& json, const std::string& folder, const std::string& name, int kind = 1)
{
    // The position in this table is the kind's stored number, from 0 to 3, and it also picks the
    // default argument 1 as text. A kind outside that range must not be passed.
    static const char* const kWords[] = {"error", "text", "binary", "unicode"};  // by stored number
    // Built as the exact start of a record's object, so the order of name, folder, kind and
    // kind_code matters. The folder is expected as JSON shows it, with doubled backslashes and
    // none at the end: callers pass it through JsonEscaped first.
    const std::string wanted = "{\"name\":\"" + name + "\",\"folder\":\"" + folder + "\",\"kind\":\"" + kWords[kind] +
                               "\",\"kind_code\":" + std::to_string(kind) + ",";
    int number = 0;
    // Counts the objects that start with a name until one matches. A captured line with the same
    // characters is not counted, because its quotes are escaped in JSON. Of several equal records
    // the first is returned, and -1 when there is none.
    for (size_t at = json.find("{\"name\":"); at != std::string::npos; at = json.find("{\"name\":", at + 1), ++number)
        if (json.compare(at, wanted.size(), wanted) == 0) return number;
    return -1;
}

std::string JsonEscaped(std::string text)
{
    // at stands on the old backslash when one is inserted before it, so moving on by 2 passes
    // both. A smaller step would find the same backslash again and not end. C:\d becomes C:\\d;
    // other characters are left alone, which is enough for the scratch paths.
    for (size_t at = 0; (at = text.find('\\', at)) != std::string::npos; at += 2) text.insert(at, "\\");
    return text;
}

// One file registered in other forms is the path of its clean form: the
// capture's records, restore's FOLDER\NAME and the listing agree, and a
// path too long once clean is skipped, never cut.
TEST_F(HostWithRegistrations, APathIsCleanedToOneFormEverywhere)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string winIni = std::string(windows) + "\\win.ini";
    test::ScratchDir dir;
    const std::string tooLong = dir.Path() + std::string(280, 'p') + "\\x.ini";
    Register("$(WINDIR)\\..\\windows\\win.ini", "ALL");
    Register("$(WINDIR)\\\\\\win.ini", "ALL");
    Register(tooLong, "ALL");
    Register(dir.Path() + std::string(280, 'q') + "\\x.ini", "9X");  // not taken comes first

    const test::ProcessResult text = Meridan({"registrations"});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_TRUE(Contains(text.out, "$(WINDIR)\\..\\windows\\win.ini\n  flags    ALL\n  here     taken through ALL, as text\n"
                                   "  matches  1 file now (" + winIni + ")\n")) << text.out;
    EXPECT_TRUE(Contains(text.out, "  matches  1 file now (" + winIni + ")\n\n$(WINDIR)\\\\\\win.ini")) << text.out;
    EXPECT_TRUE(Contains(text.out, tooLong + "\n  flags    ALL\n  here     skipped: it stands for a path of " +
                                   std::to_string(tooLong.size()) + " bytes now, longer than the 259 a capture opens\n"))
        << text.out;
    EXPECT_TRUE(Contains(text.out, "  flags    9X\n  here     not taken: ")) << text.out;
    const test::ProcessResult json = Meridan({"registrations", "--json"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_TRUE(Contains(json.out, "\"full_path\":true,\"verdict\":\"path_too_long\",\"taken\":false,\"keyword\":null,"))
        << json.out;

    // Both registrations and the standard file: one FOLDER\NAME, one
    // choice for restore, however it is written.
    const std::string archive = dir.File("forms.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    const test::ProcessResult shown = Meridan({"show", archive, "--json"});
    ASSERT_EQ(shown.exitCode, 0u) << shown.err;
    const std::string record = "\"name\":\"win.ini\",\"folder\":\"" + JsonEscaped(windows) + "\",";
    size_t count = 0;
    for (size_t at = 0; (at = shown.out.find(record, at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 3u) << shown.out;
    for (const std::string& name :
         {winIni, std::string(windows) + "\\..\\windows\\\\win.ini", std::string(windows) + "/win.ini"}) {
        const test::ProcessResult restored =
            Meridan({"restore", name, "--from", archive, "--to", dir.File("back.ini"), "--lines"});
        EXPECT_EQ(restored.exitCode, 0u) << name << ": " << restored.err;
    }
}

// Every status value read or stored is printed: a file dated past 2038
// keeps its time (the 32 bits unsigned, not negative), one dated before
// 1970 (a time a status cannot hold, null) its size and attribute.
TEST_F(HostWithRegistrations, StatusValuesOfFilesDatedPast2038AndBefore1970)
{
    test::ScratchDir dir;
    const auto writeDated = [&](const std::string& name, WORD year) {
        test::WriteFileBytes(dir.File(name), "[a]\r\nb=1\r\n");
        UniqueFileHandle file(CreateFileA(dir.File(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SYSTEMTIME fields = {year, 6, 0, 15, 12, 0, 0, 0};
        FILETIME when;
        EXPECT_TRUE(SystemTimeToFileTime(&fields, &when));
        EXPECT_TRUE(SetFileTime(file.Get(), nullptr, &when, &when));
        Register(dir.File(name), "ALL");
    };
    writeDated("future.ini", 2050);
    writeDated("past.ini", 1960);
    const auto status = [](const std::string& json, const std::string& name) {
        const size_t at = json.find("\"name\":\"" + name + "\"");
        if (at == std::string::npos) return std::string("(no record)");
        const size_t begin = json.find("\"status\":", at);
        return json.substr(begin, json.find("\"full_path\"", begin) - begin);
    };
    const std::string archive = dir.File("dated.vsk");
    const test::ProcessResult fresh = Meridan({"capture", "--json", "--archive", archive});
    ASSERT_EQ(fresh.exitCode, 0u) << fresh.err;
    const test::ProcessResult stored = Meridan({"show", archive, "--json"});
    ASSERT_EQ(stored.exitCode, 0u) << stored.err;
    for (const test::ProcessResult* run : {&fresh, &stored}) {
        const std::string future = status(run->out, "future.ini"), past = status(run->out, "past.ini");
        EXPECT_TRUE(Contains(future, "\"mtime\":2538907200,")) << future;
        EXPECT_TRUE(Contains(future, "\"size\":10,\"attribute\":32,")) << future;
        EXPECT_TRUE(Contains(past, "\"mtime\":null,\"atime\":")) << past;
        EXPECT_TRUE(Contains(past, "\"size\":10,\"attribute\":32,")) << past;
    }
    const test::ProcessResult text = Meridan({"show", archive});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_TRUE(Contains(text.out, "2050/06/15")) << text.out;
}

TEST_F(HostWithRegistrations, RestoreOfAnAmbiguousNameNamesTheCandidates)
{
    test::ScratchDir one, two;
    test::WriteFileBytes(one.File("cfg.ini"), "one\r\n");
    test::WriteFileBytes(two.File("cfg.ini"), "two\r\n");
    test::WriteFileBytes(two.File("twice.ini"), "twice\r\n");
    Register(one.File("cfg.ini"), "ALL");
    // A registration is stored under its pattern, so one pattern cannot be registered twice with
    // different flags. The second record of the same file comes from a pattern with a wildcard
    // that happens to match just that file.
    Register(two.File("cfg.ini"), "BIN ALL");
    Register(two.File("cfg*.ini"), "ALL");  // the same file a second time
    Register(two.File("twice.ini"), "ALL");
    Register(two.File("twic*.ini"), "ALL");  // and this one twice as text
    const std::string archive = one.File("both.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    const test::ProcessResult json = Meridan({"show", archive, "--json"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;

    const std::string oneName = one.Path() + "cfg.ini", twoName = two.Path() + "cfg.ini";
    // Path() ends with a backslash and the folder of a record does not, so the last character is
    // taken off before the escaping.
    const std::string twoFolder = JsonEscaped(two.Path().substr(0, two.Path().size() - 1));
    const test::ProcessResult ambiguous = Meridan({"restore", "cfg.ini", "--from", archive, "--to", one.File("x")});
    EXPECT_EQ(ambiguous.exitCode, 1u);
    ExpectOneLineError(ambiguous);
    // The message has to give all three candidates with folder, kind and record number. The number
    // is what --record takes, and the kind tells apart the two that have the same full name.
    EXPECT_TRUE(Contains(ambiguous.err, "cfg.ini is ambiguous")) << ambiguous.err;
    EXPECT_TRUE(Contains(ambiguous.err, oneName + " (text, record ")) << ambiguous.err;
    EXPECT_TRUE(Contains(ambiguous.err, twoName + " (binary, record ")) << ambiguous.err;
    EXPECT_TRUE(Contains(ambiguous.err, twoName + " (text, record ")) << ambiguous.err;
    EXPECT_TRUE(Contains(ambiguous.err, "--record N")) << ambiguous.err;

    // The same FOLDER\NAME captured twice, as text and as binary, is
    // ambiguous too; --record picks one, numbered as --json numbers them.
    const test::ProcessResult twice = Meridan({"restore", twoName, "--from", archive, "--to", one.File("x")});
    EXPECT_EQ(twice.exitCode, 1u);
    EXPECT_TRUE(Contains(twice.err, "is ambiguous")) << twice.err;
    EXPECT_EQ(GetFileAttributesA(one.File("x").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
    const int binary = RecordNumberOf(json.out, twoFolder, "cfg.ini", 2);
    ASSERT_GE(binary, 0) << json.out;
    EXPECT_TRUE(Contains(twice.err, "(binary, record " + std::to_string(binary) + ")")) << twice.err;
    // The name is given along with the number. The number alone decides among the candidates, but
    // the name still has to fit, as the rows below show.
    const test::ProcessResult picked = Meridan(
        {"restore", twoName, "--record", std::to_string(binary), "--from", archive, "--to", one.File("picked.ini"), "--json"});
    ASSERT_EQ(picked.exitCode, 0u) << picked.err;
    EXPECT_TRUE(Contains(picked.out, "\"kind\":\"binary\",\"kind_code\":2,\"record\":" + std::to_string(binary) + ","))
        << picked.out;
    EXPECT_EQ(test::ReadFileBytes(one.File("picked.ini")), "two\r\n");
    // A number of another file, or past the end, picks nothing.
    const int first = RecordNumberOf(json.out, JsonEscaped(one.Path().substr(0, one.Path().size() - 1)), "cfg.ini");
    ASSERT_GE(first, 0) << json.out;
    // Record numbers belong to one archive. A number noted from another one could silently restore
    // the wrong file, so the name must agree with the record. Both cases end with 1, as the
    // command line itself is well formed.
    RunCases({
        {{"restore", twoName, "--record", std::to_string(first), "--from", archive, "--to", one.File("y")}, 1,
         "record " + std::to_string(first) + " is " + oneName + ", not " + twoName},
        {{"restore", twoName, "--record", "9999", "--from", archive, "--to", one.File("y")}, 1, "the capture has no record 9999"},
    });

    // Captured twice with equal content: one choice, no ambiguity.
    const test::ProcessResult same = Meridan({"restore", "twice.ini", "--from", archive, "--to", one.File("twice.ini"), "--json"});
    ASSERT_EQ(same.exitCode, 0u) << same.err;
    EXPECT_TRUE(Contains(same.out, "\"record\":" + std::to_string(RecordNumberOf(json.out, twoFolder, "twice.ini")) + ","))
        << same.out << " the first of the two";
    EXPECT_EQ(test::ReadFileBytes(one.File("twice.ini")), "twice\r\n");

    // With the folder in front the name has one match left, so neither a number nor a question is
    // needed.
    const test::ProcessResult chosen =
        Meridan({"restore", oneName, "--from", archive, "--to", one.File("back.ini"), "--json"});
    ASSERT_EQ(chosen.exitCode, 0u) << chosen.err;
    EXPECT_TRUE(Contains(chosen.out, "\"name\":\"cfg.ini\",\"folder\":")) << chosen.out;
    EXPECT_TRUE(Contains(chosen.out, "\"kind\":\"text\",\"kind_code\":1,\"record\":")) << chosen.out;
    EXPECT_EQ(test::ReadFileBytes(one.File("back.ini")), "one\r\n");
}

// A text record keeps lines, not line ends: restore writes the file only
// when its lines with CR-LF ends give the captured size, and otherwise
// writes nothing and says why, and the ways on.
TEST_F(HostWithRegistrations, RestoreWritesTheFileAsItWasOrSaysWhyNot)
{
    test::ScratchDir dir;
    const std::string longLine(3000, 'h');
    const struct {
        const char* name;
        std::string bytes;
        const char* why;  // empty: written as it was
    } rows[] = {
        {"crlf.ini", "[a]\r\n\r\nx=1\r\n", ""},
        {"empty.ini", "", ""},
        {"lf.ini", "[a]\nx=1\n", "the lines give 10 bytes, the file had 8"},
        {"cr.ini", "[a]\rx=1\r", "the lines give 10 bytes, the file had 8"},
        {"open.ini", "[a]\r\nx=1", "the lines give 10 bytes, the file had 8"},
        // Captured in pieces of 1,023 bytes, joined again as they are written.
        {"hosts.ini", longLine + "\r\n", ""},
        {"long-lf.ini", longLine + "\n", "the lines give 3,002 bytes, the file had 3,001"},
        // A line of exactly the piece length reads as a cut one: joined
        // with the next, it gives two bytes less, so nothing is written.
        {"edge.ini", std::string(1023, 'k') + "\r\nb=1\r\n", "the lines give 1,028 bytes, the file had 1,030"},
    };
    for (const auto& row : rows) {
        test::WriteFileBytes(dir.File(row.name), row.bytes);
        Register(dir.File(row.name), "ALL");
    }
    Register(dir.File("hosts.in?"), "BIN ALL");  // the bytes themselves, a record of its own
    const std::string archive = dir.File("day.vsk");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);

    const test::ProcessResult json = Meridan({"show", archive, "--json"});
    const std::string folder = JsonEscaped(dir.Path().substr(0, dir.Path().size() - 1));
    for (const auto& row : rows) {
        const std::string target = dir.File(std::string("back-") + row.name);
        test::WriteFileBytes(target, "before");
        // Each record by its number: hosts.ini is captured twice.
        const int number = RecordNumberOf(json.out, folder, row.name);
        ASSERT_GE(number, 0) << row.name;
        std::vector<std::string> args = {"restore",   row.name, "--record", std::to_string(number), "--from",
                                         archive,     "--to",   target,     "--json"};
        const test::ProcessResult run = Meridan(args);
        if (!*row.why) {
            EXPECT_EQ(run.exitCode, 0u) << row.name << ": " << run.err;
            EXPECT_EQ(test::ReadFileBytes(target), row.bytes) << row.name;
            EXPECT_TRUE(Contains(run.out, "\"written\":\"lines\",\"exact\":true")) << run.out;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1u) << row.name;
        ExpectOneLineError(run);
        EXPECT_TRUE(Contains(run.err, "long lines were split or line ends differ: " + std::string(row.why))) << run.err;
        EXPECT_TRUE(Contains(run.err, "--lines writes the lines with CR-LF ends anyway")) << run.err;
        EXPECT_TRUE(Contains(run.err, "a BIN registration captures the bytes")) << run.err;
        EXPECT_EQ(test::ReadFileBytes(target), "before") << row.name << ": nothing written";

        args.push_back("--lines");
        const test::ProcessResult lines = Meridan(args);
        EXPECT_EQ(lines.exitCode, 0u) << row.name << ": " << lines.err;
        EXPECT_TRUE(Contains(lines.out, "\"written\":\"lines\",\"exact\":false")) << lines.out;
        EXPECT_NE(test::ReadFileBytes(target), "before") << row.name;
    }
    EXPECT_EQ(test::ReadFileBytes(dir.File("back-lf.ini")), "[a]\r\nx=1\r\n");

    // The binary record gives the file back byte for byte.
    const int binary = RecordNumberOf(json.out, folder, "hosts.ini", 2);
    ASSERT_GE(binary, 0) << json.out;
    const test::ProcessResult bytes = Meridan({"restore", "hosts.ini", "--record", std::to_string(binary), "--from",
                                               archive, "--to", dir.File("bytes.ini"), "--json"});
    ASSERT_EQ(bytes.exitCode, 0u) << bytes.err;
    EXPECT_TRUE(Contains(bytes.out, "\"written\":\"bytes\",\"exact\":true,\"bytes\":3002}")) << bytes.out;
    EXPECT_EQ(test::ReadFileBytes(dir.File("bytes.ini")), longLine + "\r\n");
}

// A record whose status was never read (made by a program, not captured)
// has no size its lines could be checked against.
TEST(HostTest, RestoreOfLinesWithoutACapturedSize)
{
    test::ScratchDir dir;
    // The list is put together in the test, with a name, a kind and one line, and the status is
    // left as its constructor makes it. No capture is needed, so this test does without the
    // registry fixture.
    CCfgFileList stored;
    stored.AddTail(new CCfgFileData);
    stored.m_list.GetHead()->m_strName = "made.ini";
    stored.m_list.GetHead()->m_nKind = kCfgFileText;
    stored.m_list.GetHead()->m_saLines.Add(CString("[made]"));
    const std::string archive = dir.File("made.vsk"), target = dir.File("made.ini");
    ASSERT_EQ(StoreCfgFileList(stored, archive.c_str()), 1);
    RunCases({{{"restore", "made.ini", "--from", archive, "--to", target}, 1,
               "its captured size is unknown, so its lines cannot be checked against the file; --lines writes"}});
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    // [made] is 6 bytes and its line end 2, so 8 are written. exact stays false, since there is no
    // size to compare the 8 with.
    RunCases({{{"restore", "made.ini", "--from", archive, "--to", target, "--lines", "--json"}, 0,
               "\"written\":\"lines\",\"exact\":false,\"bytes\":8}"}});
    EXPECT_EQ(test::ReadFileBytes(target), "[made]\r\n");
}

// restore --to the stored capture it reads would replace it with one file,
// however the two paths are spelt.
TEST_F(HostWithRegistrations, RestoreOntoItsOwnStoredCaptureIsRefused)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("app.ini"), "[app]\r\n");
    Register(dir.File("app.ini"), "ALL");
    const std::string archive = dir.File("x.arc");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    const std::string stored = test::ReadFileBytes(archive);
    ASSERT_TRUE(CreateHardLinkA(dir.File("link.arc").c_str(), archive.c_str(), nullptr));
    CreateDirectoryA(dir.File("sub").c_str(), nullptr);
    for (const std::string& target : {archive, dir.File("X.ARC"), dir.File("sub\\..\\x.arc"), dir.File("link.arc")}) {
        const test::ProcessResult run = Meridan({"restore", "app.ini", "--from", archive, "--to", target});
        EXPECT_EQ(run.exitCode, 2u) << target;
        ExpectOneLineError(run);
        EXPECT_TRUE(Contains(run.err, "it is the stored capture " + archive)) << run.err;
    }
    EXPECT_EQ(test::ReadFileBytes(archive), stored);
    EXPECT_EQ(Meridan({"restore", "app.ini", "--from", archive, "--to", dir.File("y.arc")}).exitCode, 0u);
}

// Files of every kind that no output may be written to: a folder and a
// read-only file here, and the FIFO and socket that tests/fifo_and_socket.sh
// made before the run.
class RefusedTargets {
public:
    RefusedTargets() : special_(test::BuildDir() + "fifo_and_socket\\")
    {
        CreateDirectoryA(dir_.File("folder").c_str(), nullptr);
        test::WriteFileBytes(dir_.File("read-only.ini"), "kept");
        SetFileAttributesA(dir_.File("read-only.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    ~RefusedTargets() { SetFileAttributesA(dir_.File("read-only.ini").c_str(), FILE_ATTRIBUTE_NORMAL); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string Special(const std::string& name) const { return special_ + name; }
    bool Made() const { return test::FileNamesIn(special_) == (std::vector<std::string>{"fifo", "socket"}); }

private:
    test::ScratchDir dir_;
    std::string special_;
};

// Every output of every command is checked before anything is read: a name
// that cannot be written is a usage error that says why in words, and an
// output that is an input or another output of the run is refused naming
// both. Nothing is written, the stored capture stays as it was.
TEST_F(HostWithRegistrations, OutputsAreCheckedBeforeAnythingIsRead)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("app.ini"), "[app]\r\n");
    Register(dir.File("app.ini"), "ALL");
    const std::string archive = dir.File("x.arc"), other = dir.File("y.arc");
    ASSERT_EQ(Meridan({"capture", "--archive", archive}).exitCode, 0u);
    ASSERT_TRUE(CopyFileA(archive.c_str(), other.c_str(), FALSE));
    const std::string stored = test::ReadFileBytes(archive);
    // A capture now would store other bytes: none may reach the archive.
    test::WriteFileBytes(dir.File("app.ini"), "[app]\r\nchanged=1\r\n");
    RefusedTargets targets;
    ASSERT_TRUE(targets.Made()) << "tests/fifo_and_socket.sh makes the FIFO and the socket";

    const std::string tooLong = dir.File(std::string(300, 'a') + ".ini");
    const struct {
        std::string target;
        std::string reason;
    } refused[] = {
        {"", ""},  // empty: its own message
        {targets.File("folder"), "it is a folder, not a file"},
        {targets.File("folder") + "\\", "it is a folder, not a file"},
        {targets.File("read-only.ini"), "it is read-only"},
        {targets.Special("fifo"), "it is a pipe, not a file on disk"},
        {targets.Special("socket"), "it is a socket or a device, not a file on disk"},
        {dir.File("missing\\out.ini"), "its folder does not exist"},
        {dir.File("app.ini\\out.ini"), "its folder does not exist"},  // a file where the folder would be
        {tooLong, "the path is too long"},
        {"NUL", "it is a device, not a file on disk"},
        {dir.File("com1.txt"), "it is a device, not a file on disk"},
        {"Z:\\dev\\zero", "it is a device, not a file on disk"},
        // A terminal opens when the Wine server has one, and is a device
        // either way.
        {"Z:\\dev\\tty", "not a file on disk"},
    };
    for (const auto& row : refused) {
        const struct {
            std::vector<std::string> args;
            const char* option;
            const char* what;
        } commands[] = {
            {{"restore", "app.ini", "--from", archive, "--to", row.target}, "--to", ""},
            {{"capture", "--archive", row.target}, "--archive", "the archive "},
            {{"capture", "--archive", archive, "--html", row.target}, "--html", "the page "},
            {{"show", archive, "--html", row.target}, "--html", "the page "},
            {{"diff", archive, other, "--html", row.target}, "--html", "the page "},
        };
        for (const auto& command : commands) {
            const test::ProcessResult run = Meridan(command.args);
            const std::string where = command.args[0] + " " + command.option + " " + row.target;
            EXPECT_EQ(run.exitCode, 2u) << where << ": " << run.err;
            ExpectOneLineError(run);
            const std::string message = row.target.empty()
                                            ? std::string("the ") + command.option + " path is empty"
                                            : "cannot write " + std::string(command.what) + row.target + ": ";
            EXPECT_EQ(run.err.rfind("MERIDAN: " + message, 0), 0u) << where << ": " << run.err;
            EXPECT_TRUE(Contains(run.err, row.reason)) << where << ": " << run.err;
            EXPECT_FALSE(Contains(run.err, "the operation failed")) << where;
        }
    }
    EXPECT_EQ(test::ReadFileBytes(archive), stored);
    EXPECT_EQ(test::ReadFileBytes(targets.File("read-only.ini")), "kept");
    EXPECT_TRUE(targets.Made());

    // An output that is an input, or another output, under any spelling.
    ASSERT_TRUE(CreateHardLinkA(dir.File("link.arc").c_str(), archive.c_str(), nullptr));
    CreateDirectoryA(dir.File("sub").c_str(), nullptr);
    const std::string upper = dir.File("X.ARC"), dotted = dir.File("sub\\..\\x.arc"), link = dir.File("link.arc");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } same[] = {
        {{"show", archive, "--html", upper}, "cannot write the page " + upper + ": it is the stored capture " + archive +
                                                 " that is shown"},
        {{"diff", other, archive, "--html", link},
         "cannot write the page " + link + ": it is the stored capture " + archive + " that is compared"},
        {{"capture", "--archive", archive, "--html", dotted},
         "--archive " + archive + " and --html " + dotted + " name the same file; each output needs a file of its own"},
        {{"capture", "--archive", dir.File("new.arc"), "--html", dir.File("NEW.ARC")},
         "--archive " + dir.File("new.arc") + " and --html " + dir.File("NEW.ARC") +
             " name the same file; each output needs a file of its own"},
    };
    for (const auto& row : same) {
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, 2u) << row.message;
        EXPECT_EQ(run.err.rfind("MERIDAN: " + row.message + " (usage: ", 0), 0u) << run.err;
    }
    const std::string program = test::BinDir() + "MERIDAN.EXE";
    // Standard input redirected from the stored capture is that file.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueFileHandle input(CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(input);
    const test::ProcessResult redirected = test::RunProcessReading(program, {"show", "-", "--html", link}, input.Get());
    EXPECT_EQ(redirected.exitCode, 2u);
    EXPECT_EQ(redirected.err.rfind("MERIDAN: cannot write the page " + link +
                                       ": it is the stored capture on standard input that is shown",
                                   0),
              0u)
        << redirected.err;
    input.Reset();
    EXPECT_EQ(test::ReadFileBytes(archive), stored);
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"app.ini", "link.arc", "x.arc", "y.arc"}));
}

TEST(HostTest, ArchiveShowAndRestore)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("capture.vsk");
    // With --archive the capture is both printed and stored in one run, so the two can be compared
    // without a file changing in between. show gets the same width, as otherwise long lines would
    // break at other places.
    const test::ProcessResult capture = Meridan({"capture", "--archive", archive, "--width", "60"});
    ASSERT_EQ(capture.exitCode, 0u) << capture.err;
    EXPECT_NE(capture.out.find("[win.ini]\n"), std::string::npos) << capture.out;

    const test::ProcessResult shown = Meridan({"show", archive, "--width", "60"});
    ASSERT_EQ(shown.exitCode, 0u) << shown.err;
    // The stored capture shows as the capture did, but for error lines,
    // which the stored form leaves out.
    const size_t firstBlockEnd = shown.out.find("\n\n");
    ASSERT_NE(firstBlockEnd, std::string::npos);
    // Takes the text up to and including the first empty line. It has to occur somewhere in the
    // capture, though not at the start, where the capture prints lines of its own.
    EXPECT_NE(capture.out.find(shown.out.substr(0, firstBlockEnd + 2)), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("[hosts]\n"), std::string::npos);

    const test::ProcessResult json = Meridan({"show", archive, "--json"});
    // The stored form does not hold the module's version, so show gives null for it where a fresh
    // capture gives the number.
    EXPECT_EQ(json.out.rfind("{\"version\":null,\"records\":[", 0), 0u) << json.out;

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string restored = dir.File("win.ini");
    const test::ProcessResult restore = Meridan({"restore", "win.ini", "--from", archive, "--to", restored});
    ASSERT_EQ(restore.exitCode, 0u) << restore.err;
    EXPECT_TRUE(restore.out.empty()) << restore.out;
    std::string original = test::ReadFileBytes(std::string(windows) + "\\win.ini");
    // The first six bytes are compared, as a sign that the content comes from the real win.ini.
    // That the sizes agree is already shown by the exit code 0, which a text record gets without
    // --lines only in that case.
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
    // Without the small disk the test is skipped and not failed, with the reason in the report.
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    // A stored capture of one small record: whatever other tests register,
    // it fits.
    const std::string archive = disk.File("capture.vsk"), target = disk.File("win.ini");
    CCfgFileList stored;
    stored.AddTail(new CCfgFileData);
    stored.m_list.GetHead()->m_strName = "win.ini";
    stored.m_list.GetHead()->m_nKind = kCfgFileText;
    stored.m_list.GetHead()->m_saLines.Add(CString("[restored]"));
    // [restored] has 10 bytes and its line end 2. With any other number restore would stop at the
    // size check and not reach the full disk that this test is about.
    stored.m_list.GetHead()->m_Status.m_size = 12;  // as captured: the lines give the file
    stored.m_list.GetHead()->m_Status.m_mtime = CTime(1700000000);
    ASSERT_EQ(StoreCfgFileList(stored, archive.c_str()), 1);
    const std::string storedBytes = test::ReadFileBytes(archive);
    test::WriteFileBytes(target, "[old]\r\n");
    // From here on the disk has no room. The archive and the old target must exist before this
    // point, and everything below has to leave them as they are.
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
    // The complete list of names shows that no temporary file stays behind and that the failed
    // restore did not leave an empty new.ini.
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"capture.vsk", "filler", "win.ini"}));
    EXPECT_EQ(Meridan({"show", archive}).exitCode, 0u);

    DeleteFileA(disk.File("filler").c_str());
    {
        // The holder lets others read and write but not delete or rename the file. That is enough
        // to keep it from being replaced, even though a plain write into it would be allowed.
        test::HeldFile held(target, "rw", "rw");
        ASSERT_TRUE(held.IsHeld());
        const test::ProcessResult run = Meridan({"restore", "win.ini", "--from", archive, "--to", target});
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.err, "MERIDAN: cannot write " + target + ": another program is using the file\n");
    }
    EXPECT_EQ(test::ReadFileBytes(target), "[old]\r\n");
    // The holder is gone with the end of the inner block and there is room again, so the same
    // command now works. It shows that the earlier failures left nothing that stands in the way.
    EXPECT_EQ(Meridan({"restore", "win.ini", "--from", archive, "--to", target}).exitCode, 0u);
    EXPECT_EQ(test::ReadFileBytes(target), "[restored]\r\n");
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"capture.vsk", "win.ini"}));
}

// What one thread gets and gives back: the archive to write and the result of its run. Each thread
// has its own element, so no lock is needed.
struct ConcurrentStore {
    std::string archive;
    test::ProcessResult run;
};

// Has the signature that CreateThread asks for. The context points into the vector of stores,
// which must not grow while the threads run, as that would move its elements.
DWORD WINAPI StoreConcurrently(void* context)
{
    auto& store = *static_cast<ConcurrentStore*>(context);
    store.run = Meridan({"capture", "--archive", store.archive});
    return 0;
}

// Writers of one archive at once: each stores a whole capture or says that
// another program is using the file; none removes another's temporary file,
// and none is left.
TEST(HostTest, ConcurrentStoresOfOneArchive)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("same.arc");
    // Forty processes for one file make it likely that several of them are at the same step
    // together. The outcome differs from run to run, so the checks below hold for any mix of
    // successes and refusals.
    std::vector<ConcurrentStore> stores(40, ConcurrentStore{archive, {}});
    std::vector<HANDLE> threads;
    for (ConcurrentStore& store : stores) threads.push_back(CreateThread(nullptr, 0, StoreConcurrently, &store, 0, nullptr));
    for (HANDLE thread : threads) {
        // All threads are waited for before the first result is read. The wait has no limit, since
        // each thread ends with its child process.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    int stored = 0;
    for (const ConcurrentStore& store : stores) {
        if (store.run.exitCode == 0) {
            ++stored;
            continue;
        }
        EXPECT_EQ(store.run.exitCode, 1u);
        EXPECT_EQ(store.run.err, "MERIDAN: cannot write the archive " + archive + ": another program is using the file\n");
    }
    // At least one has to win. Without this check, forty refusals and no archive would satisfy the
    // loop above.
    EXPECT_GE(stored, 1);
    EXPECT_EQ(Meridan({"show", archive}).exitCode, 0u);
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"same.arc"});
}

TEST(HostTest, CaptureListsVersionAndRecords)
{
    const test::ProcessResult run = Meridan({"capture"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out.rfind("VESKARO.DLL version 3.20.10.23\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("records: "), std::string::npos);
}

// A host whose module is missing or is no DLL (a copy cut short, an empty
// file) says so in words, for every command that loads it.
TEST(HostTest, AModuleThatCannotBeLoadedIsSaidInWords)
{
    test::ScratchDir dir;
    const std::string host = dir.File("MERIDAN.EXE");
    // The host is copied into an empty folder because it loads the module from beside itself. The
    // module there can then be left out or damaged without touching the built one.
    ASSERT_TRUE(CopyFileA((test::BinDir() + "MERIDAN.EXE").c_str(), host.c_str(), FALSE));
    const std::string module = dir.File("VESKARO.DLL");
    const std::string dll = test::ReadFileBytes(test::BinDir() + "VESKARO.DLL");
    // The module importing from a DLL that no Windows has.
    std::string needsMissing = dll;
    const size_t import = needsMissing.find("USER32.dll");
    ASSERT_NE(import, std::string::npos);
    // The new name is as long as the old, 10 characters, so nothing in the module moves and its
    // headers still fit. The file stays a valid DLL that just cannot find one of its imports.
    needsMissing.replace(import, 10, "USQR32.dll");
    const struct {
        const char* what;
        std::string bytes;  // none: no VESKARO.DLL at all
        // Needed because the first two rows both have no bytes: in one there is no file at all, in
        // the other an empty file is written, and the messages differ.
        bool present;
        const char* reason;
    } rows[] = {
        {"no module", "", false, "the file does not exist"},
        {"an empty file", "", true, "it is not a 32-bit Windows DLL, or it is damaged"},
        {"the first kilobyte of the module", dll.substr(0, 1024), true, "it is not a 32-bit Windows DLL, or it is damaged"},
        {"a DLL it imports is missing", needsMissing, true, "a DLL it needs is missing"},
    };
    for (const auto& row : rows) {
        // Removes what the row before left there. For the first row there is nothing to delete,
        // and the failure of the call does not matter.
        DeleteFileA(module.c_str());
        if (row.present) test::WriteFileBytes(module, row.bytes);
        const std::string wanted = "cannot load " + module + ": " + row.reason;
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"capture"}, {"diff", "-", "-"}, {"restore", "win.ini", "--to", dir.File("win.ini")}}) {
            const test::ProcessResult run = test::RunProcess(host, args);
            // diff keeps 1 for its answer that the two sides differ, so its failures end with 2.
            // The other commands use 1.
            EXPECT_EQ(run.exitCode, args[0] == "diff" ? 2u : 1u) << row.what << ", " << args[0] << ": " << run.err;
            EXPECT_TRUE(Contains(run.err, wanted)) << row.what << ", " << args[0] << ": " << run.err;
            ExpectOneLineError(run);
        }
    }
    EXPECT_EQ(GetFileAttributesA(dir.File("win.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(HostTest, CaptureJsonDocument)
{
    const test::ProcessResult run = Meridan({"capture", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The record list has to start with an object, so an empty capture fails here. The document
    // ends with a single line end after its closing brackets.
    EXPECT_EQ(run.out.rfind("{\"version\":\"3.20.10.23\",\"records\":[{\"name\":", 0), 0u) << run.out;
    EXPECT_TRUE(Contains(run.out, "\"status\":{\"ctime\":")) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 3), "]}\n");
}

}  // namespace

namespace {

// A stored capture of one text record.
void StoreTextRecord(const std::string& path, const std::string& name, const std::vector<std::string>& lines)
{
    // Leaves the record's status unread, so it has no captured size. A test that restores from
    // such an archive has to pass --lines.
    CCfgFileList list;
    list.AddTail(new CCfgFileData);
    CCfgFileData& record = *list.m_list.GetHead();
    record.m_strName = name.c_str();
    record.m_nKind = kCfgFileText;
    for (const std::string& line : lines) record.m_saLines.Add(CString(line.c_str()));
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
    // without the archive and reports further failures.
    ASSERT_EQ(StoreCfgFileList(list, path.c_str()), 1);
}

// Where standard output goes when it cannot take everything.
enum class Sink { kDevFull, kFullDisk, kClosedPipe };

// A handle for the child's standard output of that kind.
UniqueFileHandle LostOutput(Sink sink, const test::SmallDisk& disk)
{
    // The handle has to be inheritable, or the child process could not use it as its standard
    // output. The caller owns what is returned and keeps it open while the child runs.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    switch (sink) {
    case Sink::kDevFull:
        return UniqueFileHandle(CreateFileA("Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                            OPEN_EXISTING, 0, nullptr));
    case Sink::kFullDisk:
        // Creating an empty file still works on a full disk, and the first write into it fails.
        // The disk has to be filled before this is called.
        return UniqueFileHandle(CreateFileA(disk.File("out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                            CREATE_ALWAYS, 0, nullptr));
    case Sink::kClosedPipe: break;
    }
    // Both ends of the pipe are inheritable, so the reading end has to be closed before a child is
    // started. If the child inherited it, the pipe would still have a reader and writing would not
    // fail. The end of this function closes it.
    UniqueHandle read;
    HANDLE write = nullptr;
    CreatePipe(read.Put(), &write, &inherit, 0);
    return UniqueFileHandle(write);  // the reader is gone before the child starts
}

}  // namespace

// Every command writes through one checked path: output cut short by a
// full disk, /dev/full or a closed pipe is a failure (exit 1; diff's 2,
// never its "different"), with the reason in words. Before, only diff
// checked, and the rest ended 0 with part or none of their output.
TEST_F(HostWithRegistrations, OutputCutShortFailsEveryCommand)
{
    test::SmallDisk disk;
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    test::ScratchDir dir;
    const std::string before = dir.File("before.vsk"), after = dir.File("after.vsk"), big = dir.File("big.vsk");
    StoreTextRecord(before, "win.ini", {"[before]"});
    StoreTextRecord(after, "win.ini", {"[after]"});
    // 5000 lines of 60 characters are 300,000 bytes of content before offsets and line ends are
    // added, which is more than the small disk can take.
    StoreTextRecord(big, "big.ini", std::vector<std::string>(5000, std::string(60, 'b')));
    test::WriteFileBytes(dir.File("app.ini"), "[app]\r\n");
    Register(dir.File("app.ini"), "ALL");
    const std::string exe = test::BinDir() + "MERIDAN.EXE";

    // More than the empty small disk holds: part of it is written. The
    // file stays: a file deleted now may give its room back only once Wine
    // lets go of it, after the disk was filled.
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        const UniqueFileHandle out(CreateFileA(disk.File("part.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                               CREATE_ALWAYS, 0, nullptr));
        const test::ProcessResult run = test::RunProcessInto(exe, {"show", big}, out.Get());
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.err, "MERIDAN: cannot write the output: the disk is full\n");
        // Some of the output did arrive, so this is the case of a write that fails in the middle.
        // The sinks further down refuse from the first byte.
        EXPECT_GT(GetFileSize(out.Get(), nullptr), 0u);
    }
    disk.Fill();
    // The order matters for two rows: register puts the entry there that unregister takes away,
    // and both run again for the next sink. They change the registry before they print, so the
    // entry is back each time even though the output of both fails.
    const struct {
        std::vector<std::string> args;
        DWORD exitCode;
    } rows[] = {
        {{"capture"}, 1},
        {{"capture", "--json"}, 1},
        {{"show", before}, 1},
        {{"show", before, "--json"}, 1},
        {{"hexdump", exe}, 1},
        {{"hexdump", exe, "--json"}, 1},
        {{"sysinfo"}, 1},
        {{"sysinfo", "--json"}, 1},
        {{"fileinfo", exe}, 1},
        {{"fileinfo", exe, "--json"}, 1},
        {{"expand", "x"}, 1},
        {{"phrases", "encode", "x"}, 1},
        {{"register", dir.File("app.ini"), "ALL", "--json"}, 1},
        {{"unregister", dir.File("app.ini"), "--json"}, 1},
        {{"restore", "win.ini", "--from", before, "--to", dir.File("back.ini"), "--lines", "--json"}, 1},
        {{"--help"}, 1},
        {{"diff", before, after}, 2},
        {{"diff", before, after, "--stat"}, 2},
        {{"diff", before, after, "--json"}, 2},
        {{"diff", before, before}, 2},  // the same: the one line of the total
    };
    const struct {
        Sink sink;
        const char* reason;
    } sinks[] = {
        {Sink::kDevFull, "the disk is full"},
        {Sink::kFullDisk, "the disk is full"},
        {Sink::kClosedPipe, "the program reading it closed the pipe"},
    };
    for (const auto& sink : sinks) {
        for (const auto& row : rows) {
            // A fresh handle for each run. The file on the full disk is created anew, and the pipe
            // has lost its reader before the child starts.
            const UniqueFileHandle out = LostOutput(sink.sink, disk);
            ASSERT_TRUE(out) << sink.reason;
            const test::ProcessResult run = test::RunProcessInto(exe, row.args, out.Get());
            // diff speaks of the comparison in its message, the other commands of the output. The
            // exit code of the row is enough to tell which is meant, because 2 is used for diff
            // alone.
            const std::string what = row.exitCode == 2 ? "comparison" : "output";
            EXPECT_EQ(run.exitCode, row.exitCode) << sink.reason << " " << static_cast<int>(sink.sink) << ", " << row.args[0] << " " << row.args.size() << ": " << run.err;
            EXPECT_EQ(run.err, "MERIDAN: cannot write the " + what + ": " + sink.reason + "\n")
                << row.args[0] << " " << row.args.size();
        }
    }
}

// Console writes go in pieces that every console takes, never cutting a
// surrogate pair.
TEST(HostTest, ConsolePiecesKeepSurrogatePairsWhole)
{
    // One character outside the basic plane, which takes two 16-bit units. The second argument of
    // the function and its result count units, not characters.
    const std::wstring pair = L"\xD83D\xDE00";
    const struct {
        std::wstring text;
        size_t limit, piece;
    } rows[] = {
        {L"", 4, 0},
        {L"abc", 4, 3},
        {L"abcd", 4, 4},
        {L"abcde", 4, 4},
        {L"abc" + pair, 4, 3},       // the high half would end the piece
        {L"ab" + pair + L"c", 4, 4},  // the pair fits whole
        {pair + pair, 1, 1},         // no smaller piece exists
    };
    for (const auto& row : rows)
        EXPECT_EQ(ConsolePieceLength(row.text.data(), row.text.size(), row.limit), row.piece) << row.text.size();
    // A unit is two bytes on Windows, so a piece is at most 4096 units long.
    EXPECT_LE(kConsolePieceChars * sizeof(wchar_t), 8u * 1024);
}

// One escaping rule for every text the host prints: diff's lines and
// record names as capture and show print them (ESC and 0x01 never raw),
// and messages that name a record.
TEST(HostTest, DiffAndMessagesShowControlBytesAsEveryTextOutputDoes)
{
    test::ScratchDir dir;
    const std::string before = dir.File("before.vsk"), after = dir.File("after.vsk");
    // The record's name has control bytes too, not just its lines, since diff prints both.
    const std::string name = "x\x1B]0;title\x07.ini";
    StoreTextRecord(before, name, {"keep", "a\x1B[31mred"});
    StoreTextRecord(after, name, {"keep", "b\x01"});

    const test::ProcessResult text = Meridan({"diff", before, after});
    // Exit code 1 says that the two archives differ. It is the expected result here and no
    // failure.
    EXPECT_EQ(text.exitCode, 1u) << text.err;
    EXPECT_TRUE(Contains(text.out, "\n-a\\x1B[31mred\n+b\\x01\n")) << text.out;
    EXPECT_TRUE(Contains(text.out, "changed x\\x1B]0;title\\x07.ini\n")) << text.out;
    const test::ProcessResult stat = Meridan({"diff", before, after, "--stat"});
    // The figure 2 counts one line removed and one added. The line keep is the same on both sides
    // and does not count.
    EXPECT_TRUE(Contains(stat.out, " x\\x1B]0;title\\x07.ini | 2 +-\n")) << stat.out;
    const test::ProcessResult json = Meridan({"diff", before, after, "--json"});
    EXPECT_TRUE(Contains(json.out, "\"text\":\"a\\u001b[31mred\"")) << json.out;
    // JSON is left out of this loop and has its own check above, as it escapes the same bytes in
    // another form.
    for (const std::string& out : {text.out, stat.out})
        EXPECT_EQ(out.find_first_of("\x1B\x01\x07"), std::string::npos) << "a raw control byte reached the output";

    // The name comes from the command line and goes back out in an error message, so the escaping
    // has to cover standard error as well.
    const test::ProcessResult missing = Meridan({"restore", "nosuch\x1B[2J", "--from", before, "--to", dir.File("x")});
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_TRUE(Contains(missing.err, "nosuch\\x1B[2J")) << missing.err;
    EXPECT_EQ(missing.err.find('\x1B'), std::string::npos) << missing.err;
}

// Text as it is in every output. A line of a Latin-1 file ("Café" in
// quotes: 0xE9 is a lead byte under code page 932, the quote no trail of
// it) and a record name with such a byte keep the byte after it; a lead
// byte last shows which byte it is. The text report, the JSON and the page
// make the same decision: none takes the quote (nor the page the "&" of
// its "&quot;"), and end\x81 stays end\x81.
TEST(HostTest, AByteThatIsNoCharacterTakesNothingWithItInEveryOutput)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("latin1.vsk"), page = dir.File("latin1.html");
    StoreTextRecord(archive, "caf\xE9.ini", {"title=\"Caf\xE9\"", "end\x81", "end\x82"});

    const test::ProcessResult text = Meridan({"show", archive});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_TRUE(Contains(text.out, "[caf\\xE9.ini]\n")) << text.out;
    EXPECT_TRUE(Contains(text.out, "0000 : title=\"Caf\\xE9\"\n0001 : end\\x81\n0002 : end\\x82\n")) << text.out;

    const test::ProcessResult json = Meridan({"show", archive, "--json"});
    ASSERT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_TRUE(Contains(json.out, "\"name\":\"caf\\\\xE9.ini\"")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"lines\":[\"title=\\\"Caf\\\\xE9\\\"\",\"end\\\\x81\",\"end\\\\x82\"]")) << json.out;

    ASSERT_EQ(Meridan({"show", archive, "--html", page}).exitCode, 0u);
    const std::string html = test::ReadFileBytes(page);
    EXPECT_TRUE(Contains(html, "\ntitle=&quot;Caf\\xE9&quot;\nend\\x81\nend\\x82\n")) << html;
    EXPECT_TRUE(Contains(html, "<span class=\"name\">caf\\xE9.ini</span>")) << html;
    for (const std::string& out : {text.out, json.out, html})
        EXPECT_EQ(out.find("\xE3\x83\xBB"), std::string::npos) << "a byte became the code page's default character";
}

// Messages are converted to UTF-8 and then shown by code point: no
// continuation byte of UTF-8 is taken for a lead byte of the code page.
TEST(HostTest, MessagesNamingJapaneseTextAreWholeUtf8)
{
    test::ScratchDir dir;
    const std::string missing = dir.File(test::Ansi("設定.ini"));
    const test::ProcessResult show = Meridan({"show", missing});
    EXPECT_EQ(show.exitCode, 1u);
    EXPECT_EQ(show.err, "MERIDAN: cannot read " + test::Utf8FromAnsi(missing) + ": the file does not exist\n");

    const std::string archive = dir.File("one.vsk");
    StoreTextRecord(archive, "win.ini", {"[x]"});
    const test::ProcessResult restore =
        Meridan({"restore", test::Ansi("あ=1"), "--from", archive, "--to", dir.File("out.ini")});
    EXPECT_EQ(restore.exitCode, 1u);
    EXPECT_TRUE(Contains(restore.err, "no captured file is named あ=1")) << restore.err;
    EXPECT_EQ(restore.err.find("\\x"), std::string::npos) << restore.err;
}

namespace {

// A Unicode record of the bytes given (its mark included); dated or with
// the default time of a record never read, which is in 1970.
CCfgFileData* UnicodeRecord(const char* name, const std::string& bytes, bool dated)
{
    CCfgFileData* record = test::WithBytes(test::NewRecord(kCfgFileUnicode, "C:\\WINDOWS", name), bytes);
    record->m_Status.m_size = static_cast<LONG>(bytes.size());
    if (dated) record->m_Status.m_mtime = CTime(1000000000);
    return record;
}

}  // namespace

// A Unicode record's page shows its lines whatever its encoding (UTF-8
// with its mark, UTF-16 big-endian), not a "cannot be shown" notice, and
// the report shows a Unicode record's lines by its bytes, not its date
// (a file dated 1970 shows them too).
TEST(HostTest, UnicodeRecordsShowTheirLinesOnThePageAndInTheReport)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("unicode.vsk"), page = dir.File("unicode.html");
    CCfgFileList list;
    list.AddTail(UnicodeRecord("bom.ini", "\xEF\xBB\xBF" "a=1\r\n\xE3\x81\x82=2\r\n", true));
    list.AddTail(UnicodeRecord("be.ini", std::string("\xFE\xFF\0b\0=\0" "1\0\r\0\n\0<\0>", 16), true));
    list.AddTail(UnicodeRecord("old.ini", std::string("\xFF\xFE" "c\0=\0" "3\0", 8), false));
    ASSERT_EQ(StoreCfgFileList(list, archive.c_str()), 1);

    ASSERT_EQ(Meridan({"show", archive, "--html", page}).exitCode, 0u);
    const std::string html = test::ReadFileBytes(page);
    EXPECT_TRUE(Contains(html, "<pre class=\"t\">\na=1\n\xE3\x81\x82=2\n</pre>")) << html;
    EXPECT_TRUE(Contains(html, "<pre class=\"t\">\nb=1\n&lt;&gt;\n</pre>")) << html;
    EXPECT_TRUE(Contains(html, "<pre class=\"t\">\nc=3\n</pre>")) << html;
    EXPECT_EQ(html.find("表示できません"), std::string::npos) << html;
    for (const char* name : {"bom.ini", "be.ini", "old.ini"}) {
        const size_t row = html.find(std::string("\\") + name + "</a>");
        ASSERT_NE(row, std::string::npos) << name;
        const std::string cells = html.substr(row, html.find("</tr>", row) - row);
        EXPECT_TRUE(Contains(cells, std::string("<td class=\"r\">") + (std::strcmp(name, "old.ini") ? "2" : "1") + "</td>"))
            << cells;
    }

    const test::ProcessResult text = Meridan({"show", archive});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_TRUE(Contains(text.out, "[old.ini]\n0000 : c=3\n")) << text.out;
}

// The maker's tool files in the prefix's c:\kbtools, removed again.
class HostWithModelFiles : public ::testing::Test {
protected:
    // The path is fixed, as the host looks there by itself. Two tests that use these files cannot
    // run at the same time in one Wine prefix.
    void SetUp() override { CreateDirectoryA("c:\\kbtools", nullptr); }
    void TearDown() override
    {
        // TearDown runs after a failed ASSERT as well, so later tests do not find the files. The
        // files go first, because RemoveDirectory takes only an empty folder.
        DeleteFileA("c:\\kbtools\\model.kbm");
        DeleteFileA("c:\\kbtools\\hdid.dat");
        RemoveDirectoryA("c:\\kbtools");
    }
};

// The model texts come from files anyone can write: they take the same
// rule as the processor texts (ESC, BEL and BS never reach the terminal
// raw). The disk figures follow one rule in text and JSON.
TEST_F(HostWithModelFiles, SysinfoShowsModelTextsEscapedAndOneDiskFigure)
{
    test::WriteFileBytes("c:\\kbtools\\model.kbm", "PC\x1B[2J\r\n");
    // Tabs separate the columns, and the first one repeats the code from model.kbm. That links the
    // two files: the expected line shows the code from the one and the three texts from the other,
    // each with a control byte of its own.
    test::WriteFileBytes("c:\\kbtools\\hdid.dat", "PC\x1B[2J\tDesk\x07\tPN\x08\tnote\x1B]0;x\r\n");
    const test::ProcessResult text = Meridan({"sysinfo"});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_TRUE(Contains(text.out, "  PC\\x1B[2J: Desk\\x07 (PN\\x08) note\\x1B]0;x\n")) << text.out;
    EXPECT_EQ(text.out.find_first_of("\x1B\x07\x08"), std::string::npos) << "a raw control byte reached the output";
    const test::ProcessResult json = Meridan({"sysinfo", "--json"});
    EXPECT_TRUE(Contains(json.out, "\"code\":\"PC\\u001b[2J\"")) << json.out;

    // Every fixed disk's total as the JSON gives it.
    size_t at = 0;
    int disks = 0;
    for (size_t found; (found = json.out.find("\"total_mb\":", at)) != std::string::npos; at = found + 1, ++disks) {
        // The text is cut to start at the figure just found, so the number read belongs to this
        // disk and not to the first one in the document.
        const long long total = test::JsonNumber(json.out.substr(found), "total_mb");
        EXPECT_TRUE(Contains(text.out, "total " + std::to_string(total) + " MB,")) << total << " in " << text.out;
    }
    // With no disk in the JSON the loop above would check nothing and still pass.
    EXPECT_GT(disks, 0) << json.out;
}

namespace {

// A short-name table standing in for the disk.
std::wstring FakeShortName(const std::wstring& path)
{
    // The answers a real disk would give for three names, so the argument rules can be tested
    // without files and whatever the disk's own setting for short names is.
    static const struct {
        const wchar_t* path;
        const wchar_t* shortName;
    } kNames[] = {
        {L"caf\u00E9.ini", L"CAFE~1.INI"},
        {L"C:\\d\\caf\u00E9.ini", L"C:\\d\\CAFE~1.INI"},
        {L"na\u00EFve.ini", L"na\u00EFve.ini"},  // 8.3 names off: the long name again
    };
    for (const auto& name : kNames)
        if (path == name.path) return name.shortName;
    // An empty string says that there is no short name, which is what a name that is not on the
    // disk gets.
    return std::wstring();
}

}  // namespace

// The command line as the C run-time splits it, from the documented rules.
// The one escaping rule, under code page 932, in the encoding the text is
// in: control characters become \xNN, and so does a byte that is no
// character (a lead byte before a byte that is not its trail, or last),
// which takes nothing with it: not the escape's backslash, not a quote.
TEST(HostOutput, ControlBytesAndLeadBytesWithoutTheirTrail)
{
    const std::string kanji = test::Ansi("設定");
    const struct {
        const char* comment;
        std::string text, shown;
    } ansiRows[] = {
        {"plain text with a tab", "a\tb", "a\tb"},
        {"escape and bell", "\x1B[31m\x07", "\\x1B[31m\\x07"},
        {"NUL inside a line", std::string("a\0b", 3), "a\\x00b"},
        {"double-byte text stays whole", kanji, kanji},
        {"a trail byte in the range of a backslash", "\x95\x5C", "\x95\x5C"},
        {"a lead byte before NUL", std::string("\x82\0", 2), "\\x82\\x00"},
        {"a lead byte before ESC, after a character", kanji + "\x82\x1B", kanji + "\\x82\\x1B"},
        {"a lead byte before a tab", "\x82\t", "\\x82\t"},
        {"a lead byte last", "a\x82", "a\\x82"},
        {"a lead byte before a quote (Latin-1 text)", "title=\"Caf\xE9\"", "title=\"Caf\\xE9\""},
        {"a lead byte before a dot", "caf\xE9.ini", "caf\\xE9.ini"},
        {"a lead byte before a byte above the trails", "\x82\xFD" "a", "\\x82\\xFDa"},
        {"a pair the code page has no character for", "\x85\x40", "\\x85@"},
    };
    for (const auto& row : ansiRows) EXPECT_EQ(ShowControlBytes(row.text), row.shown) << row.comment;

    // UTF-8 by code point: no continuation byte is a lead byte.
    const struct {
        const char* comment;
        std::string text, shown;
    } utf8Rows[] = {
        {"Japanese", "設定.ini あ=1", "設定.ini あ=1"},
        {"escape", "\x1B[2J", "\\x1B[2J"},
        {"a C1 control", "a\xC2\x9B" "1m", "a\\x9B1m"},
        {"a sequence cut short, then a quote", "\xE3\x81\"", "\\xE3\\x81\""},
        {"a byte that starts nothing", "\xFF" "a", "\\xFFa"},
        {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
    };
    for (const auto& row : utf8Rows) EXPECT_EQ(ShowControlBytesUtf8(row.text), row.shown) << row.comment;

    // The conversion keeps the same decision: a byte that is no character
    // as \xNN, the next character kept.
    EXPECT_EQ(AnsiToUtf8("title=\"Caf\xE9\""), "title=\"Caf\\xE9\"");
    EXPECT_EQ(AnsiToUtf8("end\x81"), "end\\x81");
    EXPECT_EQ(AnsiToUtf8(kanji + "\x82"), "設定\\x82");
    EXPECT_EQ(AnsiToUtf8("\x1B"), "\x1B");  // control bytes are the outputs' to show
}

TEST(HostArguments, SplitAsTheRuntimeSplits)
{
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    } rows[] = {
        {L"p a b", {L"a", L"b"}},
        {L"\"C:\\Program Files\\p.exe\" a", {L"a"}},
        {L"\"p q\\\" a", {L"a"}},  // the program takes no backslash rule
        {L"p \"a b c\" d e", {L"a b c", L"d", L"e"}},
        {L"p \"ab\\\"c\" \"\\\\\" d", {L"ab\"c", L"\\", L"d"}},
        {L"p a\\\\\\b d\"e f\"g h", {L"a\\\\\\b", L"de fg", L"h"}},
        {L"p a\\\\\\\"b c d", {L"a\\\"b", L"c", L"d"}},
        {L"p a\\\\\\\\\"b c\" d e", {L"a\\\\b c", L"d", L"e"}},
        {L"p a\"b\"\" c d", {L"ab\"", L"c", L"d"}},
        {L"p \"\" x", {L"", L"x"}},
        {L"p \t a\t", {L"a"}},
        {L"p C:\\dir\\ x", {L"C:\\dir\\", L"x"}},
        {L"p \"open x", {L"open x"}},
        {L"p caf\u00E9.ini", {L"caf\u00E9.ini"}},
        {L"p", {}},
    };
    // The program's own name is dropped, so a line with nothing else gives an empty list. An empty
    // pair of quotes still counts as an argument.
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(SplitCommandLine(rows[i].line), rows[i].arguments) << "row " << i;
}

// An argument reaches a command in the code page exactly or through its
// short name; otherwise it is refused, naming the character. Best fit
// would have made café cafe and a yen sign a backslash.
TEST(HostArguments, NoBestFitAShortNameOrARefusal)
{
    const UINT codePage = GetACP();
    // The rows name characters that have or lack a form in this one code page. Under another the
    // expectations would be wrong, so the test stops here.
    ASSERT_EQ(codePage, 932u) << "the tests run under code page 932";
    const struct {
        std::wstring typed;
        // Only a path may be replaced by its short name. café.ini as a plain text is refused
        // although the table has a short name for it, because the command would otherwise work
        // with a text the user did not type.
        bool isPath;
        std::string ansi;     // UTF-8 of what the command gets
        std::string refused;  // part of the refusal, or empty
    } rows[] = {
        {L"plain.ini", true, "plain.ini", ""},
        {L"\u975E.ini", true, "\xE9\x9D\x9E.ini", ""},  // 非 has its form
        {L"caf\u00E9.ini", true, "CAFE~1.INI", ""},
        {L"C:\\d\\caf\u00E9.ini", true, "C:\\d\\CAFE~1.INI", ""},
        {L"C:\\\u975E\\caf\u00E9.ini", true, "", "\xC3\xA9 (U+00E9) has no form there, and the path has no short name"},
        {L"caf\u00E9.ini", false, "", "caf\xC3\xA9.ini cannot be given in code page 932: \xC3\xA9 (U+00E9)"},
        {L"na\u00EFve.ini", true, "", "\xC3\xAF (U+00EF)"},
        {L"\xD83D\xDE00.txt", true, "", "\xF0\x9F\x98\x80 (U+1F600)"},
        {L"a\u00A5..\u00A5x", true, "", "(U+00A5)"},  // best fit: a\..\x
    };
    for (const auto& row : rows) {
        std::string ansi, refusal;
        // ReadArgument takes the typed text, then TakeArgument either fills ansi or explains
        // itself in refusal. A row without a refusal text is expected to be taken. For the naïve
        // file the disk returns the long name again, which still has no form, so it ends as a
        // refusal too.
        const bool taken = TakeArgument(ReadArgument(row.typed, codePage), row.isPath, codePage, FakeShortName, ansi, refusal);
        EXPECT_EQ(taken, row.refused.empty()) << refusal;
        if (taken) EXPECT_EQ(test::Utf8FromAnsi(ansi), row.ansi);
        else EXPECT_TRUE(Contains(refusal, row.refused)) << refusal;
    }
}

namespace {

std::wstring Wide(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    // A byte gives at most one wide character in code page 932, so a buffer as long as the input
    // is enough. A double-byte character gives one for two bytes, and the result is cut to the
    // number really written.
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0],
                                                        static_cast<int>(wide.size()))));
    return wide;
}

void WriteWideFile(const std::wstring& path, const std::string& bytes)
{
    // The wide call passes the name on as it is. The narrow one would convert it to the code page
    // first, which is the very thing these tests are about.
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

std::string ReadWideFile(const std::wstring& path)
{
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // Returned when the file cannot be opened, so a missing file and an empty one can be told
    // apart. At most 256 bytes are read, plenty for the short texts used here.
    if (!file) return "(none)";
    char buffer[256];
    DWORD got = 0;
    ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr);
    return std::string(buffer, got);
}

}  // namespace

// café.ini beside cafe.ini: every command acts on the file named, through
// its short name, or refuses; never on cafe.ini.
TEST_F(HostWithRegistrations, ANameOutsideTheCodePageNeverReachesAnotherFile)
{
    test::ScratchDir dir;
    const std::wstring folder = Wide(dir.Path());
    const std::wstring accented = folder + L"caf\u00E9.ini", naive = folder + L"na\u00EFve.ini";
    // This is the name that a best-fit conversion would make of café.ini. Its content differs from
    // the accented file's, so a command that reached the wrong one gives itself away.
    test::WriteFileBytes(dir.File("cafe.ini"), "plain\r\n");
    WriteWideFile(accented, "accent\r\n");
    WriteWideFile(naive, "naive\r\n");
    const std::string exe = test::BinDir() + "MERIDAN.EXE";

    // The name is relative, so the scratch folder is passed as the place to run in. The short name
    // has to be looked up from there as well.
    const test::ProcessResult dumped = test::RunProcessWide(exe, {L"hexdump", L"caf\u00E9.ini", L"--no-heading"}, dir.Path());
    EXPECT_EQ(dumped.exitCode, 0u) << dumped.err;
    EXPECT_TRUE(Contains(dumped.out, ": accent")) << dumped.out;
    const test::ProcessResult naiveDump = test::RunProcessWide(exe, {L"hexdump", naive});
    EXPECT_EQ(naiveDump.exitCode, 0u) << naiveDump.err;
    EXPECT_TRUE(Contains(naiveDump.out, ": naive")) << naiveDump.out;

    const std::string archive = dir.File("one.vsk");
    StoreTextRecord(archive, "win.ini", {"[restored]"});
    const test::ProcessResult restored =
        test::RunProcessWide(exe, {L"restore", L"win.ini", L"--from", Wide(archive), L"--to", accented, L"--lines"});
    EXPECT_EQ(restored.exitCode, 0u) << restored.err;
    EXPECT_EQ(ReadWideFile(accented), "[restored]\r\n");
    EXPECT_EQ(test::ReadFileBytes(dir.File("cafe.ini")), "plain\r\n");

    // A file yet to be made has no short name: refused, nothing written.
    const test::ProcessResult refused =
        test::RunProcessWide(exe, {L"restore", L"win.ini", L"--from", Wide(archive), L"--to", folder + L"n\u00E9e.ini", L"--lines"});
    EXPECT_EQ(refused.exitCode, 2u);
    // The literal is split after the accented character because the following e is a hex digit and
    // would be read as part of the escape before it.
    EXPECT_TRUE(Contains(refused.err, "n\xC3\xA9" "e.ini cannot be named in code page 932: \xC3\xA9 (U+00E9)")) << refused.err;
    EXPECT_EQ(ReadWideFile(folder + L"n\u00E9e.ini"), "(none)");
    // nee.ini is the best-fit form of the refused name. Nothing may have been written there
    // either.
    EXPECT_EQ(test::ReadFileBytes(dir.File("nee.ini")), "");

    // A registration of a folder that has no form: refused, nothing stored.
    const std::wstring missingFolder = folder + L"\u975E\u00E9\\caf\u00E9.ini";
    const test::ProcessResult notStored = test::RunProcessWide(exe, {L"register", missingFolder, L"ALL"});
    EXPECT_EQ(notStored.exitCode, 2u) << notStored.err;
    // The first character of the folder has a form in the code page and the second has not. One
    // such character is enough to refuse the whole path, and the entry looked for is what a
    // conversion by best fit would have stored.
    EXPECT_NE(Value(dir.Path() + test::Ansi("\xE9\x9D\x9E") + "e\\cafe.ini"), "ALL") << "the best-fit name";
    EXPECT_TRUE(Contains(notStored.err, "(U+00E9)")) << notStored.err;

    // An existing file is registered by its short name, and captured.
    const test::ProcessResult stored = test::RunProcessWide(exe, {L"register", accented, L"ALL"});
    ASSERT_EQ(stored.exitCode, 0u) << stored.err;
    EXPECT_EQ(Value(dir.File("cafe.ini")), "(none)");
    const test::ProcessResult capture = Meridan({"capture"});
    // The accented file holds [restored] since the restore earlier in this test, so the order of
    // the steps matters. Finding that text and not plain shows that the capture opened the file
    // that was registered.
    EXPECT_TRUE(Contains(capture.out, "0000 : [restored]\n")) << capture.out;
    EXPECT_FALSE(Contains(capture.out, "plain")) << capture.out;
}

// One record shape in capture, show, restore and diff: the kind as a word
// with the stored number beside it, null for what was never read, an error
// record's reason as its own field, a Unicode record's decoded lines.
TEST_F(HostWithRegistrations, OneRecordShapeInEveryJson)
{
    test::ScratchDir dir;
    // "[user]", "name=山田" in UTF-16 with its byte-order mark.
    const std::string unicode("\xFF\xFE[\0u\0s\0e\0r\0]\0\r\0\n\0n\0a\0m\0e\0=\0\x71\x5C\x30\x75\r\0\n\0", 34);
    test::WriteFileBytes(dir.File("user.ini"), unicode);
    test::WriteFileBytes(dir.File("COM1"), "");  // listed, but opened as the port: an error record
    Register(dir.File("user.ini"), "UNICODE ALL");
    Register(dir.File("COM1"), "ALL");
    const std::string archive = dir.File("shape.vsk");

    // One run gives the fresh JSON and the archive, so the two forms of the same records can be
    // compared below.
    const test::ProcessResult fresh = Meridan({"capture", "--json", "--archive", archive});
    ASSERT_EQ(fresh.exitCode, 0u) << fresh.err;
    const std::string folder = JsonEscaped(dir.Path().substr(0, dir.Path().size() - 1));
    EXPECT_TRUE(Contains(fresh.out, "{\"name\":\"user.ini\",\"folder\":\"" + folder +
                                        "\",\"kind\":\"unicode\",\"kind_code\":3,\"error\":null,"
                                        "\"lines\":[\"[user]\",\"name=\xE5\xB1\xB1\xE7\x94\xB0\"],\"byte_count\":34,"))
        << fresh.out;
    // What a record that was never read has in place of its status: the object is there with its
    // usual fields, and each of them is null. A reader of the JSON can rely on the fields and need
    // not take a made-up time for a real one.
    const std::string never = "\"status\":{\"ctime\":null,\"mtime\":null,\"atime\":null,\"size\":null,\"attribute\":null,"
                              "\"full_path\":null}}";
    EXPECT_TRUE(Contains(fresh.out, "{\"name\":\"COM1\",\"folder\":\"" + folder +
                                        "\",\"kind\":\"error\",\"kind_code\":0,\"error\":\"CFGFILE : File Read Error\","
                                        "\"lines\":[],\"byte_count\":0,\"bytes_base64\":null," + never))
        << fresh.out;
    EXPECT_FALSE(Contains(fresh.out, "31493520")) << "the constructor's default time";
    // The kind is a word, and its number has a field of its own. A number under the old key would
    // mislead a reader that expects the word.
    EXPECT_FALSE(Contains(fresh.out, "\"kind\":1")) << fresh.out;

    // The stored form keeps no error line and no full path.
    const test::ProcessResult stored = Meridan({"show", archive, "--json"});
    ASSERT_EQ(stored.exitCode, 0u) << stored.err;
    EXPECT_TRUE(Contains(stored.out, "{\"name\":\"COM1\",\"folder\":\"" + folder +
                                         "\",\"kind\":\"error\",\"kind_code\":0,\"error\":null,\"lines\":[],"
                                         "\"byte_count\":0,\"bytes_base64\":null," + never))
        << stored.out;
    EXPECT_TRUE(Contains(stored.out, "\"kind\":\"unicode\",\"kind_code\":3,\"error\":null,\"lines\":[\"[user]\","))
        << stored.out;

    // diff gives each side in the same words, and an error side's reason.
    const std::string later = dir.File("later.vsk");
    // COM1 is unregistered for the second capture and registered again after it. The archive
    // therefore lacks the record, while the live side of the diff has it, and the change is
    // reported as added.
    ASSERT_EQ(Meridan({"unregister", dir.File("COM1")}).exitCode, 0u);
    ASSERT_EQ(Meridan({"capture", "--archive", later}).exitCode, 0u);
    Register(dir.File("COM1"), "ALL");
    // The dash stands for a capture taken now. That is why the new side can give the reason of the
    // error, which a stored record no longer has.
    const test::ProcessResult diff = Meridan({"diff", later, "-", "--json"});
    EXPECT_EQ(diff.exitCode, 1u) << diff.err;
    EXPECT_TRUE(Contains(diff.out, "\"name\":\"COM1\",\"change\":\"added\",\"kind\":{\"old\":null,\"new\":\"error\"},"
                                   "\"kind_code\":{\"old\":null,\"new\":0},"
                                   "\"error\":{\"old\":null,\"new\":\"CFGFILE : File Read Error\"},"))
        << diff.out;
}

// Every time the host prints itself: ISO 8601 with the zone offset.
TEST(HostTest, TimesTheHostPrintsAreIso8601WithTheirOffset)
{
    // Compares a text with a shape character by character: d stands for a digit, the question mark
    // for the sign of the offset, and anything else for itself. The length has to be the same, 25,
    // so a time without its offset fails. Whether the numbers make a real date is not looked at.
    const auto isIso = [](const std::string& text) {
        // 2026-12-24T09:05:00+09:00
        const std::string shape = "dddd-dd-ddTdd:dd:dd?dd:dd";
        if (text.size() != shape.size()) return false;
        for (size_t i = 0; i < shape.size(); ++i) {
            const char c = text[i];
            if (shape[i] == 'd' ? !(c >= '0' && c <= '9') : shape[i] == '?' ? c != '+' && c != '-' : c != shape[i])
                return false;
        }
        return true;
    };
    const test::ProcessResult info = Meridan({"fileinfo", test::BinDir() + "MERIDAN.EXE"});
    ASSERT_EQ(info.exitCode, 0u) << info.err;
    const size_t stamp = info.out.find("  time stamp        0x");
    ASSERT_NE(stamp, std::string::npos) << info.out;
    // The label column is 20 characters wide, then come 0x, eight hex digits and two more
    // characters, which puts the time at 32.
    EXPECT_TRUE(isIso(info.out.substr(stamp + 32, 25))) << info.out.substr(stamp, 60);
    const size_t written = info.out.find("  written           ");
    ASSERT_NE(written, std::string::npos) << info.out;
    // Here the time follows the label column directly, at 20.
    EXPECT_TRUE(isIso(info.out.substr(written + 20, 25))) << info.out.substr(written, 60);
}

// Every failed replacing write says where the old file went when the
// replace could not put it back: restore's file, capture --archive and
// every page alike.
TEST(HostOutput, AFailedReplacingWriteSaysWhereTheOldFileWent)
{
    const std::string target = "C:\\out\\saved";
    const std::string aside = "C:\\out\\~vsk-0123ABCD-00000010-1.old";
    const struct {
        ReplacedFile what;
        const char* start;  // before the path
        const char* noun;
    } rows[] = {
        {ReplacedFile::kFile, "cannot write ", "file"},
        {ReplacedFile::kArchive, "cannot write the archive ", "archive"},
        {ReplacedFile::kPage, "cannot write the page ", "page"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.noun);
        const CFileException keptAside(CFileException::accessDenied, ERROR_ACCESS_DENIED, aside.c_str());
        const std::string reason = FileFailureReason(keptAside);
        EXPECT_EQ(ReplacingWriteFailure(row.what, target, keptAside),
                  row.start + target + ": " + reason + "; the old " + row.noun + " could not be put back and is now " + aside);
        // The old file stayed where it was: nothing more to say.
        const CFileException inPlace(CFileException::accessDenied, ERROR_ACCESS_DENIED, target.c_str());
        EXPECT_EQ(ReplacingWriteFailure(row.what, target, inPlace), row.start + target + ": " + reason);
        // A temporary file's name is no place the old file went.
        const CFileException temporary(CFileException::accessDenied, ERROR_ACCESS_DENIED,
                                       "C:\\out\\~vsk-0123ABCD-00000010-1.tmp");
        EXPECT_EQ(ReplacingWriteFailure(row.what, target, temporary), row.start + target + ": " + reason);
    }
}
