// The advice engine: the rule and accepted-findings readers, each matcher,
// each shipped rule (a fixture where it fires and one where it must not),
// the files of this Wine prefix, stored against fresh captures, accepted
// findings and the findings two captures differ by.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_list.h"
#include "cfgfile/record_view.h"
#include "host/advice/advice.h"
#include "host/advice/matchers.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace advice;

// Lines separated by '\n', UTF-8 in the source, the code page's in the record.
CCfgFileData* TextRecord(const char* folder, const char* name, const std::string& body, int64_t size = -1)
{
    // Folder, name and lines all go through test::Ansi, so a double-byte name written in this
    // source can match a record the way a captured one would.
    CCfgFileData* record = test::NewRecord(kCfgFileText, test::Ansi(folder), test::Ansi(name));
    std::istringstream lines(body);
    std::string line;
    int64_t bytes = 0;
    // getline drops a final '\n' without adding an empty line, and an empty body gives a record
    // with no lines. A blank line in the middle does count, which the line numbers expected below
    // rely on.
    while (std::getline(lines, line)) {
        const std::string ansi = test::Ansi(line.c_str());
        record->m_saLines.Add(CString(ansi.c_str()));
        // Two bytes for the line end are counted after each line, the last included, and the
        // length is that of the converted text: "[boot]\nshell=" gives 6 + 2 + 6 + 2 = 16.
        bytes += static_cast<int64_t>(ansi.size()) + 2;
    }
    // A negative size stands for the sum counted above; zero or more replaces it, so a record can
    // claim a size its lines do not have.
    record->m_Status.m_size = size >= 0 ? size : bytes;
    // A fixed time keeps the records the same from run to run.
    record->m_Status.m_mtime = CTime(900000000);
    return record;
}

// Folder and name are passed on unconverted, unlike in TextRecord, so a caller hands them over in
// the code page already. Plain ASCII is the same either way.
CCfgFileData* ErrorRecord(const char* folder, const char* name) { return test::NewRecord(kCfgFileError, folder, name); }

// The body goes in as raw UTF-16 bytes behind a byte order mark instead of as lines, so line
// splitting and decoding are left to the code under test.
CCfgFileData* UnicodeRecord(const char* folder, const char* name, const std::wstring& body)
{
    const std::string bytes = test::Utf16LeWithMark(body);
    CCfgFileData* record = test::WithBytes(test::NewRecord(kCfgFileUnicode, folder, name), bytes);
    // The size counts bytes, the mark included, not characters.
    record->m_Status.m_size = static_cast<LONG>(bytes.size());
    return record;
}

// Reads the shipped rules on the first call and hands out the same set afterwards. It is static
// because findings refer to their rule through a pointer, so the set has to outlive the findings
// of each test.
const RuleSet& Shipped()
{
    static RuleSet rules;
    static bool read = false;
    if (!read) {
        FileError error;
        EXPECT_TRUE(ReadShippedRules(rules, error)) << error.Message();
        // Set even when the read fails: EXPECT_TRUE does not stop the test, so the failure is
        // reported once and later callers get whatever the set holds.
        read = true;
    }
    return rules;
}

// The set is returned by value, and the caller must keep it in a variable for as long as it looks
// at findings made with it, since Summary follows finding.rule.
RuleSet Rules(const std::string& text)
{
    RuleSet rules;
    FileError error;
    EXPECT_TRUE(ReadRuleSet(text, "test.toml", rules, error)) << error.Message();
    return rules;
}

// A probe that finds exactly the paths given, in any letter case.
class FakeProbe final : public FileProbe {
public:
    // The paths are lowered once here and each question is lowered in Exists, so both sides are
    // compared in the same form.
    explicit FakeProbe(std::set<std::string> paths) : paths_(Lower(std::move(paths))) {}
    bool Exists(const std::string& path) const override { return paths_.count(LowerOne(path)) != 0; }
    // Fixed folders, independent of the machine. A driver named without a path is looked for here
    // and in the system folder below, which is how vnetsup.vxd is found in the driver test.
    std::string WindowsFolder() const override { return "C:\\WINDOWS"; }
    std::string SystemFolder() const override { return "C:\\WINDOWS\\SYSTEM"; }

private:
    static std::string LowerOne(std::string text)
    {
        // Works byte by byte on A to Z only. A trail byte of a double-byte character that falls in
        // that range is changed too, but alike in the stored path and in the question, so equal
        // paths still meet.
        for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    }
    static std::set<std::string> Lower(std::set<std::string> paths)
    {
        std::set<std::string> lower;
        for (const std::string& path : paths) lower.insert(LowerOne(path));
        return lower;
    }
    std::set<std::string> paths_;
};

// "rule NAME:LINE" per finding ("rule NAME:-" for a whole file), "?" after
// one not checked, blank-separated.
std::string Summary(const std::vector<Finding>& findings, const std::string& onlyRule = std::string())
{
    // Findings are written in the order they come, so a comparison with an expected text checks
    // their order as well as their content.
    std::string text;
    for (const Finding& finding : findings) {
        // With a rule given, findings of other rules are left out. A one-record capture needs
        // this, because the standard files it lacks are reported too.
        if (!onlyRule.empty() && RuleId(*finding.rule) != onlyRule) continue;
        if (!text.empty()) text += ' ';
        // The name is turned back into UTF-8 to compare with literals in this source. Lines count
        // from zero, so "system.ini:1" is the second line; an unchecked finding on the first line
        // reads "CONFIG.SYS:0?".
        text += RuleId(*finding.rule) + " " + test::Utf8FromAnsi(finding.name) + ":" +
                (finding.hasLine ? std::to_string(finding.line) : std::string("-")) + (finding.checked ? "" : "?");
    }
    return text;
}

std::vector<Finding> Check(const RuleSet& rules, CCfgFileList& list, WindowsFamily family, const FileProbe* probe)
{
    // A null probe means the files named by a record cannot be looked up on this machine, as with
    // a capture from elsewhere; such findings then come back with checked false.
    return CheckCapture(rules, ViewsOfList(list), family, probe);
}

// The same for a part of a capture: the standard files it leaves out are
// not said missing.
std::vector<Finding> CheckPart(const RuleSet& rules, CCfgFileList& list, WindowsFamily family, const FileProbe* probe)
{
    std::vector<Finding> findings = Check(rules, list, family, probe);
    std::vector<Finding> kept;
    for (Finding& finding : findings) {
        // These two rules are the ones that report an absent file, so other findings pass through
        // untouched.
        const bool missing = RuleId(*finding.rule) == "standard-file-missing" || RuleId(*finding.rule) == "hosts-missing";
        // An empty folder marks a file the capture has no record of. A missing file that does have
        // an error record keeps its folder and stays among the findings.
        if (!missing || !finding.folder.empty()) kept.push_back(std::move(finding));
    }
    return kept;
}

// A list written as a stored capture and indexed where its bytes lie.
struct StoredCopy {
    explicit StoredCopy(const CCfgFileList& list)
    {
        // The scratch folder lives only until the constructor ends. That is enough, because the
        // file is read into bytes before then.
        test::ScratchDir dir;
        const std::string path = dir.File("capture.vsk");
        EXPECT_EQ(StoreCfgFileList(list, path.c_str()), 1);
        bytes = test::ReadFileBytes(path);
        // Indexes the member and not a local buffer, because the records go on referring to these
        // bytes after the constructor returns.
        EXPECT_TRUE(IndexStoredCapture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), records, marks));
    }
    // Backs the records, so it must stay unchanged while they are in use. A copy of this struct
    // would have records that still refer to the first one's buffer; keep it where it was built.
    std::string bytes;
    std::vector<RecordView> records;
    std::vector<uint32_t> marks;
};

struct ShippedRow {
    // Also the filter for Summary: a body may set off other rules without upsetting its row.
    const char* rule;
    const char* folder;
    const char* name;
    // A std::string and not a literal pointer, since the large hosts bodies are put together at
    // run time.
    std::string body;
    WindowsFamily family;
    const char* expected;  // Summary for this rule
};

const WindowsFamily k9x = WindowsFamily::kWin9x, kNT = WindowsFamily::kNT;
const char* const kWin = "C:\\WINDOWS";
const char* const kEtc = "C:\\WINDOWS\\system32\\drivers\\etc";

// Every shipped rule fires on its fixture and stays quiet where it must.
TEST(ShippedRulesTest, EachRuleFiresWhereItShouldAndOnlyThere)
{
    // 7001 lines that all point at blocking or loopback addresses. Counted as TextRecord does, the
    // first line takes 21 bytes and the others 7000 * 25 plus 26890 digits, 201911 bytes in all,
    // which has to stay above the limit of the hosts-large rule.
    const std::string bigHosts = [] {
        std::string text = "127.0.0.1 localhost\n";
        for (int i = 0; i < 7000; ++i) text += "0.0.0.0 ads" + std::to_string(i) + ".example.net\n";
        return text;
    }();
    // One address that is neither blocking nor loopback is enough to make this no blocking list,
    // so the same bulk moves from hosts-blocking-list to hosts-large.
    const std::string bigMixed = bigHosts + "10.1.2.3 intranet.example\n";
    // An empty expected text means the rule must stay quiet. Lines count from zero with blanks
    // included: in "[boot]\nshell=a.exe\n\n  shell = b.exe" the two shell lines are 1 and 3. Most
    // rules have near misses beside the row that fires: another section, a commented line, a
    // longer key or another file name.
    const std::vector<ShippedRow> rows = {
        // The shell.
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=vendor.exe", kNT, "shell-not-explorer system.ini:1"},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=Explorer.exe", kNT, ""},
        {"shell-not-explorer", kWin, "system.ini", "[BOOT]\nSHELL=EXPLORER.EXE", kNT, ""},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=Explorer", kNT, ""},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=", kNT, "shell-not-explorer system.ini:1"},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=C:\\WINDOWS\\explorer.exe", kNT, ""},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=\"C:\\Program Files\\explorer.exe\"", kNT, ""},
        // ソ ends in the byte of a backslash: the name after it is still Explorer.
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=C:\\ソ\\explorer.exe", kNT, ""},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=C:\\ソ\\explorer.exe\\ソ", kNT, "shell-not-explorer system.ini:1"},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=エクスプローラ.exe", kNT, "shell-not-explorer system.ini:1"},
        {"shell-not-explorer", kWin, "system.ini", "[boot]\n;shell=vendor.exe\nshell=explorer.exe", kNT, ""},
        {"shell-not-explorer", kWin, "system.ini", "[boot.description]\nshell=vendor.exe", kNT, ""},
        {"shell-not-explorer", kWin, "win.ini", "[boot]\nshell=vendor.exe", kNT, ""},
        // A key given twice: each line once.
        {"shell-not-explorer", kWin, "system.ini", "[boot]\nshell=a.exe\n\n  shell = b.exe", kNT,
         "shell-not-explorer system.ini:1 shell-not-explorer system.ini:3"},
        {"shell-programs-after-explorer", kWin, "system.ini", "[boot]\nshell=Explorer.exe vendor.exe", kNT,
         "shell-programs-after-explorer system.ini:1"},
        {"shell-programs-after-explorer", kWin, "system.ini", "[boot]\nshell=Explorer.exe", kNT, ""},
        {"shell-programs-after-explorer", kWin, "system.ini", "[boot]\nshell=vendor.exe explorer.exe", kNT, ""},
        {"shell-programs-after-explorer", kWin, "system.ini", "[Boot]\nShell=c:\\windows\\EXPLORER.EXE 監視.exe", kNT,
         "shell-programs-after-explorer system.ini:1"},
        // load= and run=.
        {"win-ini-load", kWin, "win.ini", "[windows]\nload=C:\\x\\agent.exe", kNT, "win-ini-load win.ini:1"},
        {"win-ini-load", kWin, "win.ini", "[windows]\nload=", kNT, ""},
        {"win-ini-load", kWin, "win.ini", "[windows]\nload=   ", kNT, ""},
        {"win-ini-load", kWin, "win.ini", "[windows]\n; load=agent.exe", kNT, ""},
        {"win-ini-load", kWin, "win.ini", "[desktop]\nload=agent.exe", kNT, ""},
        {"win-ini-load", kWin, "win.ini", "[Windows]\nLOAD=常駐.exe", kNT, "win-ini-load win.ini:1"},
        {"win-ini-run", kWin, "win.ini", "[windows]\nrun=agent.exe\nload=", kNT, "win-ini-run win.ini:1"},
        {"win-ini-run", kWin, "win.ini", "[windows]\nrunner=agent.exe", kNT, ""},
        // hosts: the system's own update services, any address.
        {"hosts-system-update", kEtc, "hosts", "127.0.0.1 localhost\n0.0.0.0 download.windowsupdate.com", kNT,
         "hosts-system-update hosts:1"},
        {"hosts-system-update", kEtc, "hosts", "10.0.0.1 WindowsUpdate.Microsoft.COM. # redirected", kNT,
         "hosts-system-update hosts:0"},
        {"hosts-system-update", kEtc, "hosts", "# 0.0.0.0 download.windowsupdate.com", kNT, ""},
        {"hosts-system-update", kEtc, "hosts", "0.0.0.0 windowsupdate.com.example.net notwindowsupdate.com", kNT, ""},
        {"hosts-security-update", kEtc, "hosts", "0.0.0.0 liveupdate.symantecliveupdate.com", kNT,
         "hosts-security-update hosts:0"},
        {"hosts-security-update", kEtc, "hosts", "127.0.0.1 localhost ::1", kNT, ""},
        {"hosts-localhost-not-loopback", kEtc, "hosts", "10.0.0.9 localhost", kNT, "hosts-localhost-not-loopback hosts:0"},
        {"hosts-localhost-not-loopback", kEtc, "hosts", "127.0.0.1 localhost\n::1 localhost\n127.1.2.3 LocalHost", kNT, ""},
        {"hosts-localhost-not-loopback", kEtc, "hosts", "# 10.0.0.9 localhost", kNT, ""},
        {"hosts-localhost-not-loopback", kEtc, "hosts", "10.0.0.9 localhost.example", kNT, ""},
        // On the 9x family hosts lies in the Windows folder.
        {"hosts-localhost-not-loopback", kWin, "HOSTS", "10.0.0.9 localhost", k9x, "hosts-localhost-not-loopback HOSTS:0"},
        // Size: a blocking list is info only; 9x is not slowed.
        {"hosts-large", kEtc, "hosts", bigMixed, kNT, "hosts-large hosts:-"},
        {"hosts-large", kEtc, "hosts", bigHosts, kNT, ""},
        {"hosts-large", kWin, "hosts", bigMixed, k9x, ""},
        {"hosts-large", kEtc, "hosts", "10.1.2.3 intranet.example", kNT, ""},
        {"hosts-blocking-list", kEtc, "hosts", bigHosts, kNT, "hosts-blocking-list hosts:-"},
        {"hosts-blocking-list", kEtc, "hosts", bigMixed, kNT, ""},
        // lmhosts.
        {"lmhosts-include-remote", kEtc, "lmhosts", "#INCLUDE \\\\server\\public\\lmhosts", kNT,
         "lmhosts-include-remote lmhosts:0"},
        {"lmhosts-include-remote", kEtc, "lmhosts", "#BEGIN_ALTERNATE\n  #include \"\\\\b\\share\\lmhosts\"\n#END_ALTERNATE", kNT,
         "lmhosts-include-remote lmhosts:1"},
        {"lmhosts-include-remote", kEtc, "lmhosts", "#INCLUDE C:\\lmhosts.local\n# #INCLUDE is a keyword", kNT, ""},
        {"lmhosts-include-remote", kEtc, "lmhosts", "#INCLUDED \\\\server\\x", kNT, ""},
        // msdos.sys.
        {"msdos-sys-bootgui-off", "C:", "MSDOS.SYS", "[Options]\nBootGUI=0", k9x, "msdos-sys-bootgui-off MSDOS.SYS:1"},
        {"msdos-sys-bootgui-off", "C:", "MSDOS.SYS", "[options]\nbootgui = 1", k9x, ""},
        {"msdos-sys-bootgui-off", "C:", "MSDOS.SYS", ";[Options]\n[Paths]\nBootGUI=0", k9x, ""},
        {"msdos-sys-bootgui-off", "C:", "MSDOS.SYS", "[Options]\n;BootGUI=0", k9x, ""},
    };
    for (const ShippedRow& row : rows) {
        CCfgFileList list;
        list.AddTail(TextRecord(row.folder, row.name, row.body));
        // Check also reports the standard files this one-record list lacks, and the rule filter
        // drops those. The message shows only the first 80 bytes, as a hosts body here can exceed
        // 200000.
        EXPECT_EQ(Summary(Check(Shipped(), list, row.family, nullptr), row.rule), row.expected)
            << row.rule << " on " << row.body.substr(0, 80);
    }
}

// A value naming a file: looked for in full paths, the Windows folder and
// its system folder on this machine; on a stored capture not checked.
TEST(ShippedRulesTest, DriversThatDoNotExistAreFoundOnAFreshCaptureOnly)
{
    // Only these four files exist for the test. The one in a double-byte folder is converted,
    // because the record that names it holds the code page's bytes, where ソ ends in a backslash
    // byte.
    const FakeProbe probe({"C:\\WINDOWS\\HIMEM.SYS", "C:\\WINDOWS\\SYSTEM\\vnetsup.vxd", "C:\\DOS\\ANSI.SYS",
                           test::Ansi("C:\\ソフト\\drv.sys")});
    struct Row {
        // The rule under test, its record and two expectations: fresh is with a probe, where only
        // missing files are reported; stored is without one, where each line naming a file is
        // reported with a "?".
        const char* rule;
        const char* name;
        const char* body;
        const char* fresh;
        const char* stored;
    };
    const std::vector<Row> rows = {
        {"config-sys-driver-missing", "CONFIG.SYS", "DEVICE=C:\\WINDOWS\\HIMEM.SYS\nDEVICEHIGH=C:\\DOS\\ANSI.SYS /X", "",
         "config-sys-driver-missing CONFIG.SYS:0? config-sys-driver-missing CONFIG.SYS:1?"},
        {"config-sys-driver-missing", "CONFIG.SYS", "device = c:\\old\\gone.sys\nREM DEVICE=C:\\nothing.sys\n;DEVICE=x.sys",
         "config-sys-driver-missing CONFIG.SYS:0", "config-sys-driver-missing CONFIG.SYS:0?"},
        {"config-sys-driver-missing", "CONFIG.SYS", "DEVICEHIGH?=\\DOS\\GONE.SYS\nDEVICE=C:\\ソフト\\drv.sys",
         "config-sys-driver-missing CONFIG.SYS:0", "config-sys-driver-missing CONFIG.SYS:0? config-sys-driver-missing CONFIG.SYS:1?"},
        {"config-sys-driver-missing", "CONFIG.SYS", "FILES=40\nDOS=HIGH,UMB\nDEVICES=C:\\x.sys", "", ""},
        {"system-ini-device-missing", "system.ini", "[386Enh]\ndevice=*vmm\ndevice=vnetsup.vxd\ndevice=gone.386", 
         "system-ini-device-missing system.ini:3", "system-ini-device-missing system.ini:2? system-ini-device-missing system.ini:3?"},
        {"system-ini-device-missing", "system.ini", "[boot]\ndevice=gone.386\n[386Enh]\n; device=gone.386", "", ""},
    };
    for (const Row& row : rows) {
        CCfgFileList list;
        // The first letter picks the folder: CONFIG.SYS lies in the root, system.ini in the
        // Windows folder. A new row under another name has to fit this test.
        list.AddTail(TextRecord(row.name[0] == 'C' ? "C:" : kWin, row.name, row.body));
        EXPECT_EQ(Summary(Check(Shipped(), list, k9x, &probe), row.rule), row.fresh) << row.body;
        EXPECT_EQ(Summary(Check(Shipped(), list, k9x, nullptr), row.rule), row.stored) << row.body;
        // A stored copy gives what the list gives.
        const StoredCopy stored(list);
        EXPECT_EQ(Summary(CheckCapture(Shipped(), stored.records, k9x, nullptr), row.rule), row.stored) << row.body;
        // With a probe the stored bytes give the fresh answer: whether a file is checked hangs on
        // the probe passed, not on where the record came from.
        EXPECT_EQ(Summary(CheckCapture(Shipped(), stored.records, k9x, &probe), row.rule), row.fresh) << row.body;
    }
    // What the machine answers: this prefix's own files.
    const auto machine = MachineFileProbe();
    // kernel32.dll is a file any running prefix has in its system folder, so this needs no
    // fixture.
    EXPECT_TRUE(machine->Exists(machine->SystemFolder() + "\\kernel32.dll"));
    EXPECT_FALSE(machine->Exists(machine->WindowsFolder() + "\\no-such-driver.386"));
    EXPECT_FALSE(machine->Exists(machine->WindowsFolder()));  // a folder is no file
}

// A standard file missing: an error record, or no record at all.
TEST(ShippedRulesTest, AStandardFileMissingIsSaid)
{
    CCfgFileList list;
    list.AddTail(TextRecord(kWin, "system.ini", "[boot]\nshell=Explorer.exe"));
    list.AddTail(ErrorRecord(kWin, "WIN.INI"));
    list.AddTail(ErrorRecord(kEtc, "hosts"));
    // No rule filter here, so the expected text is the full list: the healthy system.ini adds
    // nothing, and the names keep the letter case of their error records.
    EXPECT_EQ(Summary(Check(Shipped(), list, kNT, nullptr)), "standard-file-missing WIN.INI:- hosts-missing hosts:-");
    // hosts is no standard file of the 9x family.
    EXPECT_EQ(Summary(Check(Shipped(), list, k9x, nullptr)), "standard-file-missing WIN.INI:-");
    // With no records at all the three files are still reported, now under lower-case names, as
    // there is no record to take a spelling from.
    CCfgFileList none;
    EXPECT_EQ(Summary(Check(Shipped(), none, kNT, nullptr)),
              "standard-file-missing system.ini:- standard-file-missing win.ini:- hosts-missing hosts:-");
}

// The files of this very prefix, read from disk as a capture reads them,
// give no warning (under the Windows setting the tests run with).
TEST(ShippedRulesTest, ThisPrefixsFilesGiveNoWarning)
{
    char windows[MAX_PATH];
    // ASSERT and not EXPECT, because each path below is built from this folder.
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string folder(windows), etc = folder + "\\system32\\drivers\\etc";
    CCfgFileList list;
    for (const auto& [where, name] : std::vector<std::pair<std::string, std::string>>{
             {folder, "system.ini"}, {folder, "win.ini"}, {etc, "hosts"}, {etc, "lmhosts"}}) {
        // Asked before reading, so that an absent file becomes an error record instead of an empty
        // text record, which the rules would take for a file that exists.
        const DWORD attributes = GetFileAttributesA((where + "\\" + name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            list.AddTail(ErrorRecord(where.c_str(), name.c_str()));
            continue;
        }
        std::string body = test::ReadFileBytes(where + "\\" + name);
        std::string lines;
        // TextRecord splits at '\n' alone, so a '\r' left in would end up in the lines and in the
        // values matched. TextRecord counts the two bytes of each line end again for the size.
        for (char c : body) if (c != '\r') lines += c;
        // The bytes on disk are in the code page while TextRecord expects UTF-8, so they are
        // converted here and back again there.
        list.AddTail(TextRecord(where.c_str(), name.c_str(), test::Utf8FromAnsi(lines)));
    }
    const auto probe = MachineFileProbe();
    // The NT family is fixed because hosts and lmhosts were taken from its system32 folder.
    const std::vector<Finding> findings = Check(Shipped(), list, kNT, probe.get());
    // Looks at warnings only; findings of lower severity may turn up. The summary in the message
    // names what was found if this fails.
    EXPECT_FALSE(HasCountedWarning(findings)) << Summary(findings);
}

// A Unicode record is decoded and matched as text; its finding's text is
// the line in UTF-8.
TEST(MatchersTest, UnicodeRecordsAreMatchedAsText)
{
    CCfgFileList list;
    // The two escapes are 常 and 駐, and the dot after them ends the second one, since it is no hex
    // digit. The empty run= is there to show that it gives no finding.
    list.AddTail(UnicodeRecord(kWin, "win.ini", L"[windows]\r\nload=\x5e38\x99d0.exe\r\nrun=\r\n"));
    const std::vector<Finding> findings = CheckPart(Shipped(), list, kNT, nullptr);
    // ASSERT, since findings[0] is read next.
    ASSERT_EQ(Summary(findings), "win-ini-load win.ini:1");
    EXPECT_TRUE(findings[0].textUtf8);
    // U+5E38 is E5 B8 B8 and U+99D0 is E9 A7 90 in UTF-8. The text is the whole line, key
    // included, without its line end.
    EXPECT_EQ(findings[0].text, "load=\xE5\xB8\xB8\xE9\xA7\x90.exe");
}

// The pieces of the INI, DOS and hosts forms, and the name patterns.
TEST(MatchersTest, LinesAreReadAsTheirFileForms)
{
    // Blanks around the key, the equals sign and the value are dropped, while the key keeps its
    // letter case; ignoring case is left to the matcher.
    const IniLine entry = ReadIniLine("  Shell = explorer.exe  ", Encoding::kAnsi);
    EXPECT_EQ(entry.what, IniLine::kEntry);
    EXPECT_EQ(entry.name, "Shell");
    EXPECT_EQ(entry.value, "explorer.exe");
    // What follows the closing bracket is ignored, and the blanks inside the brackets do not
    // belong to the name.
    EXPECT_EQ(ReadIniLine(" [ boot ] ; x", Encoding::kAnsi).name, "boot");
    EXPECT_EQ(ReadIniLine("; shell=x", Encoding::kAnsi).what, IniLine::kOther);
    EXPECT_EQ(ReadIniLine("no equals", Encoding::kAnsi).what, IniLine::kOther);
    // A trail byte that is '=' in ASCII ends no key (code page 932: 0x3D is
    // no trail byte, so use '[' and ']': 0x5B, 0x5D are not either); the
    // backslash is, and FileNameOf steps over it.
    const std::string so = test::Ansi("ソ");
    // Holds only under a double-byte code page such as 932. Under another one the two checks below
    // would not test a trail byte, so the test stops here.
    ASSERT_EQ(so.size(), 2u);
    EXPECT_EQ(FileNameOf("C:\\" + so + "\\a.exe", Encoding::kAnsi), "a.exe");
    // The last byte is 0x5C, the second half of ソ. A plain search for the last backslash would
    // stop there and give an empty name instead of "x" and the character.
    EXPECT_EQ(FileNameOf("C:\\x" + so, Encoding::kAnsi), "x" + so);

    // The leading '@' and the '?' after the name are dropped, so both spellings reach the same
    // command. The value keeps its arguments; cutting the path out of it is a later step.
    const DosLine device = ReadDosLine("@device?= C:\\A.SYS /B", Encoding::kAnsi);
    EXPECT_TRUE(device.command);
    EXPECT_EQ(device.name, "device");
    EXPECT_EQ(device.value, "C:\\A.SYS /B");
    // A remark is no command even with an assignment behind it, so a driver that was commented out
    // is not looked for. REMARK below is a word of its own and must not be cut down to REM.
    EXPECT_FALSE(ReadDosLine("rem DEVICE=x", Encoding::kAnsi).command);
    EXPECT_FALSE(ReadDosLine("[menu]", Encoding::kAnsi).command);
    EXPECT_EQ(ReadDosLine("REMARK=1", Encoding::kAnsi).name, "REMARK");

    // The star may stand for several labels, here "a.b".
    EXPECT_TRUE(HostNameMatches("a.b.example.com", "*.example.com", Encoding::kAnsi));
    // Letter case and the final dot of a fully written name make no difference.
    EXPECT_TRUE(HostNameMatches("A.Example.COM.", "*.example.com", Encoding::kAnsi));
    // The dot after the star belongs to the pattern, so the bare domain does not match; a rule
    // that means it too has to list it. The same dot keeps "badexample.com" out.
    EXPECT_FALSE(HostNameMatches("example.com", "*.example.com", Encoding::kAnsi));
    EXPECT_FALSE(HostNameMatches("badexample.com", "*.example.com", Encoding::kAnsi));
    for (const char* loopback : {"127.0.0.1", "127.255.0.9", "::1"}) EXPECT_TRUE(IsLoopbackAddress(loopback)) << loopback;
    for (const char* other : {"0.0.0.0", "10.0.0.1", "127.example", "::"}) EXPECT_FALSE(IsLoopbackAddress(other)) << other;
    EXPECT_TRUE(IsBlockingAddress("0.0.0.0"));
    EXPECT_TRUE(IsBlockingAddress("::"));

    RecordText blocking{{"127.0.0.1 localhost", "0.0.0.0 a.example", "::1 b.example # c", "# 10.0.0.1 x"}, Encoding::kAnsi};
    EXPECT_TRUE(IsBlockingList(blocking));
    // A single entry with an ordinary address turns the whole answer.
    blocking.lines.push_back("10.0.0.1 intranet");
    EXPECT_FALSE(IsBlockingList(blocking));
    // localhost on loopback is what a normal hosts file has, so it blocks nothing and makes no
    // blocking list by itself.
    EXPECT_FALSE(IsBlockingList(RecordText{{"127.0.0.1 localhost"}, Encoding::kAnsi}));
}

// Rules of a desk's own: every matcher word with its keys, read and run.
TEST(RuleFileTest, ADesksOwnRulesAreReadAndRun)
{
    // The first rule gives a full path and so fits that one file; the others give a bare name and
    // fit it in any folder. Single quotes in TOML take backslashes as they are, which is why the
    // path needs no doubling.
    const RuleSet rules = Rules(R"(
[[rule]]
id = "drivers-32"
severity = "notice"
files = ['C:\WINDOWS\system.ini']
match = { kind = "ini_key", section = "drivers32", key = "msacm.l3acm", expect_not = ["l3codeca.acm", "l3codecx.acm"] }
title = { ja = "ja", en = "en" }
advice = { ja = "ja", en = "en" }

[[rule]]
id = "big-ini"
severity = "info"
files = ["system.ini"]
family = "nt"
match = { kind = "file_larger", bytes = 10 }
title = { ja = "大きい", en = "big" }
advice = { ja = "a", en = "b" }

[[rule]]
id = "autoexec-path"
severity = "info"
files = ["autoexec.bat"]
match = { kind = "dos_command", commands = ["SET"] }
title = { ja = "a", en = "b" }
advice = { ja = "a", en = "b" }
)");
    // ASSERT, as rules 0 and 1 are looked up by index below.
    ASSERT_EQ(rules.Count(), 3u);
    EXPECT_EQ(rules.Origin(), "test.toml");
    EXPECT_EQ(RuleTitle(rules.At(1), Language::kJapanese), "大きい");
    EXPECT_EQ(RuleTitle(rules.At(1), Language::kEnglish), "big");
    EXPECT_EQ(RuleSeverity(rules.At(0)), Severity::kNotice);
    CCfgFileList list;
    list.AddTail(TextRecord(kWin, "SYSTEM.INI", "[drivers32]\nmsacm.l3acm=other.acm\nmsacm.l3acm=L3CODECX.ACM"));
    // The same name in another folder: big-ini fits it, drivers-32 with its full path does not.
    list.AddTail(TextRecord("D:\\WINDOWS", "system.ini", "[drivers32]\nmsacm.l3acm=other.acm"));
    list.AddTail(TextRecord("C:", "AUTOEXEC.BAT", "@ECHO OFF\nSET PATH=C:\\DOS\nset TEMP=C:\\TEMP\nREM SET X=1"));
    // Findings come record by record. Within SYSTEM.INI the finding for the whole file stands
    // before the one for a line, although drivers-32 is the earlier rule.
    EXPECT_EQ(Summary(Check(rules, list, kNT, nullptr)),
              "big-ini SYSTEM.INI:- drivers-32 SYSTEM.INI:1 big-ini system.ini:- autoexec-path AUTOEXEC.BAT:1 "
              "autoexec-path AUTOEXEC.BAT:2");
    // big-ini is limited to the NT family and falls away; the two rules without a family stay.
    EXPECT_EQ(Summary(Check(rules, list, k9x, nullptr)),
              "drivers-32 SYSTEM.INI:1 autoexec-path AUTOEXEC.BAT:1 autoexec-path AUTOEXEC.BAT:2");
}

// Sections and keys in double-byte characters, with trail bytes that are
// ']' (ゾ) and '[' (ー) in ASCII: found as the characters they are.
TEST(RuleFileTest, DoubleByteSectionsAndKeys)
{
    // File name, section, key and value are all double-byte here, so a byte-wise search for a
    // bracket at any of these places would show up as a lost or false finding.
    const RuleSet rules = Rules(R"toml(
[[rule]]
id = "zone"
severity = "warning"
files = ["設定.ini"]
match = { kind = "ini_key", section = "ゾーン", key = "ゾ", expect_not = ["既定"] }
title = { ja = "t", en = "t" }
advice = { ja = "a", en = "a" }
)toml");
    struct Row {
        const char* body;
        const char* expected;
    };
    // Row by row: a foreign value is reported; the expected one is not, with blanks around it or
    // without; a section that is only the first character is another section; text after the
    // header is ignored; a section with one character more is another one; a doubled key and a
    // commented line do not count.
    const Row rows[] = {
        {"[ゾーン]\nゾ=独自", "zone 設定.ini:1"},
        {"[ゾーン]\nゾ=既定\nゾ = 既定 ", ""},
        {"[ゾ]\nゾ=独自", ""},
        {"[ゾーン]ゾ\nゾ=独自", "zone 設定.ini:1"},
        {"[ゾーンー]\nゾ=独自", ""},
        {"[ゾーン]\nゾゾ=独自\n;ゾ=独自", ""},
    };
    for (const Row& row : rows) {
        CCfgFileList list;
        list.AddTail(TextRecord(kWin, "設定.ini", row.body));
        EXPECT_EQ(Summary(Check(rules, list, kNT, nullptr)), row.expected) << row.body;
    }
}

// A broken file is refused whole, at the place that is wrong.
TEST(RuleFileTest, BadRuleFilesAreRefusedWithTheirPlace)
{
    const std::string good = "id = \"a\"\nseverity = \"info\"\nfiles = [\"x.ini\"]\n"
                             "title = { ja = \"t\", en = \"t\" }\nadvice = { ja = \"a\", en = \"a\" }\n";
    const std::string ini = "match = { kind = \"ini_key\", section = \"s\", key = \"k\", not_empty = true }\n";
    struct Row {
        std::string text;
        // Both count from one, unlike the lines of findings. Column 0 means that the column is not
        // compared.
        uint32_t line, column;
        // May be empty where the wording is not checked: an empty text is found in any reason.
        const char* reason;  // a part of it
    };
    // The place is that of the wrong value or key: in "match = { kind = \"registry_key\" }" the
    // value starts at column 18. Something missing has no place of its own, so it is reported at
    // the start of the table that lacks it, as with a rule without a match at 1:1.
    const std::vector<Row> rows = {
        // Not TOML.
        {"[[rule]\nid = 1", 1, 8, ""},
        {"[[rule]]\nid = \"a\nseverity = 1", 2, 0, ""},
        {"[[rule]]\nid = \"a\"\nid = \"b\"", 3, 0, ""},
        {"x = [1, \"a\"]", 1, 0, ""},
        {"[[rule]]\nid = \"\xff\"", 2, 0, ""},
        // A key that cannot start there: the parser's own error, not an
        // assumption it builds on (found by the advice_rules fuzz target).
        {"[= \"x\"\nwhy = \"y\"", 1, 2, "expected bare key"},
        {"[[rule]]\n[rulele]\nid= l=]", 3, 5, ""},
        // Characters the parser's table of white space lacks, where white
        // space may stand: refused, never read as blanks.
        {"[[rule]]\nid = \"a\"\u3001\n", 2, 9, ""},
        {"[[rule]]\nid = \"a\" \u00e9\n", 2, 10, ""},
        {"[[rule]]\u3002\n", 1, 9, ""},
        // Words outside the vocabulary and wrong shapes.
        {"[[rules]]\n" + good + ini, 1, 3, "unknown key \"rules\""},
        {"[[rule]]\n" + good + "match = { kind = \"registry_key\" }\n", 7, 18, "unknown matcher kind \"registry_key\""},
        {"[[rule]]\n" + good + "match = { kind = \"ini_key\", section = \"s\", key = \"k\", not_empty = true, regex = \"x\" }\n",
         7, 73, "unknown key \"regex\" in an ini_key match"},
        {"[[rule]]\n" + good + "match = { kind = \"ini_key\", section = \"s\", key = \"k\" }\n", 7, 9, "needs one of"},
        {"[[rule]]\n" + good + "match = { kind = \"ini_key\", section = \"s\", key = \"k\", not_empty = true, expect_not = [\"a\"] }\n",
         7, 9, "needs one of"},
        {"[[rule]]\n" + good + "match = { kind = \"hosts_entry\", names = [\"a\"], address = \"loopback\" }\n", 7, 58,
         "unknown address \"loopback\""},
        {"[[rule]]\n" + good + "match = { kind = \"hosts_entry\", names = [\"a b\"] }\n", 7, 42, "not a host name"},
        {"[[rule]]\n" + good + "match = { kind = \"file_larger\", bytes = \"10\" }\n", 7, 41, "\"bytes\" must be a whole number"},
        {"[[rule]]\n" + good + "match = { kind = \"file_larger\", bytes = -1 }\n", 7, 41, "\"bytes\" must be a whole number"},
        {"[[rule]]\n" + good + "match = { kind = \"dos_command\", commands = [] }\n", 7, 44, "\"commands\" is empty"},
        {"[[rule]]\n" + good + "match = { kind = \"file_missing\", commands = [\"DEVICE\"], key = \"k\" }\n", 7, 9, "not both"},
        {"[[rule]]\n" + good + "match = \"ini_key\"\n", 7, 9, "\"match\" must be a table"},
        {"[[rule]]\n" + good, 1, 1, "a rule has no \"match\""},
        {"[[rule]]\n" + ini + "id = \"a\"\nseverity = \"error\"\n", 4, 12, "unknown severity \"error\""},
        {"[[rule]]\n" + good + ini + "family = \"win9x\"\n", 8, 10, "unknown family \"win9x\""},
        {"[[rule]]\n" + good + ini + "language = \"ja\"\n", 8, 1, "unknown key \"language\" in a rule"},
        {"[[rule]]\n" + ini + "id = \"a\"\nseverity = \"info\"\nfiles = [\"x.ini\"]\ntitle = { ja = \"t\" }\n"
         "advice = { ja = \"a\", en = \"a\" }\n", 6, 9, "\"title\" has no \"en\""},
        {"[[rule]]\n" + good + ini + "[[rule]]\n" + good + ini, 9, 6, "a second rule with the id \"a\""},
        {"[[rule]]\n" + ini + "id = \"a b\"\n", 3, 6, "without blanks"},
        {"[[rule]]\n" + good + "match = { kind = \"ini_key\", section = \"s\", key = \"k\", not_empty = false }\n", 7, 67,
         "can only be true"},
    };
    for (const Row& row : rows) {
        RuleSet rules;
        FileError error;
        EXPECT_FALSE(ReadRuleSet(row.text, "desk.toml", rules, error)) << row.text;
        // A refused file leaves no rule behind, not even good ones that came before the mistake,
        // as in the row with the repeated id.
        EXPECT_EQ(rules.Count(), 0u);
        EXPECT_EQ(error.file, "desk.toml");
        EXPECT_EQ(error.line, row.line) << row.text << "\n" << error.Message();
        if (row.column) {
            EXPECT_EQ(error.column, row.column) << row.text << "\n" << error.Message();
        }
        EXPECT_NE(error.reason.find(row.reason), std::string::npos) << error.Message();
        // rfind with position 0 tests only the beginning, so the message has to start with file,
        // line and column, such as "desk.toml:7:18: ".
        EXPECT_EQ(error.Message().rfind("desk.toml:" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": ", 0), 0u);
    }
    // A file with no rule is a set of none; the shipped set reads.
    EXPECT_EQ(Rules("# nothing yet\n").Count(), 0u);
    // A lower bound, so shipping more rules does not break this test.
    EXPECT_GE(Shipped().Count(), 14u);
    EXPECT_EQ(Shipped().Origin(), "shipped");
}

// The raw string needs its toml delimiter: the first entry contains a parenthesis followed by a
// quote, which would end a plain one. The three entries cover one line given by its text, any line
// of a rule in a record, and a line that is no longer there.
const char* const kAccepted = R"toml(
[[accept]]
rule = "shell-programs-after-explorer"
record = 'C:\windows\SYSTEM.INI'
text = "shell=Explorer.exe kiosk.exe"
by = "Sato (support desk)"
why = "vendor's kiosk shell, set on purpose"

[[accept]]
rule = "win-ini-load"
record = 'C:\WINDOWS\win.ini'
by = "Sato"
why = "every load= on this machine is known"

[[accept]]
rule = "win-ini-run"
record = 'C:\WINDOWS\win.ini'
text = "run=gone.exe"
by = "Sato"
why = "mended since"
)toml";

// Accepted: the entry's line; not accepted: another line; and an entry
// that matches nothing is said.
TEST(AcceptedTest, EntriesAcceptTheirFindingsAndUnusedOnesAreSaid)
{
    std::vector<AcceptedEntry> entries;
    FileError error;
    ASSERT_TRUE(ReadAcceptedFindings(kAccepted, "accept.toml", entries, error)) << error.Message();
    ASSERT_EQ(entries.size(), 3u);
    // The record is split at its last backslash and both parts keep their spelling. It still has
    // to fit the system.ini record below, so the comparison ignores letter case.
    EXPECT_EQ(entries[0].folder, "C:\\windows");
    EXPECT_EQ(entries[0].name, "SYSTEM.INI");
    EXPECT_EQ(entries[0].fileLine, 2u);
    // Without a text the entry takes in each finding of its rule in that record, here both load=
    // lines.
    EXPECT_FALSE(entries[1].hasText);

    CCfgFileList list;
    list.AddTail(TextRecord(kWin, "system.ini", "[boot]\nshell=Explorer.exe kiosk.exe\nshell=Explorer.exe other.exe"));
    list.AddTail(TextRecord(kWin, "win.ini", "[windows]\nload=a.exe\nload=b.exe\nrun=c.exe"));
    std::vector<Finding> findings = CheckPart(Shipped(), list, kNT, nullptr);
    ASSERT_TRUE(HasCountedWarning(findings));
    // The returned pointers refer to entries, so the vector must stay alive and unchanged while
    // they are used. Findings are marked in place and none are removed.
    const std::vector<const AcceptedEntry*> unused = ApplyAccepted(findings, entries);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0]->rule, "win-ini-run");
    std::string accepted;
    for (const Finding& finding : findings) {
        accepted += RuleId(*finding.rule) + ":" + std::to_string(finding.line) + "=" + (finding.accepted ? finding.accepted->by : "-") + " ";
    }
    // Lines count from zero: the second shell= line and run=c.exe have no fitting entry and show
    // "-", since the run entry names another text.
    EXPECT_EQ(accepted, "shell-programs-after-explorer:1=Sato (support desk) shell-programs-after-explorer:2=- "
                        "win-ini-load:1=Sato win-ini-load:2=Sato win-ini-run:3=- ");
    EXPECT_TRUE(HasCountedWarning(findings));
    // Once the other lines are gone, nothing counts.
    CCfgFileList mended;
    mended.AddTail(TextRecord(kWin, "system.ini", "[boot]\nshell=Explorer.exe kiosk.exe"));
    mended.AddTail(TextRecord(kWin, "win.ini", "[windows]\nload=a.exe"));
    std::vector<Finding> after = CheckPart(Shipped(), mended, kNT, nullptr);
    // The win-ini-run entry still fits nothing, so it is reported as unused again; the other two
    // entries are in use.
    EXPECT_EQ(ApplyAccepted(after, entries).size(), 1u);
    EXPECT_FALSE(HasCountedWarning(after));
    // A finding not checked never counts.
    CCfgFileList drivers;
    drivers.AddTail(TextRecord("C:", "CONFIG.SYS", "DEVICE=C:\\gone.sys"));
    // Without a probe the missing driver is only a possibility, so it must not make the capture
    // fail.
    EXPECT_FALSE(HasCountedWarning(CheckPart(Shipped(), drivers, k9x, nullptr)));

    // Bad entries, at their place.
    const struct {
        const char* text;
        uint32_t line, column;
        const char* reason;
    } bad[] = {
        {"[[accept]]\nrule = \"a\"\nrecord = \"system.ini\"\nby = \"x\"\nwhy = \"y\"", 3, 10, "FOLDER\\NAME"},
        {"[[accept]]\nrule = \"a\"\nrecord = 'C:\\a'\nby = \"x\"", 1, 1, "has no \"why\""},
        {"[[accept]]\nrule = \"a\"\nrecord = 'C:\\a'\nby = \"x\"\nwhy = \"y\"\nwhen = 1", 6, 1, "unknown key \"when\""},
        {"[accept]\nrule = \"a\"", 1, 1, "[[accept]]"},
        {"[[accept]]\nrule = ", 2, 8, ""},
        {"[= \"x\"\nwhy = \"y\"\n", 1, 2, "expected bare key"},
        {"[[accept]]\nrule = \"r\"\u3001\n", 2, 11, ""},
    };
    // Unlike with the rule files, each row here gives a column and it is compared.
    for (const auto& row : bad) {
        std::vector<AcceptedEntry> none;
        FileError refused;
        EXPECT_FALSE(ReadAcceptedFindings(row.text, "accept.toml", none, refused)) << row.text;
        EXPECT_EQ(refused.line, row.line) << refused.Message();
        EXPECT_EQ(refused.column, row.column) << refused.Message();
        EXPECT_NE(refused.reason.find(row.reason), std::string::npos) << refused.Message();
    }
}

// What two captures' findings differ by: by rule, record and line text,
// wherever the line moved, each line counted.
TEST(CompareFindingsTest, NewAndResolvedFindings)
{
    CCfgFileList before, after;
    before.AddTail(TextRecord(kWin, "system.ini", "[boot]\nshell=hijack.exe\nshell=hijack.exe"));
    before.AddTail(TextRecord(kWin, "win.ini", "[windows]\nload=a.exe"));
    after.AddTail(TextRecord(kWin, "SYSTEM.INI", "; mended\n[boot]\nshell=hijack.exe"));
    after.AddTail(TextRecord(kWin, "win.ini", "[windows]\nload=\nrun=b.exe"));
    const std::vector<Finding> oldFindings = Check(Shipped(), before, kNT, nullptr);
    const std::vector<Finding> newFindings = Check(Shipped(), after, kNT, nullptr);
    // The changes are pointers to findings, so both lists are kept in variables for as long as the
    // changes are read.
    const FindingChanges changes = CompareFindings(oldFindings, newFindings);
    const auto text = [](const std::vector<const Finding*>& findings) {
        std::string out;
        for (const Finding* finding : findings) out += RuleId(*finding->rule) + ":" + std::to_string(finding->line) + " ";
        return out;
    };
    EXPECT_EQ(text(changes.added), "win-ini-run:2 ");
    EXPECT_EQ(text(changes.resolved), "shell-not-explorer:2 win-ini-load:1 ");
    EXPECT_TRUE(CompareFindings(newFindings, newFindings).added.empty());
}

TEST(NamesTest, SeveritiesAndLanguages)
{
    // Starts on another value than the one expected, so the check below shows that the parser
    // wrote its result.
    Severity severity = Severity::kInfo;
    EXPECT_TRUE(ParseSeverity("warning", severity));
    EXPECT_EQ(severity, Severity::kWarning);
    // Names are matched in their exact letter case.
    EXPECT_FALSE(ParseSeverity("Warning", severity));
    EXPECT_STREQ(SeverityName(Severity::kNotice), "notice");
    // The enumerators are compared by their order, so a new severity has to be put at its rank and
    // not simply at the end.
    EXPECT_LT(Severity::kInfo, Severity::kNotice);
    EXPECT_LT(Severity::kNotice, Severity::kWarning);
    Language language = Language::kEnglish;
    EXPECT_TRUE(ParseLanguage("ja", language));
    EXPECT_EQ(language, Language::kJapanese);
    EXPECT_FALSE(ParseLanguage("de", language));
    // The tests run under a Japanese prefix.
    EXPECT_EQ(UserInterfaceLanguage(), GetACP() == 932 ? Language::kJapanese : Language::kEnglish);
}

TEST(FamilyTest, MsdosSysTellsThe9xFamily)
{
    CCfgFileList nt, win9x;
    nt.AddTail(TextRecord(kWin, "system.ini", ""));
    win9x.AddTail(TextRecord(kWin, "system.ini", ""));
    // An error record is enough: what tells the family is that the capture has an entry for
    // MSDOS.SYS, not that the file could be read.
    win9x.AddTail(ErrorRecord("C:", "MSDOS.SYS"));
    EXPECT_EQ(FamilyOfCapture(ViewsOfList(nt)), WindowsFamily::kNT);
    EXPECT_EQ(FamilyOfCapture(ViewsOfList(win9x)), WindowsFamily::kWin9x);
}

}  // namespace
