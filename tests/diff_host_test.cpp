// MERIDAN.EXE diff and check as a user runs them: stored captures written
// to disk, a fresh capture through the module, the outputs and the exit
// codes, and the findings of the rules in check, diff and the pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_list.h"
#include "classlib/archive.h"
#include "classlib/unique_resource.h"
#include "tests/support/addon_registry.h"
#include "tests/support/small_disk.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_support.h"

namespace {

// The tests read three things from the result: exitCode, out for standard output and err for
// standard error. BinDir() is joined straight to the file name, so it has to end in a path
// separator.
test::ProcessResult Meridan(const std::vector<std::string>& args)
{
    return test::RunProcess(test::BinDir() + "MERIDAN.EXE", args);
}

// The one time goes into both m_mtime and m_ctime, so a record built with another time shows two
// differing rows in a comparison, mtime and ctime. m_size is not set here: a test that cares about
// the size sets it itself, and otherwise a text compares as size 0, as in "size: 0 -> 10".
CCfgFileData* Text(const char* name, const std::vector<std::string>& lines, int32_t mtime = 1000000000)
{
    CCfgFileData* record = test::WithLines(test::NewRecord(kCfgFileText, "C:\\WINDOWS", name), lines);
    record->m_Status.m_mtime = CTime(mtime);
    record->m_Status.m_ctime = CTime(mtime);
    return record;
}

// Unlike Text, this sets m_size from the bytes given, so "k=1\r\nm=3\r\n" makes a record of size
// 10. The times equal Text's default, which keeps mtime and ctime out of a comparison between a
// text and a binary record.
CCfgFileData* Binary(const char* name, const std::string& bytes)
{
    CCfgFileData* record = test::WithBytes(test::NewRecord(kCfgFileBinary, "C:\\WINDOWS", name), bytes);
    record->m_Status.m_size = static_cast<LONG>(bytes.size());
    record->m_Status.m_mtime = CTime(1000000000);
    record->m_Status.m_ctime = CTime(1000000000);
    return record;
}

// ASSERT_EQ needs a function returning void, and when it fails it leaves Store alone, not the test
// that called it. Called from SetUp, such a fatal failure keeps googletest from running the test
// body; called from a test body, the lines after the call still run.
void Store(const CCfgFileList& list, const std::string& path)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store);
    ASSERT_EQ(list.WriteToArchive(archive), 1);
    // The archive buffers what it writes and passes the rest to the file when it closes, so it has
    // to close before the file. The other order would leave the capture without its tail.
    archive.Close();
    file.Close();
}

std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Days from 1970-01-01 to a date of the civil calendar.
int64_t DaysFromCivil(int year, int month, int day)
{
    // The year is taken to start in March, so that a leap day is the last day of its year. January
    // and February belong to the year before: the comparison yields 1 for them and 0 for the other
    // months.
    year -= month <= 2;
    // An era is 400 years, after which the calendar repeats. Division truncates towards zero, so a
    // negative year is first moved down by 399: year -1 gives era -1 and yearOfEra 399, which
    // keeps yearOfEra between 0 and 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Months count from March as 0, and (153 * m + 2) / 5 gives the days before month m: 0 for
    // March, 31 for April, 61 for May. For 9 September m is 6, so 920 / 5 = 184, and with day 9
    // the result is 192.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // Within one era the leap days are yearOfEra / 4 less yearOfEra / 100. No term for 400 is
    // needed, since yearOfEra stops at 399. For 2001-09-09 yearOfEra is 1, giving 365 + 0 - 0 +
    // 192 = 557.
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 is the number of days from 0000-03-01 to 1970-01-01. For
    // 2001-09-09: 5 * 146097 + 557 - 719468 = 11574, and 11574 * 86400 = 999993600, which is
    // midnight UTC of the day holding second 1000000000.
    return era * 146097 + dayOfEra - 719468;
}

// A time as the host prints it: the local fields and their offset from
// UTC, "2001-09-09T10:46:40+09:00".
std::string IsoLocal(int32_t seconds)
{
    const CTime time(seconds);
    // The local fields are counted as if they were UTC, so the distance from the real second is
    // the zone's offset at that moment. Nine hours ahead, 1000000000 reads 10:46:40 and counts as
    // 1000032400; the difference of 32400 seconds is 540 minutes, printed as +09:00.
    const int64_t localSeconds = DaysFromCivil(time.GetYear(), time.GetMonth(), time.GetDay()) * 86400 +
                                 time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond();
    const long offset = static_cast<long>((localSeconds - seconds) / 60);
    // The sign is printed once, from offset, and the digits come from the magnitude. With an
    // offset of -210 minutes the division and remainder would otherwise give -3 and -30, each with
    // its own minus, in place of "-03:30".
    const long magnitude = offset < 0 ? -offset : offset;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", time.GetYear(), time.GetMonth(),
                  time.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond(), offset < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return text;
}

// Two stored captures: a changed text, a changed binary, one record only
// in each, one unchanged.
class DiffHost : public ::testing::Test {
protected:
    // Both captures are built and stored afresh for each test, so a test may damage copies of them
    // without touching another's. The order of the new list matters: reports give the changed and
    // added records in that order, and then the removed ones.
    void SetUp() override
    {
        // 64 equal bytes make four dump rows of 16. With the change in the third row, a dump that
        // shows one row on either side leaves out row 0000, so the test can see that the dump was
        // cut.
        std::string bytes(64, 'x');
        CCfgFileList oldList, newList;
        oldList.AddTail(Text("same.ini", {"s"}));
        oldList.AddTail(Text("gone.ini", {"g1", "g2"}));
        oldList.AddTail(Text("app.ini", Numbered(9)));
        oldList.AddTail(Binary("app.dat", bytes));
        std::vector<std::string> changed = Numbered(9);
        changed[4] = "line five";
        // The name differs from the old one in letter case alone, and the two must still pair as
        // one changed record, not as one removed and one added. The time is 3600 seconds later, so
        // the mtime and ctime rows appear as well.
        newList.AddTail(Text("APP.INI", changed, 1000003600));
        // Offset 40 is 0x28: row 0020, first byte of the right half. The expected dump shows it
        // there as 59, and the reports name it as 0x00000028 in text and 40 in JSON.
        bytes[40] = 'Y';
        newList.AddTail(Binary("app.dat", bytes));
        newList.AddTail(Text("new.ini", {"n"}));
        newList.AddTail(Text("same.ini", {"s"}));
        Store(oldList, before_);
        Store(newList, after_);
    }

    // dir_ has to be declared before the two paths, because members are initialised in order of
    // declaration and both initialisers call dir_.File.
    test::ScratchDir dir_;
    const std::string before_ = dir_.File("before.arc");
    const std::string after_ = dir_.File("after.arc");
};

TEST_F(DiffHost, TextShowsHunksDumpsAndTheSummary)
{
    // Exit code 1 means that the captures differ, 0 that they are equal and 2 that there was
    // trouble. Only trouble writes to standard error in these tests, so err must be empty here.
    const test::ProcessResult run = Meridan({"diff", before_, after_});
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string date1 = IsoLocal(1000000000);
    const std::string date2 = IsoLocal(1000003600);
    const std::string expected =
        "--- " + before_ + "\n+++ " + after_ + "\n"
        "changed C:\\WINDOWS\\APP.INI\n"
        "  name: C:\\WINDOWS\\app.ini -> C:\\WINDOWS\\APP.INI\n"  // renamed in letter case: both sides
        "  mtime: " + date1 + " -> " + date2 + "\n"
        "  ctime: " + date1 + " -> " + date2 + "\n"
        "@@ -2,7 +2,7 @@\n line 2\n line 3\n line 4\n-line 5\n+line five\n line 6\n line 7\n line 8\n"
        "changed C:\\WINDOWS\\app.dat\n"
        "  bytes: 1 range, 1 bytes changed\n"
        "  at 0x00000028: 1 -> 1 bytes\n"
        "  old:\n"
        "    ADDR : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF\n"
        "    " + std::string(75, '-') + "\n"
        "    0010 : 78 78 78 78 78 78 78 78 : 78 78 78 78 78 78 78 78 : xxxxxxxxxxxxxxxx\n"
        "    0020 : 78 78 78 78 78 78 78 78 : 78 78 78 78 78 78 78 78 : xxxxxxxxxxxxxxxx\n"
        "    0030 : 78 78 78 78 78 78 78 78 : 78 78 78 78 78 78 78 78 : xxxxxxxxxxxxxxxx\n"
        "  new:\n"
        "    ADDR : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF\n"
        "    " + std::string(75, '-') + "\n"
        "    0010 : 78 78 78 78 78 78 78 78 : 78 78 78 78 78 78 78 78 : xxxxxxxxxxxxxxxx\n"
        "    0020 : 78 78 78 78 78 78 78 78 : 59 78 78 78 78 78 78 78 : xxxxxxxxYxxxxxxx\n"
        "    0030 : 78 78 78 78 78 78 78 78 : 78 78 78 78 78 78 78 78 : xxxxxxxxxxxxxxxx\n"
        "added C:\\WINDOWS\\new.ini (text)\n"
        "@@ -0,0 +1 @@\n+n\n"
        "removed C:\\WINDOWS\\gone.ini (text)\n"
        "@@ -1,2 +0,0 @@\n-g1\n-g2\n"
        "1 record unchanged, 2 changed, 1 added, 1 removed\n";
    EXPECT_EQ(run.out, expected);

    const test::ProcessResult narrow = Meridan({"diff", before_, after_, "--context", "1"});
    EXPECT_NE(narrow.out.find("@@ -4,3 +4,3 @@\n line 4\n-line 5\n+line five\n line 6\n"), std::string::npos) << narrow.out;
}

// Colour as git diff and GNU diff give it: none in a file unless asked,
// the ANSI escapes around the headers, hunk lines and changed lines only.
TEST_F(DiffHost, ColourOnlyWhenAskedOrOnAConsole)
{
    const std::string program = test::BinDir() + "MERIDAN.EXE";
    const test::ProcessResult plain = Meridan({"diff", before_, after_});
    EXPECT_EQ(plain.out.find('\x1B'), std::string::npos) << "a file gets no colour";

    const test::ProcessResult coloured = Meridan({"diff", before_, after_, "--color=always"});
    EXPECT_EQ(coloured.exitCode, 1u) << coloured.err;
    // The reset comes before the line feed, so a colour ends on the line it began on. Bold (1)
    // marks the two headers, cyan (36) the hunk lines, red (31) removed lines and green (32) added
    // ones.
    const std::string expected = "\x1B[1m--- " + before_ + "\x1B[m\n\x1B[1m+++ " + after_ + "\x1B[m\n";
    EXPECT_EQ(coloured.out.substr(0, expected.size()), expected);
    EXPECT_NE(coloured.out.find("\x1B[36m@@ -2,7 +2,7 @@\x1B[m\n line 2\n line 3\n line 4\n\x1B[31m-line 5\x1B[m\n"
                                "\x1B[32m+line five\x1B[m\n line 6\n"),
              std::string::npos)
        << coloured.out;
    EXPECT_NE(coloured.out.find("\x1B[36m@@ -1,2 +0,0 @@\x1B[m\n\x1B[31m-g1\x1B[m\n"), std::string::npos) << coloured.out;
    // With the escapes taken out, the same report.
    std::string stripped = coloured.out;
    // No escape in the list contains another, so the order of removal does not matter. An escape
    // that is not listed would stay in the text and make the comparison with the plain report
    // fail, which is how an unexpected colour is noticed.
    for (const char* escape : {"\x1B[1m", "\x1B[36m", "\x1B[31m", "\x1B[32m", "\x1B[m"})
        for (size_t at; (at = stripped.find(escape)) != std::string::npos;) stripped.erase(at, std::strlen(escape));
    EXPECT_EQ(stripped, plain.out);

    // Standard output is not a console in these runs, so auto must give no colour. An outright
    // --color=always wins over NO_COLOR, while --stat stays without colour even then. The colour
    // field tells whether an ESC byte is expected in the output.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> environment;
        bool colour;
    } rows[] = {
        {{"--color"}, {}, true},  // --color alone is always
        {{"--color=always"}, {"NO_COLOR=1"}, true},  // asked for outright
        {{"--color", "--color=never"}, {}, false},
        {{"--color=never"}, {}, false},
        {{"--color=auto"}, {}, false},  // a file
        {{"--color=auto"}, {"NO_COLOR=1"}, false},
        {{"--stat", "--color=always"}, {}, false},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"diff", before_, after_};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const test::ProcessResult run = test::RunProcess(program, args, row.environment);
        // This picks out the row that gives --color twice, which is refused as a usage error
        // whatever the second value says. The --stat row has two options as well but starts with
        // --stat, so it goes on to the colour checks below. The colour field of the repeated row
        // is not read.
        if (row.options.size() == 2 && row.options[0] == "--color") {
            EXPECT_EQ(run.exitCode, 2u) << "--color given twice";
            continue;
        }
        EXPECT_EQ(run.exitCode, 1u) << row.options.back() << ": " << run.err;
        EXPECT_EQ(run.out.find('\x1B') != std::string::npos, row.colour) << row.options.back();
    }
    const test::ProcessResult bad = Meridan({"diff", before_, after_, "--color=sometimes"});
    EXPECT_EQ(bad.exitCode, 2u);
    // rfind with position 0 can match nowhere but at the start, so a result of 0 means "begins
    // with". It is used this way throughout, here so that the rest of the usage text may change
    // without breaking the test.
    EXPECT_EQ(bad.err.rfind("MERIDAN: --color takes auto, always or never, not sometimes (usage: diff OLD NEW", 0), 0u)
        << bad.err;
    EXPECT_TRUE(bad.out.empty());
}

TEST_F(DiffHost, StatAndJson)
{
    const test::ProcessResult stat = Meridan({"diff", before_, after_, "--stat"});
    EXPECT_EQ(stat.exitCode, 1u) << stat.err;
    EXPECT_EQ(stat.out,
              " C:\\WINDOWS\\{app.ini => APP.INI} | 2 +-\n"
              " C:\\WINDOWS\\app.dat              | Bin 1 bytes\n"
              " C:\\WINDOWS\\new.ini              | 1 +\n"
              " C:\\WINDOWS\\gone.ini             | 2 --\n"
              " 4 files changed, 2 insertions(+), 3 deletions(-), 1 bytes changed\n");

    const test::ProcessResult json = Meridan({"diff", before_, after_, "--json", "--context", "0"});
    EXPECT_EQ(json.exitCode, 1u) << json.err;
    // Doubling the backslashes is all the escaping these paths need; a quote or a control
    // character in the text would not come out as valid JSON.
    auto quoted = [](std::string text) {
        std::string out;
        for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return "\"" + out + "\"";
    };
    const std::string expected =
        "{\"old\":" + quoted(before_) + ",\"new\":" + quoted(after_) + ",\"unchanged\":1,\"records\":["
        "{\"folder\":\"C:\\\\WINDOWS\",\"name\":\"APP.INI\",\"change\":\"changed\",\"kind\":{\"old\":\"text\",\"new\":\"text\"},"
        "\"kind_code\":{\"old\":1,\"new\":1},\"error\":{\"old\":null,\"new\":null},"
        "\"status\":{\"mtime\":{\"old\":1000000000,\"new\":1000003600},\"ctime\":{\"old\":1000000000,\"new\":1000003600}},"
        "\"hunks\":[{\"old_start\":5,\"old_count\":1,\"new_start\":5,\"new_count\":1,\"lines\":[{\"op\":\"-\",\"text\":\"line 5\"},"
        "{\"op\":\"+\",\"text\":\"line five\"}]}],\"ranges\":[],\"path\":{\"old\":\"C:\\\\WINDOWS\\\\app.ini\",\"new\":\"C:\\\\WINDOWS\\\\APP.INI\"},\"line_ends_differ\":false},"
        "{\"folder\":\"C:\\\\WINDOWS\",\"name\":\"app.dat\",\"change\":\"changed\",\"kind\":{\"old\":\"binary\",\"new\":\"binary\"},"
        "\"kind_code\":{\"old\":2,\"new\":2},\"error\":{\"old\":null,\"new\":null},\"status\":{},\"hunks\":[],\"ranges\":[{\"offset\":40,\"old_length\":1,\"new_length\":1}],\"path\":{\"old\":\"C:\\\\WINDOWS\\\\app.dat\",\"new\":\"C:\\\\WINDOWS\\\\app.dat\"},\"line_ends_differ\":false},"
        "{\"folder\":\"C:\\\\WINDOWS\",\"name\":\"new.ini\",\"change\":\"added\",\"kind\":{\"old\":null,\"new\":\"text\"},"
        "\"kind_code\":{\"old\":null,\"new\":1},\"error\":{\"old\":null,\"new\":null},\"status\":{},\"hunks\":[{\"old_start\":0,\"old_count\":0,\"new_start\":1,\"new_count\":1,\"lines\":[{\"op\":\"+\",\"text\":\"n\"}]}],\"ranges\":[],\"path\":{\"old\":null,\"new\":\"C:\\\\WINDOWS\\\\new.ini\"},\"line_ends_differ\":false},"
        "{\"folder\":\"C:\\\\WINDOWS\",\"name\":\"gone.ini\",\"change\":\"removed\",\"kind\":{\"old\":\"text\",\"new\":null},"
        "\"kind_code\":{\"old\":1,\"new\":null},\"error\":{\"old\":null,\"new\":null},\"status\":{},\"hunks\":[{\"old_start\":1,\"old_count\":2,\"new_start\":0,\"new_count\":0,\"lines\":[{\"op\":\"-\",\"text\":\"g1\"},"
        "{\"op\":\"-\",\"text\":\"g2\"}]}],\"ranges\":[],\"path\":{\"old\":\"C:\\\\WINDOWS\\\\gone.ini\",\"new\":null},\"line_ends_differ\":false}]}\n";
    EXPECT_EQ(json.out, expected);

    // One file given as both sides: the four records of the new capture are counted as unchanged,
    // "records" is empty, and the exit code is 0.
    const test::ProcessResult same = Meridan({"diff", after_, after_, "--json"});
    EXPECT_EQ(same.exitCode, 0u) << same.err;
    EXPECT_EQ(same.out, "{\"old\":" + quoted(after_) + ",\"new\":" + quoted(after_) + ",\"unchanged\":4,\"records\":[]}\n");
}

TEST_F(DiffHost, TroubleExitsTwoWithOneLineAndNothingWritten)
{
    const std::string stored = test::ReadFileBytes(before_);
    // Each damaged file is wrong in its own way: 5 bytes short, one byte too long, empty, or not a
    // capture at all. The extra byte matters because the records before it are whole, so a reader
    // that stops after the last record would accept the file.
    const std::string truncated = dir_.File("truncated.arc"), trailing = dir_.File("trailing.arc"),
                      empty = dir_.File("empty.arc"), other = dir_.File("notes.txt");
    test::WriteFileBytes(truncated, stored.substr(0, stored.size() - 5));
    test::WriteFileBytes(trailing, stored + "x");
    test::WriteFileBytes(empty, "");
    test::WriteFileBytes(other, "just some notes\r\n");
    // A folder exists at its path but cannot be read as a file, which is a different failure from
    // a path that does not exist.
    CreateDirectoryA(dir_.File("folder").c_str(), nullptr);
    const struct {
        std::vector<std::string> args;
        std::string named;  // what the message must name
    } rows[] = {
        {{"diff", dir_.File("missing.arc"), after_}, "missing.arc"},
        {{"diff", before_, dir_.File("folder")}, "folder"},
        {{"diff", empty, after_}, "empty.arc"},
        {{"diff", before_, truncated}, "truncated.arc"},
        {{"diff", trailing, after_}, "trailing.arc"},
        // The old side's trouble first: a damaged old capture is said
        // before a new one that is damaged too, or missing.
        {{"diff", truncated, trailing}, "truncated.arc"},
        {{"diff", trailing, dir_.File("missing.arc")}, "trailing.arc"},
        {{"diff", before_, dir_.File("missing.arc")}, "missing.arc"},
        {{"diff", other, after_}, "notes.txt"},
        {{"diff", "NUL", after_}, "NUL"},
        {{"diff", before_, "COM1"}, "COM1"},  // never read: a port read blocks
        {{"diff", before_}, "usage"},
        {{"diff", before_, after_, "extra"}, "usage"},
        {{"diff", before_, after_, "--context", "many"}, "many"},
        {{"diff", before_, after_, "--context"}, "--context"},
        {{"diff", before_, after_, "--bogus"}, "--bogus"},
    };
    for (const auto& row : rows) {
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, 2u) << row.named << ": " << run.err;
        // Nothing may reach standard output before the trouble is known, or a script could take
        // half a report for a whole one.
        EXPECT_EQ(run.out, "") << row.named;
        EXPECT_EQ(run.err.rfind("MERIDAN: ", 0), 0u) << run.err;
        // The first line feed has to be the last byte, which means exactly one line. With an empty
        // err both sides would be npos and compare equal; it is the prefix check above that fails
        // in that case.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_NE(run.err.find(row.named), std::string::npos) << run.err;
    }
}

// A file the address space has no room to map (3 GiB), or one past 4 GiB,
// is read as show reads a stored capture, and called what show calls it:
// here a capture followed by gigabytes of zeros (sparse: no disk space).
TEST_F(DiffHost, CapturesTooBigToMapReadAsShowReadsThem)
{
    const std::string stored = test::ReadFileBytes(before_);
    // 3 GiB still fits an unsigned 32-bit size, while 5 GiB does not and would be taken for 1 GiB
    // if its upper half were dropped. Both sizes must lead to the same message.
    for (const uint64_t size : {3ull << 30, 5ull << 30}) {
        const std::string big = dir_.File("big.arc");
        {
            // The file is opened with share mode 0, so MERIDAN.EXE could not open it while this
            // handle lives. The inner block closes the handle before the program runs.
            UniqueFileHandle file(CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_TRUE(file.IsValid());
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(file.Get(), stored.data(), static_cast<DWORD>(stored.size()), &written, nullptr));
            // The 64-bit position goes in as two halves: 5 GiB is high 1 and low 0x40000000, 3 GiB
            // is high 0 and low 0xC0000000. That low half is negative as a LONG, but with a
            // pointer to the high half given it is read as the lower 32 bits of the position.
            LONG high = static_cast<LONG>(size >> 32);
            SetFilePointer(file.Get(), static_cast<LONG>(size & 0xFFFFFFFFu), &high, FILE_BEGIN);
            ASSERT_TRUE(SetEndOfFile(file.Get()));
        }
        // diff and show must use the same words for the same file, and just the exit codes differ:
        // 2 for diff, where 1 is taken by "different", and 1 for show.
        const std::string words = big + " is not a stored capture, or it is damaged or truncated\n";
        const test::ProcessResult diff = Meridan({"diff", big, after_});
        EXPECT_EQ(diff.exitCode, 2u) << size << ": " << diff.err;
        EXPECT_EQ(diff.err, "MERIDAN: " + words) << size;
        EXPECT_EQ(diff.out, "");
        const test::ProcessResult show = Meridan({"show", big});
        EXPECT_EQ(show.exitCode, 1u) << size << ": " << show.err;
        EXPECT_EQ(show.err, "MERIDAN: " + words) << size;
    }
}

// It goes through Binary, so m_size counts the encoded bytes and not the characters, and the times
// are the usual ones. Only the kind is changed afterwards.
CCfgFileData* Utf16Record(const char* name, const std::wstring& text)
{
    CCfgFileData* record = Binary(name, test::Utf16LeWithMark(text));
    record->m_nKind = kCfgFileUnicode;
    return record;
}

// A change the code page cannot show (é and è are both "?" in code page
// 932) is a changed line, shown with its real characters in UTF-8.
TEST(DiffUnicode, ChangedCharactersShowInTheTextAndTheJson)
{
    test::ScratchDir dir;
    CCfgFileList oldList, newList;
    // The bell character is on both sides, so it appears in a context line: control characters
    // have to be made visible there too, not just in changed lines.
    oldList.AddTail(Utf16Record("menu.ini", L"[menu]\r\ncafé=1\r\nbell=\x07\r\n"));
    newList.AddTail(Utf16Record("menu.ini", L"[menu]\r\ncafè=1\r\nbell=\x07\r\n"));
    // UTF-8 of あ is E3 81 82: shown by code point, not by the code page's
    // rule, which took 0x82 for a lead byte and 0x81 for its trail.
    oldList.AddTail(Utf16Record("kana.ini", L"\x3042=1\r\n"));
    // U+0085 is a control character above the ASCII range. The text output and the page show it as
    // \x85, while the JSON holds the character itself, whose UTF-8 bytes are C2 85.
    newList.AddTail(Utf16Record("kana.ini", L"\x3042=2\x85\r\n"));
    const std::string before = dir.File("before.arc"), after = dir.File("after.arc");
    Store(oldList, before);
    Store(newList, after);

    const test::ProcessResult text = Meridan({"diff", before, after});
    EXPECT_EQ(text.exitCode, 1u) << text.err;
    EXPECT_NE(text.out.find("changed C:\\WINDOWS\\menu.ini\n@@ -1,3 +1,3 @@\n [menu]\n-café=1\n+cafè=1\n bell=\\x07\n"),
              std::string::npos)
        << text.out;
    // A count of 1 is left out of a hunk header, so a file of one line reads "-1 +1" and not "-1,1
    // +1,1".
    EXPECT_NE(text.out.find("\n@@ -1 +1 @@\n-あ=1\n+あ=2\\x85\n"), std::string::npos) << text.out;
    const std::string page = dir.File("kana.html");
    EXPECT_EQ(Meridan({"diff", before, after, "--html", page}).exitCode, 1u);
    EXPECT_NE(test::ReadFileBytes(page).find("あ=2\\x85"), std::string::npos);

    const test::ProcessResult json = Meridan({"diff", before, after, "--json", "--context", "0"});
    EXPECT_EQ(json.exitCode, 1u) << json.err;
    EXPECT_NE(json.out.find("\"lines\":[{\"op\":\"-\",\"text\":\"café=1\"},{\"op\":\"+\",\"text\":\"cafè=1\"}]"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"lines\":[{\"op\":\"-\",\"text\":\"あ=1\"},{\"op\":\"+\",\"text\":\"あ=2\xC2\x85\"}]"),
              std::string::npos)
        << json.out;

    // In --stat the changed characters play no part: each file has one line replaced, which gives
    // "2 +-" for both and 2 insertions and 2 deletions in total.
    const test::ProcessResult stat = Meridan({"diff", before, after, "--stat"});
    for (const char* line : {" C:\\WINDOWS\\menu.ini | 2 +-\n", " C:\\WINDOWS\\kana.ini | 2 +-\n",
                             " 2 files changed, 2 insertions(+), 2 deletions(-)\n"})
        EXPECT_NE(stat.out.find(line), std::string::npos) << stat.out;
}

CCfgFileData* ErrorRecord(const char* folder, const char* name) { return test::NewRecord(kCfgFileError, folder, name); }

// Ordinary captures at their edges, each side stored, in every output: an
// empty capture, a file of no lines, an error record (a device, no folder)
// against a text, the same file captured twice, an empty Unicode file.
TEST(DiffEdges, OrdinaryCapturesAtTheirEdges)
{
    test::ScratchDir dir;
    CCfgFileList empty, some, other;
    // No lines here against one empty line in the other capture: these are different files, and
    // the pair must count as changed.
    some.AddTail(Text("zero.ini", {}));
    // The same name stands twice in this capture and once in the other. One of the two pairs with
    // the other side's record and is unchanged; the second has no partner left and counts as
    // removed, or as added when the sides are swapped.
    some.AddTail(Text("twice.ini", {"a", ""}));
    some.AddTail(Text("twice.ini", {"a", ""}));
    some.AddTail(ErrorRecord("", "COM1"));
    some.AddTail(Utf16Record("wide.txt", L""));
    other.AddTail(Text("zero.ini", {""}));
    other.AddTail(Text("twice.ini", {"a", ""}));
    // An error record on one side and a text on the other still pair by name, with an empty folder
    // on both, and count as changed.
    CCfgFileData* port = Text("COM1", {"x"});
    port->m_strFolder = "";  // a device registered by its name has no folder
    other.AddTail(port);
    other.AddTail(Utf16Record("wide.txt", L"\r\n"));
    const std::string emptyArc = dir.File("empty.arc"), someArc = dir.File("some.arc"), otherArc = dir.File("other.arc");
    Store(empty, emptyArc);
    Store(some, someArc);
    Store(other, otherArc);
    // From some to other, zero.ini, COM1 and wide.txt changed, one twice.ini is unchanged and the
    // second one removed: 1, 3, 0 and 1. With the sides swapped the removed record becomes an
    // added one, and the other counts stay.
    const struct {
        std::string oldArc, newArc;
        DWORD exitCode;
        std::string summary;  // the last line of the text output
    } rows[] = {
        {emptyArc, emptyArc, 0, "0 records unchanged, 0 changed, 0 added, 0 removed"},
        {emptyArc, someArc, 1, "0 records unchanged, 0 changed, 5 added, 0 removed"},
        {someArc, emptyArc, 1, "0 records unchanged, 0 changed, 0 added, 5 removed"},
        {someArc, someArc, 0, "5 records unchanged, 0 changed, 0 added, 0 removed"},
        {someArc, otherArc, 1, "1 record unchanged, 3 changed, 0 added, 1 removed"},
        {otherArc, someArc, 1, "1 record unchanged, 3 changed, 1 added, 0 removed"},
    };
    for (const auto& row : rows) {
        const std::string what = row.oldArc + " " + row.newArc;
        // The empty string stands for the plain text output and is not passed on as an argument.
        // The summary line belongs to that output, so it is looked for there alone, between two
        // line feeds so that it has to be a whole line.
        for (const char* option : {"", "--stat", "--json"}) {
            std::vector<std::string> args = {"diff", row.oldArc, row.newArc};
            if (*option) args.push_back(option);
            const test::ProcessResult run = Meridan(args);
            EXPECT_EQ(run.exitCode, row.exitCode) << what << " " << option << "\n" << run.out << run.err;
            EXPECT_EQ(run.err, "") << what << " " << option;
            if (!*option) {
                EXPECT_NE(run.out.find("\n" + row.summary + "\n"), std::string::npos) << what << "\n" << run.out;
            }
        }
    }
}

// MERIDAN.EXE with its standard output in a file; its exit code.
DWORD MeridanToFile(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath)
{
    // The handles must be inheritable, CreateProcessA must be told to inherit, and
    // STARTF_USESTDHANDLES must be set. Without one of the three the child would not write to
    // these files.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    const HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::string command = "\"" + test::BinDir() + "MERIDAN.EXE\"";
    // Plain quotes around each argument are enough for the options and file paths passed here. An
    // argument that holds a quote, or ends in a backslash, would be split differently by the
    // child.
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    // This value is returned when a file could not be created or the process did not start. It is
    // none of the program's own codes 0, 1 and 2, so the caller's comparison fails.
    DWORD exitCode = 0xFFFFFFFF;
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        // The wait comes before the exit code is asked for; a process still running would report
        // STILL_ACTIVE instead. It also means that the error file is complete when the caller
        // reads it.
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    return exitCode;
}

TEST_F(DiffHost, FullDiskIsTroubleNotDifferent)
{
    const test::SmallDisk disk;
    // The small disk cannot be set up everywhere, so the test is skipped with the reason rather
    // than failed.
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    disk.Fill();
    // The error file lies in the scratch folder, since the full disk would have no room for the
    // message either. The captures do differ, so a write failure that went unnoticed would show as
    // exit code 1 in place of 2.
    const std::string err = dir_.File("err.txt");
    EXPECT_EQ(MeridanToFile({"diff", before_, after_}, disk.File("out.txt"), err), 2u);
    const std::string message = test::ReadFileBytes(err);
    EXPECT_EQ(message.rfind("MERIDAN: cannot write the comparison", 0), 0u) << message;
}

// --html alone writes only the page; with --json or --stat that output
// comes too. A target that cannot be a page fails naming it, and nothing
// is printed.
TEST_F(DiffHost, PagesBesideOrInsteadOfTheOutput)
{
    const std::string page = dir_.File("page.html");
    const test::ProcessResult alone = Meridan({"diff", before_, after_, "--html", page});
    EXPECT_EQ(alone.exitCode, 1u) << alone.err;
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(test::ReadFileBytes(page).rfind("<!DOCTYPE html>\n", 0), 0u);
    // The page is written again over the one from the run before, and the standard output must be
    // byte for byte what the same command prints without --html.
    const test::ProcessResult stat = Meridan({"diff", before_, after_, "--html", page, "--stat"});
    EXPECT_EQ(stat.out, Meridan({"diff", before_, after_, "--stat"}).out);
    const test::ProcessResult json = Meridan({"show", after_, "--json", "--html", page});
    EXPECT_EQ(json.exitCode, 0u) << json.err;
    EXPECT_EQ(json.out, Meridan({"show", after_, "--json"}).out);
    EXPECT_NE(test::ReadFileBytes(page).find("Stored capture"), std::string::npos);

    // A page that cannot be written is a usage error, found before either
    // capture is read.
    CreateDirectoryA(dir_.File("folder").c_str(), nullptr);
    // Three ways a target cannot be a page: it is a folder, its folder does not exist, or it is a
    // device name. The message must give the target as it was typed, followed by a reason that is
    // not compared.
    for (const std::string& target : {dir_.File("folder"), dir_.File("missing\\page.html"), std::string("NUL")}) {
        // show gives 2 here, because an unusable target is a mistake in the command line. When the
        // disk fills up while the page is being written, show gives 1 instead.
        for (const auto& [args, exitCode] : {std::pair<std::vector<std::string>, DWORD>{{"diff", before_, after_}, 2u},
                                             std::pair<std::vector<std::string>, DWORD>{{"show", after_}, 2u}}) {
            std::vector<std::string> line = args;
            line.insert(line.end(), {"--html", target});
            const test::ProcessResult run = Meridan(line);
            EXPECT_EQ(run.exitCode, exitCode) << target;
            EXPECT_EQ(run.out, "") << target;
            EXPECT_EQ(run.err.rfind("MERIDAN: cannot write the page " + target + ": ", 0), 0u) << run.err;
        }
    }
    EXPECT_EQ(test::FileNamesIn(dir_.Path()), (std::vector<std::string>{"after.arc", "before.arc", "page.html"}));  // no temporary file left
}

// A file that appears where the old capture could not read it: its lines
// are one added hunk, and the old side's reason stands beside the kind.
TEST_F(DiffHost, AFileThatAppearsShowsItsLinesAndTheOldReason)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string etc = std::string(windows) + "\\system32\\drivers\\etc";
    // The test rests on this file being absent: the fresh side then holds a "not found" record. If
    // the file existed, its lines would be compared and the expected text could not appear.
    ASSERT_EQ(GetFileAttributesA((etc + "\\lmhosts").c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix has no lmhosts";
    CCfgFileList later;
    CCfgFileData* lmhosts = Text("lmhosts", {"10.0.0.1 server", "10.0.0.2 backup"});
    // Text puts its records in C:\WINDOWS, so the folder is replaced for this one to pair with the
    // record the fresh capture makes for the real folder.
    lmhosts->m_strFolder = etc.c_str();
    later.AddTail(lmhosts);
    const std::string laterPath = dir_.File("later.arc");
    Store(later, laterPath);

    const test::ProcessResult run = Meridan({"diff", "-", laterPath});
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    // The escapes are the UTF-8 bytes of the Japanese reason. A side without a file has no status,
    // so its values print as "-", and the new size is 0 because Text leaves it unset. The output
    // is searched and not compared whole, as the fresh side brings this machine's other files.
    EXPECT_NE(run.out.find("changed " + etc + "\\lmhosts\n"
                           "  kind: not found: \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C"
                           "\xE5\xAD\x98\xE5\x9C\xA8\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93 -> text\n"
                           "  size: - -> 0\n  attribute: - -> 0x00\n"
                           "  mtime: - -> " + IsoLocal(1000000000) + "\n  ctime: - -> " + IsoLocal(1000000000) + "\n"
                           "@@ -0,0 +1,2 @@\n+10.0.0.1 server\n+10.0.0.2 backup\n"),
              std::string::npos)
        << run.out;
    // And the other way round: the lines go as one removed hunk.
    const test::ProcessResult back = Meridan({"diff", laterPath, "-"});
    EXPECT_NE(back.out.find("\n@@ -1,2 +0,0 @@\n-10.0.0.1 server\n-10.0.0.2 backup\n"), std::string::npos) << back.out;
    const test::ProcessResult stat = Meridan({"diff", "-", laterPath, "--stat"});
    EXPECT_NE(stat.out.find("\\lmhosts | 2 ++\n"), std::string::npos) << stat.out;
}

// Every change is said, in the text, --stat, JSON and the page: line ends
// alone (equal lines, another size), a file registered again as binary (its
// lines with CR-LF ends against its bytes), a line over 1,023 bytes stored
// as pieces (hunks by the file's lines, the line whole), a file where the
// stored capture had an error record (its status and the old reason), and
// a binary change past 64 KiB (offsets of five digits under a heading as
// wide, the changed byte marked on the page).
TEST_F(DiffHost, EveryChangeIsSaid)
{
    // 1023 + 1023 + 954 bytes are one file line of 3000 bytes, stored as three pieces. The capture
    // thus holds six entries for long.ini, but the file has four lines: x, the long one, y and z.
    const std::string cut(1023, 'a'), rest(954, 'a');
    std::string big(70000, 'z');
    CCfgFileList oldList, newList;
    // Two lines of three characters take 10 bytes with CR-LF ends and 8 with LF alone. The lines
    // themselves are equal, so the size is the sole sign of the change.
    CCfgFileData* ends = Text("ends.ini", {"a=1", "b=2"});
    ends->m_Status.m_size = 10;
    oldList.AddTail(ends);
    oldList.AddTail(Text("kind.ini", {"k=1", "m=2"}));
    oldList.AddTail(Text("long.ini", {"x", cut, cut, rest, "y", "z"}));
    oldList.AddTail(ErrorRecord("C:\\WINDOWS", "gone.ini"));
    oldList.AddTail(Binary("big.dat", big));
    ends = Text("ends.ini", {"a=1", "b=2"});
    ends->m_Status.m_size = 8;
    newList.AddTail(ends);
    // The old text is compared as the bytes its lines would have with CR-LF ends. "k=1\r\n" takes
    // offsets 0 to 4, "m=" 5 and 6, so the digit that changed from 2 to 3 is at offset 7: one
    // range of one byte.
    newList.AddTail(Binary("kind.ini", "k=1\r\nm=3\r\n"));
    std::string changedCut = cut;
    // The change lies in the middle piece, so the pieces have to be joined before comparing: the
    // hunk must show the whole line as removed and added, not the piece.
    changedCut[500] = 'X';
    newList.AddTail(Text("long.ini", {"x", cut, changedCut, rest, "y", "z"}));
    CCfgFileData* back = Text("gone.ini", {"back"});
    back->m_Status.m_size = 6;
    newList.AddTail(back);
    // 0x10005 is 65541, past the 65536 bytes that four hex digits can address, so the dump needs
    // five digits and a heading one column wider. The byte is '<' so that the page also has to
    // escape it, as &lt; inside the mark.
    big[0x10005] = '<';
    newList.AddTail(Binary("big.dat", big));
    const std::string oldPath = dir_.File("every_old.arc"), newPath = dir_.File("every_new.arc");
    Store(oldList, oldPath);
    Store(newList, newPath);
    const std::string date = IsoLocal(1000000000);
    const std::string longOld = cut + cut + rest, longNew = cut + changedCut + rest;

    const test::ProcessResult text = Meridan({"diff", oldPath, newPath});
    EXPECT_EQ(text.exitCode, 1u) << text.err;
    // Each part is a stretch of the report for one record. The trailing "changed" in the first
    // proves that nothing more is said of ends.ini: no hunk follows the remark on the line ends.
    for (const std::string& part : std::vector<std::string>{
             "changed C:\\WINDOWS\\ends.ini\n  size: 10 -> 8\n"
             "  lines: the same; their line ends (or where long lines were cut) differ\nchanged",
             "changed C:\\WINDOWS\\kind.ini\n  kind: text -> binary\n  size: 0 -> 10\n"
             "  bytes: 1 range, 1 bytes changed (the text's lines with CR-LF ends)\n  at 0x00000007: 1 -> 1 bytes\n",
             "changed C:\\WINDOWS\\long.ini\n@@ -1,4 +1,4 @@\n x\n-" + longOld + "\n+" + longNew + "\n y\n z\n",
             "changed C:\\WINDOWS\\gone.ini\n  kind: error: このファイルは取得できませんでした。 -> text\n"
             "  size: - -> 6\n  attribute: - -> 0x00\n  mtime: - -> " + date + "\n  ctime: - -> " + date + "\n"
             "@@ -0,0 +1 @@\n+back\n",
             "  at 0x00010005: 1 -> 1 bytes\n  old:\n    ADDR  : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF\n"
             "    " + std::string(76, '-') + "\n    0FFF0 : 7A",
             "    10000 : 7A 7A 7A 7A 7A 3C 7A 7A : 7A 7A 7A 7A 7A 7A 7A 7A : zzzzz<zzzzzzzzzz\n"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part.substr(0, 200) << "\nin\n" << text.out.substr(0, 3000);

    const test::ProcessResult stat = Meridan({"diff", oldPath, newPath, "--stat"});
    EXPECT_NE(stat.out.find(" C:\\WINDOWS\\ends.ini | line ends\n"), std::string::npos) << stat.out;
    EXPECT_NE(stat.out.find(" C:\\WINDOWS\\long.ini | 2 +-\n"), std::string::npos) << stat.out;

    const test::ProcessResult json = Meridan({"diff", oldPath, newPath, "--json"});
    // A size or attribute missing on the side of the error record is null, which keeps it apart
    // from a real 0, as the new side's attribute has. line_ends_differ is what tells a record with
    // empty hunks and ranges why it is listed.
    for (const char* part : {"\"name\":\"ends.ini\"", "\"status\":{\"size\":{\"old\":10,\"new\":8}},\"hunks\":[],\"ranges\":[],"
                             "\"path\":{\"old\":\"C:\\\\WINDOWS\\\\ends.ini\",\"new\":\"C:\\\\WINDOWS\\\\ends.ini\"},\"line_ends_differ\":true}",
                             "\"status\":{\"size\":{\"old\":null,\"new\":6},\"attribute\":{\"old\":null,\"new\":0},",
                             "\"old_start\":1,\"old_count\":4,\"new_start\":1,\"new_count\":4",
                             "\"ranges\":[{\"offset\":7,\"old_length\":1,\"new_length\":1}]"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part;

    const std::string page = dir_.File("every.html");
    ASSERT_EQ(Meridan({"diff", oldPath, newPath, "--html", page}).exitCode, 1u);
    const std::string html = test::ReadFileBytes(page);
    // Where the text output prints "-" for a missing value, the page has a dash, the bytes E2 80
    // 94. The last part shows the text record's lines as bytes, 0D 0A included, with the changed
    // digit marked.
    for (const char* part : {"<td>lines</td><td colspan=\"2\">the same; their line ends (or where long lines were cut) differ</td>",
                             "<td>kind</td><td>error: このファイルは取得できませんでした。</td><td>text</td>",
                             "<td>size</td><td>\xE2\x80\x94</td><td>6</td>",
                             "ADDR  : 00 01 02 03",
                             "10000 : 7A 7A 7A 7A 7A <mark>3C</mark> 7A 7A : 7A 7A 7A 7A 7A 7A 7A 7A : zzzzz<mark>&lt;</mark>zzzzzzzzzz",
                             "10000 : 7A 7A 7A 7A 7A <mark>7A</mark> 7A 7A",
                             "0000 : 6B 3D 31 0D 0A 6D 3D <mark>32</mark> : 0D 0A"})
        EXPECT_NE(html.find(part), std::string::npos) << part;

    // The capture page counts the file's lines: the long line is one.
    ASSERT_EQ(Meridan({"show", oldPath, "--html", page}).exitCode, 0u);
    const std::string shown = test::ReadFileBytes(page);
    const size_t row = shown.find("long.ini</a>");
    ASSERT_NE(row, std::string::npos);
    // The table row is cut out from the link of long.ini to its closing tag, and the last cell in
    // it is the number of lines. It must be 4, not the 6 stored pieces.
    const std::string cells = shown.substr(row, shown.find("</tr>", row) - row);
    EXPECT_EQ(cells.substr(cells.rfind("<td")), "<td class=\"r\">4</td>") << cells;
}

// A changed line holding ESC shows it as the text output shows control
// bytes; the JSON keeps it as it is.
TEST_F(DiffHost, ControlBytesOfLinesAreShown)
{
    CCfgFileList oldList, newList;
    oldList.AddTail(Text("esc.ini", {"a=1"}));
    newList.AddTail(Text("esc.ini", {"a=\x1b[31m2"}));
    const std::string oldEsc = dir_.File("old_esc.arc"), newEsc = dir_.File("new_esc.arc");
    Store(oldList, oldEsc);
    Store(newList, newEsc);
    const test::ProcessResult text = Meridan({"diff", oldEsc, newEsc});
    EXPECT_NE(text.out.find("\n-a=1\n+a=\\x1B[31m2\n"), std::string::npos) << text.out;
    // Standard output is not a console, so no colours are written either; an ESC byte in it could
    // come from the changed line alone.
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_NE(Meridan({"diff", oldEsc, newEsc, "--json"}).out.find("\"a=\\u001b[31m2\""), std::string::npos);
}

// The summary colours the bars of --stat and nothing else: a kind change
// says its arrow as text.
TEST_F(DiffHost, PageSummaryColoursOnlyBars)
{
    // The line with a CR-LF end is the same three bytes as the binary record, so the kind is what
    // differs. That is enough for exit code 1.
    CCfgFileList oldList, newList;
    oldList.AddTail(Text("kind.ini", {"k"}));
    newList.AddTail(Binary("kind.ini", "k\r\n"));  // the same bytes as the line with CR-LF
    const std::string oldKind = dir_.File("old_kind.arc"), newKind = dir_.File("new_kind.arc"), page = dir_.File("page.html");
    Store(oldList, oldKind);
    Store(newList, newKind);
    ASSERT_EQ(Meridan({"diff", oldKind, newKind, "--html", page}).exitCode, 1u);
    const std::string kindPage = test::ReadFileBytes(page);
    EXPECT_NE(kindPage.find("<td>text -&gt; binary</td>"), std::string::npos) << kindPage;
    // The "-" of the arrow "->" must not be taken for the minus part of a bar, so with no bar on
    // the page the class may not occur at all.
    EXPECT_EQ(kindPage.find("class=\"minus\""), std::string::npos);

    ASSERT_EQ(Meridan({"diff", before_, after_, "--html", page}).exitCode, 1u);
    const std::string barsPage = test::ReadFileBytes(page);
    EXPECT_NE(barsPage.find("<td>2 <span class=\"plus\">+</span><span class=\"minus\">-</span></td>"), std::string::npos);
    EXPECT_NE(barsPage.find("<td>Bin 1 bytes</td>"), std::string::npos);
}

// A page that does not fit leaves the page before it as it was, and no
// temporary file beside it.
TEST_F(DiffHost, FullDiskKeepsTheOldPage)
{
    const test::SmallDisk disk;
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    const std::string page = disk.File("page.html");
    // A page that fails for lack of room gives diff its trouble code 2 and show its code 1, with
    // the same message.
    const struct {
        std::vector<std::string> args;
        DWORD exitCode;
    } rows[] = {
        {{"diff", before_, after_, "--html", page}, 2u},
        {{"show", after_, "--html", page}, 1u},
    };
    for (const auto& row : rows) {
        // The old page has to be written before the disk is filled, or there would be no room for
        // it. The new one then finds none.
        test::WriteFileBytes(page, "the page before");
        disk.Fill();
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.args[0] << ": " << run.err;
        EXPECT_EQ(run.out, "") << row.args[0];
        EXPECT_EQ(run.err, "MERIDAN: cannot write the page " + page + ": the disk is full\n") << row.args[0];
        EXPECT_EQ(test::ReadFileBytes(page), "the page before") << row.args[0];
        // Just the filler and the old page may be left; a third name would be a temporary file
        // that was not removed.
        EXPECT_EQ(disk.Names(), (std::vector<std::string>{"filler", "page.html"})) << row.args[0];
        // Removing the filler makes room again for the next row, which starts by writing the old
        // page anew.
        DeleteFileA(disk.File("filler").c_str());
    }
}

// Against a fresh capture of this machine, with an add-on file changed in
// between.
class DiffFresh : public AddOnRegistry {};

TEST_F(DiffFresh, StoredCaptureAgainstThisMachine)
{
    test::ScratchDir dir;
    const std::string file = dir.File("app.ini");
    test::WriteFileBytes(file, "[app]\r\nmode=1\r\nlevel=2\r\n");
    // Registering the file makes it one that a capture of this machine takes in, so both the
    // stored capture and the fresh one hold it.
    Register(file, "ALL");
    const std::string before = dir.File("before.arc");
    ASSERT_EQ(Meridan({"capture", "--archive", before}).exitCode, 0u);

    // "-" as a side of diff means a fresh capture of this machine. Nothing was changed since the
    // stored one was made, so the two must be equal, with exit code 0.
    const test::ProcessResult same = Meridan({"diff", before, "-"});
    EXPECT_EQ(same.exitCode, 0u) << same.out << same.err;
    EXPECT_NE(same.out.find("+++ - (this machine"), std::string::npos) << same.out;

    test::WriteFileBytes(file, "[app]\r\nmode=2\r\nlevel=2\r\n");
    const test::ProcessResult changed = Meridan({"diff", before, "-"});
    EXPECT_EQ(changed.exitCode, 1u) << changed.err;
    EXPECT_NE(changed.out.find("@@ -1,3 +1,3 @@\n [app]\n-mode=1\n+mode=2\n level=2\n"), std::string::npos) << changed.out;

    // A registered file that is gone is no candidate: its record is removed.
    DeleteFileA(file.c_str());
    // The comparison is with the stored capture, which still has the three lines "[app]", "mode=1"
    // and "level=2"; hence the bar of three and 3 deletions.
    const test::ProcessResult vanished = Meridan({"diff", before, "-", "--stat"});
    EXPECT_EQ(vanished.exitCode, 1u) << vanished.err;
    EXPECT_NE(vanished.out.find("app.ini | 3 ---\n 1 file changed, 0 insertions(+), 3 deletions(-)\n"), std::string::npos)
        << vanished.out;
}

// A fresh capture's empty texts (a blank line, the empty folder of a device
// registered by its name) once pointed into the module, unloaded before the
// comparison: every pairing of stored and fresh sides, in every output.
TEST_F(DiffFresh, BlankLinesAndDevicesOnEverySide)
{
    test::ScratchDir dir;
    const std::string blank = dir.File("blank.ini"), empty = dir.File("empty.ini");
    test::WriteFileBytes(blank, "[a]\r\n\r\nx=1\r\n");
    test::WriteFileBytes(empty, "");
    const std::string wide = dir.File("wide.txt");
    // The length is given because the bytes hold zeros, at the first of which a plain C string
    // would end: 2 bytes of mark and 6 characters of 2 bytes make 14. The literal is split after
    // \xFE, since the "a" that follows would otherwise be read as one more hex digit.
    test::WriteFileBytes(wide, std::string("\xFF\xFE" "a\0\r\0\n\0\r\0\n\0" "b\0", 14));
    Register(blank, "ALL");
    Register(empty, "ALL");
    Register(wide, "ALL UNICODE");
    Register("COM1", "ALL");
    const std::string before = dir.File("before.arc");
    ASSERT_EQ(Meridan({"capture", "--archive", before}).exitCode, 0u);

    // Nothing changes while this table is worked through, so the stored and the fresh side are
    // equal in each pairing, including two fresh captures against each other.
    const std::vector<std::string> sides[] = {{before, "-"}, {"-", before}, {"-", "-"}, {before, before}};
    // Just the end of each output is compared. The number of unchanged records depends on what
    // else this machine has, so the text ending starts after it.
    const struct {
        std::vector<std::string> options;
        std::string ending;  // of the output for equal captures
    } outputs[] = {
        {{}, " unchanged, 0 changed, 0 added, 0 removed\n"},
        {{"--stat"}, " 0 files changed, 0 insertions(+), 0 deletions(-)\n"},
        {{"--json"}, ",\"records\":[]}\n"},
    };
    for (const auto& pair : sides)
        for (const auto& output : outputs) {
            std::vector<std::string> args = {"diff", pair[0], pair[1]};
            args.insert(args.end(), output.options.begin(), output.options.end());
            const test::ProcessResult run = Meridan(args);
            const std::string what = pair[0] + " " + pair[1] + (output.options.empty() ? "" : " " + output.options[0]);
            EXPECT_EQ(run.exitCode, 0u) << what << "\n" << run.out << run.err;
            EXPECT_EQ(run.err, "") << what;
            // The length is checked first because the subtraction below is unsigned: for an output
            // shorter than the ending it would wrap to a huge position, and substr would throw.
            ASSERT_GE(run.out.size(), output.ending.size()) << what;
            EXPECT_EQ(run.out.substr(run.out.size() - output.ending.size()), output.ending) << what << "\n" << run.out;
        }

    // The blank line is context of a change on either side.
    test::WriteFileBytes(blank, "[a]\r\n\r\nx=2\r\n");
    const test::ProcessResult forward = Meridan({"diff", before, "-"});
    EXPECT_EQ(forward.exitCode, 1u) << forward.err;
    // A blank line as context is a single space, the mark of an unchanged line, with nothing after
    // it.
    EXPECT_NE(forward.out.find("@@ -1,3 +1,3 @@\n [a]\n \n-x=1\n+x=2\n"), std::string::npos) << forward.out;
    const test::ProcessResult backward = Meridan({"diff", "-", before});
    EXPECT_EQ(backward.exitCode, 1u) << backward.err;
    EXPECT_NE(backward.out.find("@@ -1,3 +1,3 @@\n [a]\n \n-x=2\n+x=1\n"), std::string::npos) << backward.out;
    // The same 14 bytes with "c" in place of "b" as the last character. This machine is the old
    // side in the run below, so the new letter is the one removed and the stored "b" the one
    // added.
    test::WriteFileBytes(wide, std::string("\xFF\xFE" "a\0\r\0\n\0\r\0\n\0" "c\0", 14));
    const test::ProcessResult unicode = Meridan({"diff", "-", before});
    EXPECT_NE(unicode.out.find("@@ -1,3 +1,3 @@\n a\n \n-c\n+b\n"), std::string::npos) << unicode.out;
}

// check as a desk runs it: a hijacked machine's stored capture (a program
// after Explorer on the shell line, Windows Update pointed away, a driver
// that is gone), the findings in text, JSON and page, and their change in
// diff once the files are mended.
class CheckHost : public ::testing::Test {
protected:
    // The mended capture has the same three names as the hijacked one, so a diff of the two gives
    // changed records and none added or removed. win.ini is equal in both and must not be
    // mentioned as changed.
    void SetUp() override
    {
        Store(Hijacked(), hijacked_);
        CCfgFileList mended;
        mended.AddTail(Text("system.ini", {"[boot]", "shell=Explorer.exe", "[386Enh]", "device=*vmm"}));
        mended.AddTail(Text("hosts", {"127.0.0.1 localhost"}));
        mended.AddTail(Text("win.ini", {"[windows]", "load=", "run="}));
        Store(mended, mended_);
    }

    static CCfgFileList& Hijacked()
    {
        // The list is built on the first call and shared by the tests that run in this process, so
        // a test must not change it; Store takes it by const reference. The order of the records
        // matters as well, since the page numbers them from 0 in this order.
        static CCfgFileList list;
        if (list.IsEmpty()) {
            list.AddTail(Text("system.ini", {"[boot]", "shell=Explorer.exe vendor.exe", "[386Enh]", "device=*vmm",
                                             "device=C:\\nothere\\bad.386"}));
            list.AddTail(Text("hosts", {"# hosts", "127.0.0.1 localhost", "0.0.0.0 update.microsoft.com"}));
            list.AddTail(Text("win.ini", {"[windows]", "load=", "run="}));
        }
        return list;
    }

    // A second call with the same name replaces the file of the first, so a test that still needs
    // the first list has to give the other one its own name.
    std::string Accept(const std::string& entries, const char* name = "accepted.toml")
    {
        const std::string path = dir_.File(name);
        test::WriteFileBytes(path, entries);
        return path;
    }

    test::ScratchDir dir_;
    const std::string hijacked_ = dir_.File("hijacked.arc");
    const std::string mended_ = dir_.File("mended.arc");
};

// A path as a JSON string.
std::string JsonQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return quoted + "\"";
}

// Kept in one place because two tests look for it. It holds the heading with place and rule, the
// line itself and the title, and stops before the advice, which the test of accepted findings
// appends.
constexpr char kShellBlock[] =
    "warning C:\\WINDOWS\\system.ini line 0001 [shell-programs-after-explorer]\n"
    "  0001: shell=Explorer.exe vendor.exe\n"
    "  Programs start after Explorer on the shell line\n";

TEST_F(CheckHost, FindingsInTextAndJsonWithTheirExitCodes)
{
    const test::ProcessResult text = Meridan({"check", hijacked_, "--lang", "en"});
    EXPECT_EQ(text.exitCode, 1u) << text.err;
    EXPECT_NE(text.out.find(kShellBlock), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("warning C:\\WINDOWS\\hosts line 0002 [hosts-system-update]\n"
                            "  0002: 0.0.0.0 update.microsoft.com\n"),
              std::string::npos)
        << text.out;
    // Whether the driver exists only this machine can tell.
    EXPECT_NE(text.out.find("warning C:\\WINDOWS\\system.ini line 0004 [system-ini-device-missing]\n"
                            "  0004: device=C:\\nothere\\bad.386\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  not checked: a stored capture"), std::string::npos) << text.out;
    // The output ends in a line feed, so the search for the one before it starts at the second
    // last byte; what follows is the last line. The finding that could not be checked is among the
    // 3 and is named a second time at the end.
    EXPECT_EQ(text.out.substr(text.out.rfind('\n', text.out.size() - 2) + 1),
              "3 findings: 3 warnings, 0 notices, 0 info; 1 not checked\n");

    const test::ProcessResult json = Meridan({"check", hijacked_, "--json", "--lang", "en"});
    EXPECT_EQ(json.exitCode, 1u) << json.err;
    // Without --rules the report names its rules as "shipped"; with it, the path of the rules file
    // stands there.
    EXPECT_EQ(json.out.rfind("{\"capture\":" + JsonQuoted(hijacked_) + ",\"rules\":\"shipped\",\"findings\":[", 0), 0u)
        << json.out;
    EXPECT_NE(json.out.find("{\"rule\":\"shell-programs-after-explorer\",\"severity\":\"warning\",\"folder\":"
                            "\"C:\\\\WINDOWS\",\"name\":\"system.ini\",\"line\":1,\"text\":\"shell=Explorer.exe "
                            "vendor.exe\",\"title\":\"Programs start after Explorer on the shell line\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"checked\":false,\"accepted\":null}"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("],\"unused_accepted\":[]}\n"), std::string::npos) << json.out;

    // Japanese words on asking; the records and lines stay as they are.
    const test::ProcessResult japanese = Meridan({"check", hijacked_, "--lang", "ja"});
    EXPECT_NE(japanese.out.find(u8"  シェルの行で Explorer の後にプログラムがあります\n"), std::string::npos)
        << japanese.out;

    // Standard input is the same capture.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueFileHandle input(CreateFileA(hijacked_.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(input);
    // For check a "-" means a capture read from standard input, unlike diff, where it means this
    // machine. The output must equal that for the same capture given by its path.
    const test::ProcessResult piped =
        test::RunProcessReading(test::BinDir() + "MERIDAN.EXE", {"check", "-", "--lang", "en"}, input.Get());
    EXPECT_EQ(piped.exitCode, 1u) << piped.err;
    EXPECT_EQ(piped.out, text.out);

    // A mended machine has nothing to say.
    const test::ProcessResult mended = Meridan({"check", mended_, "--lang", "en"});
    EXPECT_EQ(mended.exitCode, 0u) << mended.err;
    EXPECT_EQ(mended.out, "0 findings: 0 warnings, 0 notices, 0 info\n");
}

// A desk's own rules of each severity: --severity leaves out what is below
// it, and only a warning makes exit code 1.
TEST_F(CheckHost, SeverityLeavesOutWhatIsBelowIt)
{
    const std::string rules = dir_.File("rules.toml");
    std::string text;
    // The two rules match the same non-empty shell= entry and differ in severity, so the capture
    // gives one finding for each.
    for (const char* severity : {"info", "notice"}) {
        text += std::string("[[rule]]\nid = \"desk-") + severity + "\"\nseverity = \"" + severity +
                "\"\nfiles = [\"system.ini\"]\nmatch = { kind = \"ini_key\", section = \"boot\", key = \"shell\", not_empty = true }\n"
                "title = { ja = \"shell\", en = \"shell= is there\" }\nadvice = { ja = \"-\", en = \"Look at it.\" }\n\n";
    }
    test::WriteFileBytes(rules, text);
    struct Row {
        const char* level;
        const char* total;
    } rows[] = {
        {"info", "2 findings: 0 warnings, 1 notice, 1 info\n"},
        {"notice", "1 finding: 0 warnings, 1 notice, 0 info\n"},
        {"warning", "0 findings: 0 warnings, 0 notices, 0 info\n"},
    };
    for (const Row& row : rows) {
        // The file takes the place of the shipped rules: the warnings for the shell line and hosts
        // do not appear in these totals. With no warning left, the exit code is 0 on each of the
        // three levels.
        const test::ProcessResult run = Meridan({"check", hijacked_, "--rules", rules, "--severity", row.level, "--lang", "en"});
        EXPECT_EQ(run.exitCode, 0u) << row.level << run.err;
        EXPECT_NE(run.out.find(row.total), std::string::npos) << row.level << "\n" << run.out;
        EXPECT_EQ(run.out.find("[desk-info]") != std::string::npos, row.level == std::string("info")) << run.out;
    }
    const test::ProcessResult json = Meridan({"check", hijacked_, "--rules", rules, "--json"});
    EXPECT_NE(json.out.find("\"rules\":" + JsonQuoted(rules)), std::string::npos) << json.out;
}

// Accepted findings: the shell line a vendor set on purpose is accepted
// (shown with who and why, never counted); an entry for another text of
// that line accepts nothing, and neither does one for a record without
// findings: both are reported, so the list does not rot.
TEST_F(CheckHost, AcceptedFindingsAndEntriesThatMatchNothing)
{
    // The record is in single quotes because TOML takes such a string as it stands; in double
    // quotes the backslashes of the path would start escapes. Six lines and a blank one make the
    // entry seven lines long, which the line numbers expected below depend on.
    const std::string shell = "[[accept]]\nrule = \"shell-programs-after-explorer\"\nrecord = 'C:\\WINDOWS\\system.ini'\n"
                              "text = \"shell=Explorer.exe vendor.exe\"\nby = \"Sato (support desk)\"\n"
                              "why = \"vendor's kiosk shell, set on purpose\"\n\n";
    // Without a text the entry covers the rule's finding in that record whatever its line says. In
    // the JSON such an entry has null as its text.
    const std::string hosts = "[[accept]]\nrule = \"hosts-system-update\"\nrecord = 'C:\\WINDOWS\\hosts'\n"
                              "by = \"Sato\"\nwhy = \"test machine\"\n\n";
    const std::string otherLine = "[[accept]]\nrule = \"shell-programs-after-explorer\"\n"
                                  "record = 'C:\\WINDOWS\\system.ini'\ntext = \"shell=Explorer.exe other.exe\"\n"
                                  "by = \"Sato\"\nwhy = \"another line\"\n\n";
    const std::string nothing = "[[accept]]\nrule = \"win-ini-load\"\nrecord = 'C:\\WINDOWS\\win.ini'\n"
                                "by = \"Sato\"\nwhy = \"nothing there\"\n";

    const std::string accepted = Accept(shell + otherLine + nothing);
    const test::ProcessResult text = Meridan({"check", hijacked_, "--accept", accepted, "--lang", "en"});
    EXPECT_EQ(text.exitCode, 1u) << text.err;  // Windows Update is still pointed away
    EXPECT_NE(text.out.find(std::string(kShellBlock) + "  Programs after Explorer.exe on the shell= line run at every "
                                                        "start-up. Remove any you do not know.\n"
                                                        "  accepted by Sato (support desk): vendor's kiosk shell, set on "
                                                        "purpose\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("unused accepted entry " + accepted + ":8: rule shell-programs-after-explorer, record "
                            "C:\\WINDOWS\\system.ini, text shell=Explorer.exe other.exe: it matches no finding\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("unused accepted entry " + accepted + ":15: rule win-ini-load"), std::string::npos) << text.out;
    // Accepted and unchecked findings stay in the total of 3 and are named again after it. What
    // they do not do is lead to exit code 1, as the run with both warnings accepted shows.
    EXPECT_NE(text.out.find("3 findings: 3 warnings, 0 notices, 0 info; 1 accepted; 1 not checked; 2 accepted entries "
                            "unused\n"),
              std::string::npos)
        << text.out;

    const test::ProcessResult json = Meridan({"check", hijacked_, "--accept", accepted, "--json", "--lang", "en"});
    EXPECT_NE(json.out.find("\"accepted\":{\"by\":\"Sato (support desk)\",\"why\":\"vendor's kiosk shell, set on purpose\"}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"unused_accepted\":[{\"rule\":\"shell-programs-after-explorer\",\"folder\":\"C:\\\\WINDOWS\","
                            "\"name\":\"system.ini\",\"text\":\"shell=Explorer.exe other.exe\",\"line\":8},"
                            "{\"rule\":\"win-ini-load\",\"folder\":\"C:\\\\WINDOWS\",\"name\":\"win.ini\",\"text\":null,"
                            "\"line\":15}]}"),
              std::string::npos)
        << json.out;

    // Both warnings accepted: what is left is the one not checked, which
    // never counts.
    const test::ProcessResult quiet = Meridan({"check", hijacked_, "--accept", Accept(shell + hosts, "both.toml"), "--lang", "en"});
    EXPECT_EQ(quiet.exitCode, 0u) << quiet.out << quiet.err;

    // The page says the same.
    const std::string page = dir_.File("page.html");
    // show gives 0 although there are findings: they decide the exit code of check, not of show.
    ASSERT_EQ(Meridan({"show", hijacked_, "--html", page, "--accept", accepted, "--lang", "en"}).exitCode, 0u);
    const std::string html = test::ReadFileBytes(page);
    EXPECT_NE(html.find("Accepted by Sato (support desk): vendor's kiosk shell, set on purpose"), std::string::npos)
        << html.substr(0, 4000);
    EXPECT_NE(html.find("matches no finding"), std::string::npos);
}

// What is wrong with the command line or the files it reads is trouble,
// exit 2, with nothing on stdout; a refused file says where.
TEST_F(CheckHost, TroubleExitsTwoWithTheFilesPosition)
{
    const std::string badRules = dir_.File("bad-rules.toml");
    test::WriteFileBytes(badRules, "[[rule]]\nid = \"x\"\nseverity = \"loud\"\n");
    const std::string badToml = dir_.File("bad-toml.toml");
    test::WriteFileBytes(badToml, "[[rule]\n");
    const std::string badAccept = dir_.File("bad-accept.toml");
    test::WriteFileBytes(badAccept, "[[accept]]\nrule = \"x\"\nrecord = 'C:\\x.ini'\nby = \"a\"\nwhy = \"b\"\ncolour = 1\n");
    struct Row {
        std::vector<std::string> args;
        std::string message;  // how stderr starts
    } rows[] = {
        {{"check", hijacked_, "--rules", badRules}, "MERIDAN: " + badRules + ":3:"},
        {{"check", hijacked_, "--rules", badToml}, "MERIDAN: " + badToml + ":1:"},
        {{"check", hijacked_, "--accept", badAccept}, "MERIDAN: " + badAccept + ":6:"},
        {{"check", hijacked_, "--rules", dir_.File("missing.toml")}, "MERIDAN: cannot open " + dir_.File("missing.toml")},
        {{"check", dir_.File("missing.arc")}, "MERIDAN: "},
        {{"check", hijacked_, "--severity", "loud"}, "MERIDAN: --severity takes info, notice or warning, not loud"},
        {{"check", hijacked_, "--lang", "fr"}, "MERIDAN: --lang takes ja or en, not fr"},
        {{"check", hijacked_, mended_}, "MERIDAN: unexpected argument"},
        // The page's rules are read before anything is captured.
        {{"show", hijacked_, "--html", dir_.File("p.html"), "--rules", badRules}, "MERIDAN: " + badRules + ":3:"},
        {{"diff", hijacked_, mended_, "--rules", badRules}, "MERIDAN: " + badRules + ":3:"},
    };
    for (const Row& row : rows) {
        const test::ProcessResult run = Meridan(row.args);
        // show reports the refused rules file with 1, where check and diff give 2, since for those
        // two 1 already stands for findings or differences.
        EXPECT_EQ(run.exitCode, row.args[0] == "show" ? 1u : 2u) << row.args.back() << run.err;
        EXPECT_EQ(run.out, "") << row.args.back();
        EXPECT_EQ(run.err.rfind(row.message, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;  // one line
    }

    // This part comes last because GTEST_SKIP leaves the test: the rows above have been checked by
    // then, whether or not the small disk is there.
    const test::SmallDisk disk;
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    disk.Fill();
    const std::string err = dir_.File("err.txt");
    EXPECT_EQ(MeridanToFile({"check", hijacked_}, disk.File("out.txt"), err), 2u);
    EXPECT_EQ(test::ReadFileBytes(err).rfind("MERIDAN: cannot write the findings", 0), 0u) << test::ReadFileBytes(err);
}

// The page opens with the findings, each linked to its line, and only the
// lines of findings carry an id.
TEST_F(CheckHost, PageFindingsLinkToTheirLines)
{
    const std::string page = dir_.File("page.html");
    const test::ProcessResult run = Meridan({"show", hijacked_, "--html", page, "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string html = test::ReadFileBytes(page);
    const size_t findings = html.find("<section id=\"findings\"><h2>Findings (3)</h2>");
    ASSERT_NE(findings, std::string::npos) << html.substr(0, 3000);
    EXPECT_LT(findings, html.find("<nav>"));  // above the files
    std::vector<std::string> links;
    // href="# is 7 characters long, so at + 7 is where the target's name begins, and it runs to
    // the next quote. From href="#r0l1" this takes r0l1.
    for (size_t at = html.find("href=\"#r"); at != std::string::npos; at = html.find("href=\"#r", at + 1))
        links.push_back(html.substr(at + 7, html.find('"', at + 7) - at - 7));
    std::vector<std::string> lineLinks;
    // A link to a line has an l between the two numbers; a link to a record as a whole has none
    // and is left out.
    for (const std::string& link : links)
        if (link.find('l') != std::string::npos) lineLinks.push_back(link);
    EXPECT_EQ(lineLinks, (std::vector<std::string>{"r0l1", "r0l4", "r1l2"}));
    for (const std::string& id : lineLinks) {
        // The closing quote belongs to the search, so that r0l1 does not also match an id such as
        // r0l10. An id may occur once in a page, or the link would have no single target.
        const std::string target = "id=\"" + id + "\"";
        const size_t at = html.find(target);
        ASSERT_NE(at, std::string::npos) << id;
        EXPECT_EQ(html.find(target, at + 1), std::string::npos) << id;  // once
    }
    EXPECT_NE(html.find("<span class=\"f\" id=\"r0l1\">shell=Explorer.exe vendor.exe</span>"), std::string::npos);
    size_t marked = 0;
    for (size_t at = html.find("<span class=\"f\""); at != std::string::npos; at = html.find("<span class=\"f\"", at + 1))
        ++marked;
    // Three findings on three different lines: a count above 3 would mean that a line without a
    // finding is marked.
    EXPECT_EQ(marked, 3u);
}

// diff beside the hunks that brought them: the mended files resolve the
// findings, and the hijack brings them back.
TEST_F(CheckHost, DiffSaysWhichFindingsAreNewAndWhichResolved)
{
    // The 3 resolved findings include the missing driver, although a stored capture cannot tell
    // whether it exists: the line that named it is gone from the mended file.
    const test::ProcessResult resolved = Meridan({"diff", hijacked_, mended_, "--lang", "en"});
    EXPECT_EQ(resolved.exitCode, 1u) << resolved.err;
    EXPECT_NE(resolved.out.find("changed C:\\WINDOWS\\system.ini\n"
                                "  resolved finding: warning line 0001 [shell-programs-after-explorer]: "
                                "shell=Explorer.exe vendor.exe\n"
                                "    Programs start after Explorer on the shell line\n"),
              std::string::npos)
        << resolved.out;
    EXPECT_NE(resolved.out.find("changed C:\\WINDOWS\\hosts\n  resolved finding: warning line 0002 [hosts-system-update]"),
              std::string::npos)
        << resolved.out;
    EXPECT_NE(resolved.out.find("findings: 0 new, 3 resolved\n"), std::string::npos) << resolved.out;

    const test::ProcessResult brought = Meridan({"diff", mended_, hijacked_, "--json", "--lang", "en"});
    EXPECT_NE(brought.out.find("\"findings\":{\"new\":[{\"rule\":\"hosts-system-update\""), std::string::npos)
        << brought.out;
    // The changed findings belong to records that changed too and stand with those, so the list
    // for unchanged files must be left out and not written empty.
    EXPECT_EQ(brought.out.find("\"findings_of_unchanged_files\""), std::string::npos) << brought.out;
    // Only the records whose findings changed say so.
    EXPECT_EQ(brought.out.find("\"findings\":{\"new\":[]"), std::string::npos) << brought.out;

    const std::string page = dir_.File("diff.html");
    ASSERT_EQ(Meridan({"diff", mended_, hijacked_, "--html", page, "--lang", "en"}).exitCode, 1u);
    const std::string html = test::ReadFileBytes(page);
    EXPECT_NE(html.find("3 new, 0 resolved"), std::string::npos);
    EXPECT_NE(html.find("<b>new warning</b> line 0001 <code>shell=Explorer.exe vendor.exe</code>"), std::string::npos);

    // The same captures: no finding changed, and nothing is said of them.
    const test::ProcessResult same = Meridan({"diff", hijacked_, hijacked_, "--lang", "en"});
    EXPECT_EQ(same.out.find("finding"), std::string::npos) << same.out;
}

// The blocks of check's text, one per finding, without the total.
std::vector<std::string> FindingBlocks(const std::string& out)
{
    // A blank line ends each finding, so what follows the last one, the line with the totals, is
    // not taken: "A\n\nB\n\n2 findings\n" gives A and B. An output without findings gives an empty
    // list.
    std::vector<std::string> blocks;
    for (size_t at = 0, end; (end = out.find("\n\n", at)) != std::string::npos; at = end + 2)
        blocks.push_back(out.substr(at, end - at));
    return blocks;
}

// A fresh capture of this machine and the stored capture made of it give
// the same findings, but that only the fresh one can tell whether a named
// driver exists.
class CheckFresh : public AddOnRegistry {};

TEST_F(CheckFresh, AFreshAndAStoredCaptureGiveTheSameFindings)
{
    test::ScratchDir dir;
    const std::string driver = dir.File("here.386");
    test::WriteFileBytes(driver, "driver");
    test::WriteFileBytes(dir.File("system.ini"), "[boot]\r\nshell=Explorer.exe vendor.exe\r\n[386Enh]\r\ndevice=" +
                                                     driver + "\r\ndevice=C:\\nothere\\bad.386\r\n");
    test::WriteFileBytes(dir.File("hosts"), "127.0.0.1 localhost\r\n0.0.0.0 update.microsoft.com\r\n");
    Register(dir.File("system.ini"), "ALL");
    Register(dir.File("hosts"), "ALL");
    const std::string stored = dir.File("stored.arc");
    ASSERT_EQ(Meridan({"capture", "--archive", stored}).exitCode, 0u);

    // Without a path, check captures this machine afresh and can look for the drivers itself; the
    // run after it reads the stored capture and cannot.
    const test::ProcessResult fresh = Meridan({"check", "--lang", "en"});
    const test::ProcessResult kept = Meridan({"check", stored, "--lang", "en"});
    EXPECT_EQ(fresh.exitCode, 1u) << fresh.err;
    EXPECT_EQ(kept.exitCode, 1u) << kept.err;
    const std::vector<std::string> freshBlocks = FindingBlocks(fresh.out), keptBlocks = FindingBlocks(kept.out);
    // The driver that is gone, checked here; the one that exists is no finding.
    const std::string gone = "[system-ini-device-missing]\n  0004: device=C:\\nothere\\bad.386\n";
    EXPECT_EQ(std::count_if(freshBlocks.begin(), freshBlocks.end(),
                            [&](const std::string& b) { return b.find(gone) != std::string::npos && b.find("not checked") == std::string::npos; }),
              1)
        << fresh.out;
    EXPECT_EQ(fresh.out.find("here.386"), std::string::npos) << fresh.out;
    // The existing driver is reported from the stored capture as not checked, while the fresh run
    // has looked and keeps silent. This is the difference that the comparison further down has to
    // set aside.
    EXPECT_NE(kept.out.find("here.386"), std::string::npos) << kept.out;  // not checked, so said

    // But for the rules that need this machine, the same findings.
    std::vector<std::string> probed;
    // The rule's name with its brackets is cut from the heading of the block, as in
    // "[system-ini-device-missing]". The brackets keep a rule whose name is part of another's from
    // matching it.
    for (const std::string& block : keptBlocks)
        if (block.find("not checked") != std::string::npos) probed.push_back(block.substr(block.find('['), block.find(']') - block.find('[') + 1));
    EXPECT_FALSE(probed.empty());
    // Blocks of these rules are dropped from both outputs, not just the ones marked as not
    // checked: the fresh output still has its block for the missing driver, and the stored one has
    // two for the same rule. What is left must agree in order and wording.
    const auto withoutProbed = [&](const std::vector<std::string>& blocks) {
        std::vector<std::string> left;
        for (const std::string& block : blocks) {
            bool needsMachine = false;
            for (const std::string& rule : probed) needsMachine = needsMachine || block.find(rule) != std::string::npos;
            if (!needsMachine) left.push_back(block);
        }
        return left;
    };
    EXPECT_EQ(withoutProbed(freshBlocks), withoutProbed(keptBlocks));
    EXPECT_NE(fresh.out.find(std::string(kShellBlock).substr(std::strlen("warning C:\\WINDOWS\\system.ini"))),
              std::string::npos)
        << fresh.out;
}

// A finding's line as its characters: a Unicode record's (é, which code
// page 932 lacks, and a control character), a Shift-JIS line's double-byte
// program name, in text, JSON, page and diff.
TEST_F(CheckHost, LinesOfEveryEncodingShowAsTheirCharacters)
{
    CCfgFileList list;
    list.AddTail(Utf16Record("system.ini", L"[boot]\r\nshell=Explorer.exe caf\u00e9\x07.exe\r\n"));
    // A text record holds its lines as bytes in the ANSI code page, so the UTF-8 literal is
    // converted first. The outputs must turn them back into the same characters in UTF-8.
    list.AddTail(Text("win.ini", {"[windows]", test::Ansi(u8"load=C:\\ツール\\常駐.exe")}));
    const std::string stored = dir_.File("encodings.arc");
    Store(list, stored);

    const test::ProcessResult text = Meridan({"check", stored, "--lang", "en"});
    EXPECT_NE(text.out.find(u8"  0001: shell=Explorer.exe café\\x07.exe\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(u8"  0001: load=C:\\ツール\\常駐.exe\n"), std::string::npos) << text.out;
    const test::ProcessResult json = Meridan({"check", stored, "--json", "--lang", "en"});
    EXPECT_NE(json.out.find(u8"\"text\":\"shell=Explorer.exe café\\u0007.exe\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(u8"\"text\":\"load=C:\\\\ツール\\\\常駐.exe\""), std::string::npos) << json.out;
    const std::string page = dir_.File("encodings.html");
    ASSERT_EQ(Meridan({"show", stored, "--html", page, "--lang", "en"}).exitCode, 0u);
    const std::string html = test::ReadFileBytes(page);
    EXPECT_NE(html.find(u8"<code>shell=Explorer.exe café\\x07.exe</code>"), std::string::npos);
    EXPECT_NE(html.find(u8"<code>load=C:\\ツール\\常駐.exe</code>"), std::string::npos);
    // The findings are in the new side here, so diff reports them as brought by the change, with
    // the line shown just as check shows it.
    const test::ProcessResult diff = Meridan({"diff", mended_, stored, "--lang", "en"});
    EXPECT_NE(diff.out.find(u8"[shell-programs-after-explorer]: shell=Explorer.exe café\\x07.exe\n"), std::string::npos)
        << diff.out;
}

}  // namespace
