// The candidate list from the standard files and real registrations in the
// prefix's registry, in this process and as other Windows see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_candidates.h"
#include "cfgfile/cfg_file_capture.h"
#include "tests/support/addon_registry.h"
#include "util/clean_path.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> Candidates()
{
    std::vector<std::string> list;
    for (const CString& entry : BuildCandidateList()) list.emplace_back(entry);
    return list;
}

std::string WindowsDir()
{
    char buffer[MAX_PATH];
    GetWindowsDirectoryA(buffer, sizeof buffer);
    return buffer;
}

class CandidatesTest : public AddOnRegistry {};

TEST_F(CandidatesTest, StandardFilesOfTheNTFamily)
{
    const std::string windows = WindowsDir();
    const std::vector<std::string> expected = {windows + "\\system.ini", windows + "\\win.ini",
                                               windows + "\\system32\\drivers\\etc\\lmhosts",
                                               windows + "\\system32\\drivers\\etc\\hosts"};
    EXPECT_EQ(Candidates(), expected);
}

TEST_F(CandidatesTest, StandardFilesOfThe9xFamily)
{
    std::vector<std::string> list;
    for (const CString& entry : StandardCandidates(true, "C:\\WINDOWS")) list.emplace_back(entry);
    const std::vector<std::string> expected = {"c:\\config.sys", "c:\\autoexec.bat", "C:\\WINDOWS\\system.ini",
                                               "C:\\WINDOWS\\win.ini", "c:\\msdos.sys", "C:\\WINDOWS\\lmhosts",
                                               "C:\\WINDOWS\\hosts"};
    EXPECT_EQ(list, expected);
}

TEST_F(CandidatesTest, RegistrationsWithWildcardsFlagsAndMacros)
{
    test::ScratchDir dir;
    for (const char* name : {"b.dat", "a.dat", "c.dat", "note.txt"}) test::WriteFileBytes(dir.File(name), name);
    CreateDirectoryA(dir.File("d.dat").c_str(), nullptr);  // a folder among the matches
    SetEnvironmentVariableA("VESKARO_CANDIDATES", dir.Path().substr(0, dir.Path().size() - 1).c_str());

    // Values are listed sorted by name under Wine.
    Register("$(ENV_VESKARO_CANDIDATES)\\\\*.dat", "BIN ALL");  // doubled backslash cleaned
    Register(dir.File("note.txt"), "UNICODE BIN NT");           // binary wins
    Register(dir.File("nothing*.xyz"), "ALL");                 // matches nothing
    Register(dir.File("nine.txt"), "9X");                      // not on NT
    Register(dir.File("lower.txt"), "all");                    // never
    Register(std::string(5000, 'L'), "ALL");                   // too long for its buffer: skipped
    Register(dir.File("z.flag"), "ALL", REG_BINARY, false);      // flags without a NUL
    test::WriteFileBytes(dir.File("z.flag"), "z");
    test::WriteFileBytes(dir.File("nine.txt"), "9");
    test::WriteFileBytes(dir.File("lower.txt"), "l");

    std::vector<std::string> list = Candidates();
    ASSERT_GE(list.size(), 4u);
    list.erase(list.begin(), list.begin() + 4);
    const std::vector<std::string> expected = {
        "<BIN>" + dir.File("a.dat"), "<BIN>" + dir.File("b.dat"), "<BIN>" + dir.File("c.dat"),
        "<BIN>" + dir.File("note.txt"), dir.File("z.flag"),
    };
    EXPECT_EQ(list, expected);
    SetEnvironmentVariableA("VESKARO_CANDIDATES", nullptr);
}

TEST_F(CandidatesTest, ExistIsJudgedForEachMatch)
{
    test::ScratchDir dir;
    for (const char* name : {"1.ini", "2.ini", "3.ini"}) test::WriteFileBytes(dir.File(name), name);
    Register(dir.File("*.ini"), "EXIST ALL");
    test::HeldFile held(dir.File("2.ini"), "rw", "0");
    ASSERT_TRUE(held.IsHeld());
    std::vector<std::string> list = Candidates();
    list.erase(list.begin(), list.begin() + 4);
    EXPECT_EQ(list, (std::vector<std::string>{dir.File("1.ini"), dir.File("3.ini")}));
}

TEST(RegistrationPathTest, OnlyPathsWithADriveOrUncRootAreTaken)
{
    const struct {
        const char* path;
        bool absolute;
    } rows[] = {
        {"C:\\windows\\*.ini", true},
        {"z:\\tmp\\x.ini", true},             // either letter case
        {"C:/app/app.ini", true},             // slashes are separators too
        {"\\\\server\\share\\*.ini", true},
        {"\\\\server\\share", true},
        {"\\\\?\\C:\\app\\x.ini", true},      // the long-path prefix
        {"\\\\?\\UNC\\server\\share\\x", true},
        {"*", false},                          // "$(UNKNOWN)\*" expanded
        {"*.ini", false},
        {"app\\x.ini", false},
        {"", false},
        {"\\windows\\*.ini", false},           // the current drive's root
        {"C:x.ini", false},                    // the drive's current folder
        {"C:", false},
        {"1:\\x", false},
        {"\\\\server", false},                 // no share
        {"\\\\server\\", false},
        {"\\\\\\share\\x", false},             // no server
        {"\\\\.\\C:\\x", false},               // the device namespace
        {"\\\\?\\x.ini", false},
        {"\\\\?\\UNC\\server", false},
    };
    for (const auto& row : rows) EXPECT_EQ(IsAbsoluteRegistrationPath(row.path), row.absolute) << row.path;
}

TEST(RegistrationPathTest, PathsAreCleanedToOneForm)
{
    const struct {
        const char* expanded;
        const char* cleaned;
    } rows[] = {
        {"C:\\windows\\\\win.ini", "C:\\windows\\win.ini"},        // "$(WINDIR)\\win.ini"
        {"C:\\app\\\\\\\\x.ini", "C:\\app\\x.ini"},                  // a run of four, not halved
        {"C:/app//x.ini", "C:\\app\\x.ini"},                       // slashes are separators too
        {"C:\\windows\\..\\windows\\win.ini", "C:\\windows\\win.ini"},  // "$(WINDIR)\..\windows\win.ini"
        {"C:\\app\\.\\sub\\.\\x.ini", "C:\\app\\sub\\x.ini"},
        {"C:\\app\\sub\\..\\..\\x.ini", "C:\\x.ini"},
        {"C:\\..\\..\\x.ini", "C:\\x.ini"},                        // above the root is the root
        {"C:\\app\\*\\..\\*.ini", "C:\\app\\*.ini"},
        {"C:\\a..b\\...\\x.", "C:\\a..b\\...\\x."},                  // only whole segments are dots
        {"C:\\app\\", "C:\\app\\"},                                // a trailing backslash stays
        {"C:\\app\\sub\\..\\", "C:\\app\\"},
        {"C:\\app\\..", "C:\\"},
        {"\\\\server\\\\share\\x.ini", "\\\\server\\share\\x.ini"},  // the UNC pair stays
        {"//server/share/a/../x.ini", "\\\\server\\share\\x.ini"},
        {"\\\\server\\share\\..\\..\\x.ini", "\\\\server\\share\\x.ini"},  // nor above the share
        {"\\\\?\\C:\\app\\..\\x.ini", "\\\\?\\C:\\x.ini"},
        {"\\\\?\\UNC\\server\\share\\..\\x", "\\\\?\\UNC\\server\\share\\x"},
        {"\\\\.\\\\\\|\\\\*", "\\\\.\\|\\*"},                      // a run after the prefix too
        // The drive after a prefix is its first segment wherever it stands,
        // so that a second clean-up reads it as the first (a fuzz finding).
        {"\\\\?\\\\\\.\\d:..\\x", "\\\\?\\d:..\\x"},
        {"\\\\?\\.\\C:\\a\\..\\..\\x", "\\\\?\\C:\\x"},
        {".\\\\d:./", ".\\d:.\\"},                                // nor is a relative path's first segment
        {"a\\..\\d:x", ".\\d:x"},
        {"\\\\x.ini", "\\\\x.ini"},                                 // then refused: no share
        {"\\\\\\share\\x", "\\\\\\share\\x"},                        // no server: no place to clean
        {"app\\..\\..\\x.ini", "..\\x.ini"},                       // relative: what cannot go stays
        {"C:x\\..\\y", "C:y"},
        {"\\a\\..\\b", "\\b"},
        {"", ""},
        {"*", "*"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CleanPath(std::string(row.expanded)), row.cleaned) << row.expanded;
        EXPECT_EQ(CleanPath(std::string(row.cleaned)), row.cleaned) << row.cleaned << " is its own clean form";
    }
}

TEST(RegistrationPathTest, ACleanPathIsWalkedByCharacter)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    // 表 is 95 5C in Shift-JIS: its trail byte is no separator.
    const std::string table = test::Ansi("表");
    ASSERT_EQ(table, "\x95\x5C");
    const struct {
        std::string expanded, cleaned;
    } rows[] = {
        {"C:\\" + table + "\\..\\x.ini", "C:\\x.ini"},
        {"C:\\" + table + "\\\\x.ini", "C:\\" + table + "\\x.ini"},
        {"C:\\dir\\" + table, "C:\\dir\\" + table},
        {"C:\\" + table + "\\.\\" + table + "\\", "C:\\" + table + "\\" + table + "\\"},
        {"C:\\a\\\x95", "C:\\a\\\x95"},  // a lead byte standing last
    };
    for (const auto& row : rows) EXPECT_EQ(CleanPath(row.expanded), row.cleaned) << row.expanded;
}

TEST(RegistrationPathTest, OnlyAbsolutePathsThatFitAreSearched)
{
    const std::string folder = "C:\\" + std::string(200, 'd') + "\\";
    const struct {
        std::string cleaned;
        RegistrationPath verdict;
    } rows[] = {
        {"C:\\app\\x.ini", RegistrationPath::kUsable},
        {folder + std::string(259 - folder.size(), 'n'), RegistrationPath::kUsable},  // 259 bytes
        {folder + std::string(260 - folder.size(), 'n'), RegistrationPath::kTooLong},
        {"C:\\" + std::string(1020, 'x'), RegistrationPath::kTooLong},
        {"*", RegistrationPath::kNotAbsolute},
        {std::string(300, 'x'), RegistrationPath::kNotAbsolute},
    };
    for (const auto& row : rows)
        EXPECT_EQ(JudgeRegistrationPath(row.cleaned.c_str()), row.verdict) << row.cleaned.size() << " bytes";
}

TEST_F(CandidatesTest, AFileRegisteredTwoWaysIsOnePath)
{
    test::ScratchDir dir;  // its path ends with a backslash
    test::WriteFileBytes(dir.File("x.ini"), "x");
    CreateDirectoryA(dir.File("sub").c_str(), nullptr);
    std::string roundabout = dir.Path();
    for (int i = 0; i < 130; ++i) roundabout += "sub\\.\\..\\";
    ASSERT_GT(roundabout.size(), 1109u);
    Register(roundabout + "x.ini", "ALL");
    Register(dir.Path() + "\\\\\\x.ini", "ALL");
    Register(dir.Path() + "sub/../x.ini", "ALL");
    // Too long once clean: skipped, never cut into a shorter path.
    std::string tooLong = dir.Path() + std::string(300, 'y') + "\\";
    for (int i = 0; i < 100; ++i) tooLong += "sub\\..\\";
    Register(tooLong + "x.ini", "ALL");
    Register(dir.Path() + std::string(270 - dir.Path().size(), 'n') + ".ini", "ALL");
    std::vector<std::string> list = Candidates();
    list.erase(list.begin(), list.begin() + 4);
    EXPECT_EQ(list, std::vector<std::string>(3, dir.File("x.ini")));
}

TEST(RegistrationPathTest, NamesAnsweredFromAFolderListing)
{
    const struct {
        const char* name;
        bool listable;
    } rows[] = {
        {"app.ini", true},
        {"LONGER~1.INI", true},
        {"no-extension", true},
        {"*.ini", false},     // the platform's matching
        {"a?.ini", false},
        {"a<.ini", false},     // the platform's other wildcards
        {"app.ini.", false},   // trailing dots and blanks are dropped by the platform
        {"app.ini ", false},
        {"caf\xE9.ini", false},  // beyond ASCII, letter case is the platform's
        {"COM1", false},       // a device, in every folder
        {"nul.ini", false},
        {"", false},
    };
    for (const auto& row : rows) EXPECT_EQ(IsListableName(row.name), row.listable) << row.name;
}

TEST_F(CandidatesTest, ManyRegistrationsIntoOneFolderFindTheirFiles)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("Alpha.ini"), "a");
    test::WriteFileBytes(dir.File("long-name-file.ini"), "l");
    CreateDirectoryA(dir.File("sub").c_str(), nullptr);
    char shortPath[MAX_PATH];
    ASSERT_GT(GetShortPathNameA(dir.File("long-name-file.ini").c_str(), shortPath, sizeof shortPath), 0u);
    const std::string shortName = std::string(shortPath).substr(std::string(shortPath).rfind('\\') + 1);
    ASSERT_NE(shortName, "long-name-file.ini");

    // Names of files there in other letter case and by their short names,
    // a folder, and missing names: the folder is listed once and the
    // answers are the platform's.
    for (const std::string& name : {std::string("alpha.ini"), std::string("LONG-NAME-FILE.INI"), shortName,
                                    std::string("sub"), std::string("missing1.ini"), std::string("missing2.ini"),
                                    std::string("Missing3.ini")})
        Register(dir.File(name), "ALL");
    std::vector<std::string> list = Candidates();
    list.erase(list.begin(), list.begin() + 4);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{dir.File("Alpha.ini"), dir.File("long-name-file.ini"),
                                              dir.File("long-name-file.ini")}));

    // A folder that does not exist, met by many registrations.
    for (int i = 0; i < 3; ++i) Register(dir.File("none\\x" + std::to_string(i) + ".ini"), "ALL");
    list = Candidates();
    EXPECT_EQ(list.size(), 4u + 3u);
}

TEST_F(CandidatesTest, APathLeftRelativeByAnEmptyMacroFindsNoFile)
{
    // The host's current folder holds files that the registrations would
    // take if their paths were resolved against it.
    test::ScratchDir current;
    test::WriteFileBytes(current.File("here.ini"), "h");
    test::WriteFileBytes(current.File("other.txt"), "o");
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);
    ASSERT_TRUE(SetCurrentDirectoryA(current.Path().c_str()));
    SetEnvironmentVariableA("VESKARO_EMPTY", "");

    Register("$(UNKNOWN)\\*", "ALL");
    Register("$(ENV_VESKARO_EMPTY)\\*.ini", "ALL");
    Register("here.ini", "ALL");
    Register("\\\\here.ini", "ALL");  // cleaned to a UNC root without a share
    std::vector<std::string> list = Candidates();
    SetCurrentDirectoryA(before);
    SetEnvironmentVariableA("VESKARO_EMPTY", nullptr);

    list.erase(list.begin(), list.begin() + 4);
    EXPECT_EQ(list, std::vector<std::string>{});
}

TEST(MatchNameTest, TheShortNameWhereTheLongOneDoesNotReachTheMatch)
{
    const struct {
        const char* longName;
        const char* shortName;
        const char* shortFormOfLong;
        const char* expected;
    } rows[] = {
        {"system.ini", "", "system.ini", "system.ini"},                  // an 8.3 name is its own short name
        {"longer-name.ini", "LONGER~1.INI", "LONGER~1.INI", "longer-name.ini"},
        {"longer-name.ini", "LONGER~1.INI", "longer~1.ini", "longer-name.ini"},  // letter case aside
        {"cafe.txt", "CAF_~CRT.TXT", "", "CAF_~CRT.TXT"},                // "café" mapped to a name of nothing
        {"cafe.txt", "CAF_~CRT.TXT", "cafe.txt", "CAF_~CRT.TXT"},        // ... or of another file
        {"??.txt", "__~~~Y1E.TXT", "", "__~~~Y1E.TXT"},                  // characters lost
        {"??.txt", "", "", "??.txt"},                                    // no short name: nothing better
    };
    for (const auto& row : rows)
        EXPECT_STREQ(MatchFileName(row.longName, row.shortName, row.shortFormOfLong), row.expected) << row.longName;
}

std::wstring Wide(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0], static_cast<int>(wide.size()))));
    return wide;
}

// A file made through the wide API, under a name the code page may lack.
class WideNamedFile {
public:
    WideNamedFile(const std::wstring& path, const std::string& bytes) : path_(path)
    {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    ~WideNamedFile() { DeleteFileW(path_.c_str()); }

private:
    std::wstring path_;
};

TEST_F(CandidatesTest, NamesOutsideTheCodePageAreOpenedByTheirShortNames)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    test::ScratchDir dir;
    const std::wstring folder = Wide(dir.Path());
    // "café" has no form in code page 932 (it comes out as "cafe"), nor has
    // the emoji; a real "cafe.txt" beside it must not be taken for it.
    const WideNamedFile cafe(folder + L"caf\x00E9.txt", "caf\xC3\xA9\r\n");
    const WideNamedFile smile(folder + L"\xD83D\xDE00.txt", "smile\r\n");
    test::WriteFileBytes(dir.File("cafe.txt"), "plain cafe\r\n");
    test::WriteFileBytes(dir.File("longer-name.txt"), "long\r\n");
    Register(dir.File("*.txt"), "ALL");

    std::vector<std::string> list = Candidates();
    ASSERT_EQ(list.size(), 8u);
    list.erase(list.begin(), list.begin() + 4);
    std::vector<std::string> lines;
    for (const std::string& entry : list) {
        std::unique_ptr<CCfgFileData> record(CaptureCandidate(entry.c_str()));
        ASSERT_EQ(record->m_nKind, kCfgFileText) << entry;
        ASSERT_EQ(record->m_saLines.GetSize(), 1) << entry;
        // Named by the name it was opened by.
        EXPECT_EQ(dir.File(record->m_strName.c_str()), entry);
        lines.emplace_back(record->m_saLines[0].c_str());
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"caf\xC3\xA9", "long", "plain cafe", "smile"}));
    // The plain names keep their long form; the other two are short names.
    EXPECT_NE(std::find(list.begin(), list.end(), dir.File("cafe.txt")), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), dir.File("longer-name.txt")), list.end());
    for (const std::string& entry : list) EXPECT_EQ(entry.find('?'), std::string::npos) << entry;
}

// A copy of the host under its own name sees the Windows it is given.
std::string CaptureJsonAs(const char* setting)
{
    // The copy needs its VESKARO.DLL beside it.
    test::ScratchDir dir;
    const std::string name = std::string("vsk_cand_") + setting + ".exe";
    const std::string program = test::CopyProgram(test::BinDir() + "MERIDAN.EXE", dir, name);
    test::CopyProgram(test::BinDir() + "VESKARO.DLL", dir, "VESKARO.DLL");
    test::WineVersionSetting version(name, setting);
    const test::ProcessResult run = test::RunProcess(program, {"capture", "--json"});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    return run.out;
}

std::vector<std::string> Names(const std::string& json)
{
    std::vector<std::string> names;
    for (size_t at = json.find("\"name\":\""); at != std::string::npos; at = json.find("\"name\":\"", at + 1)) {
        const size_t start = at + 8;
        names.push_back(json.substr(start, json.find('"', start) - start));
    }
    return names;
}

TEST_F(CandidatesTest, OtherWindowsTakeTheirOwn)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("win9x.ini"), "9");
    test::WriteFileBytes(dir.File("nt51.ini"), "x");
    test::WriteFileBytes(dir.File("server.ini"), "s");
    Register(dir.File("win9x.ini"), "9X");
    Register(dir.File("nt51.ini"), "NT51C");
    Register(dir.File("server.ini"), "WS2003");

    const std::vector<std::string> win98 = Names(CaptureJsonAs("win98"));
    const std::vector<std::string> expected98 = {"config.sys", "autoexec.bat", "system.ini", "win.ini",
                                                 "msdos.sys", "lmhosts", "hosts", "win9x.ini"};
    EXPECT_EQ(win98, expected98);

    const std::vector<std::string> xp = Names(CaptureJsonAs("winxp"));
    EXPECT_EQ(xp, (std::vector<std::string>{"system.ini", "win.ini", "lmhosts", "hosts", "nt51.ini"}));

    // "NT51C" holds on 2003 through "NT5"; "WS2003" only there.
    const std::vector<std::string> server = Names(CaptureJsonAs("win2003"));
    EXPECT_EQ(server, (std::vector<std::string>{"system.ini", "win.ini", "lmhosts", "hosts", "nt51.ini", "server.ini"}));
}

}  // namespace
