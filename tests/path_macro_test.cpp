// Path macros: the rules over a made-up machine, and the real registry,
// environment and INI files under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "classlib/unique_resource.h"
#include "pathmacro/path_macro.h"
#include "tests/support/test_support.h"
#include "util/registry_tree.h"

namespace {

// A machine whose folders, registry, environment and INI files are a map.
class FakeMachine : public MacroEnvironment {
public:
    CString WindowsDir() const override { return "C:\\WIN"; }
    CString SystemDir() const override { return "C:\\WIN\\SYSTEM32"; }
    CString TempPath() const override { return temp; }
    // Keys and values are looked up separately so that a missing key and a missing value give
    // different results. A value whose key is not in the set reads as KeyMissing. Unlike the real
    // registry, the lookup is case-sensitive, and the text is left untouched unless the result is
    // Ok.
    RegistryReadResult ReadRegistry(HKEY root, const char* subkey, const char* value, CString& text) const override
    {
        const std::string key = RootName(root) + "\\" + subkey;
        if (!keys.count(key)) return RegistryReadResult::KeyMissing;
        const auto found = values.find(key + "|" + value);
        if (found == values.end()) return RegistryReadResult::ValueMissing;
        text = found->second.c_str();
        return RegistryReadResult::Ok;
    }
    // Takes a name between percent signs, as the platform call does: "%NOSUCH%" is stripped to
    // "NOSUCH" for the lookup, and an unknown name gives the text back with its percent signs. An
    // empty text would make substr throw.
    bool ExpandEnvironment(const char* text, CString& expanded) const override
    {
        std::string name(text);
        const auto found = environment.find(name.substr(1, name.size() - 2));
        const std::string result = found == environment.end() ? name : found->second;
        // A value of 260 characters passes and one of 261 fails, which is what the BIG entry below
        // relies on.
        if (result.size() > 260) return false;
        expanded = result.c_str();
        return true;
    }
    CString ReadIniEntry(const char* file, const char* section, const char* key, const char* fallback) const override
    {
        const auto found = ini.find(std::string(file) + "|" + section + "|" + key);
        return found == ini.end() ? CString(fallback) : CString(found->second.c_str());
    }

    // Any root other than the three named here is taken as HKLM, so a test key must be written
    // with one of these four prefixes.
    static std::string RootName(HKEY root)
    {
        if (root == HKEY_CURRENT_USER) return "HKCU";
        if (root == HKEY_CLASSES_ROOT) return "HKCR";
        if (root == HKEY_USERS) return "HKU";
        return "HKLM";
    }

    // Ends in a backslash, as the platform's temporary path does, so the expander has one to
    // remove.
    CString temp = "C:\\TEMP\\";
    std::set<std::string> keys;
    std::map<std::string, std::string> values, environment, ini;
};

// The returned std::string copies the text before the temporary CString is destroyed, and it lets
// EXPECT_EQ compare contents.
std::string Expand(const FakeMachine& machine, const char* text)
{
    return ExpandPathMacro(CString(text), machine).c_str();
}

TEST(PathMacroRulesTest, FixedMacros)
{
    FakeMachine m;
    // This is the one key that exists at first. $(PROGRAMFILES) finds it but no value and becomes
    // empty, while $(COMMONDOCS) looks for another key and becomes %NOTFOUND%. In both cases the
    // backslash after the macro is dropped.
    m.keys = {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"};
    const struct {
        const char* text;
        const char* expanded;
    } rows[] = {
        {"$(WINDIR)\\win.ini", "C:\\WIN\\win.ini"},
        {"$(WINSYS)\\x.dll", "C:\\WIN\\SYSTEM32\\x.dll"},
        {"$(WINTMP)\\a.log", "C:\\TEMP\\a.log"},        // without the platform's last backslash
        {"$(UNKNOWN)\\a.ini", "a.ini"},                 // empty at the start takes the backslash
        {"x$(UNKNOWN)\\a.ini", "x\\a.ini"},
        {"$(QUELL)\\Data\\a.ini", "Data\\a.ini"},       // no install path
        {"$(QLVEXECDRV)\\k\\a.dat", "C:\\k\\a.dat"},
        {"$(PROGRAMFILES)\\Q\\a.ini", "Q\\a.ini"},      // key present, value missing
        {"$(COMMONDOCS)\\Q\\a.ini", "%NOTFOUND%Q\\a.ini"},  // key missing
        {"$(windir)\\a", "$(windir)\\a"},               // tokens are upper case
        {"$(WINDIR)\\$(WINDIR)", "C:\\WIN\\C:\\WIN"},   // one per pass
        {"no macro", "no macro"},
        {"$(", "$("},
    };
    for (const auto& row : rows) EXPECT_EQ(Expand(m, row.text), row.expanded) << row.text;

    // Set after the rows have run, because they need the install path to be missing.
    m.values["HKLM\\SOFTWARE\\Marbrook\\Quellon|InstallPath"] = "D:\\Q";
    m.keys.insert("HKLM\\SOFTWARE\\Marbrook\\Quellon");
    EXPECT_EQ(Expand(m, "$(QLVEXECDRV)\\k\\a.dat"), "D:\\Q\\k\\a.dat");  // the whole value
    EXPECT_EQ(Expand(m, "$(QUELL)\\Data\\a.ini"), "D:\\Q\\Data\\a.ini");
    // A value without a drive falls back to "C:", the same answer as for a missing value.
    m.values["HKLM\\SOFTWARE\\Marbrook\\Quellon|InstallPath"] = "relative";
    EXPECT_EQ(Expand(m, "$(QLVEXECDRV)\\k"), "C:\\k");

    m.temp = "";  // no temporary folder: nothing
    EXPECT_EQ(Expand(m, "$(WINTMP)\\a.log"), "a.log");
}

TEST(PathMacroRulesTest, RegistryMacros)
{
    FakeMachine m;
    // The Q key stands under both roots with different Path values, so the text shows which root
    // was read: C:\CU or C:\LM. The lower-case hkcu in the rows is not recognised and is read from
    // HKLM.
    m.keys = {"HKCU\\Software\\Q_A", "HKLM\\SOFTWARE\\Q", "HKCU\\Software\\Q"};
    m.values = {
        {"HKCU\\Software\\Q_A|Install_Dir", "C:\\A"},
        {"HKLM\\SOFTWARE\\Q|Path", "C:\\LM"},
        {"HKCU\\Software\\Q|Path", "C:\\CU"},
        {"HKLM\\SOFTWARE\\Q|Cmd", "\"C:\\P F\\q.exe\" /s"},
        {"HKLM\\SOFTWARE\\Q|Under_Score", "U"},
    };
    // REG_ splits at the first "_" after the root, so Q_Under_Score is key Q and value
    // Under_Score. A key such as Q_A therefore needs REG2_ with its semicolons, or REGEX_, whose
    // first field names the separator, with <US> for "_". The optional last REGEX_ field is a
    // character to take out of the value; <EMPTY> takes out nothing.
    const struct {
        const char* text;
        const char* expanded;
    } rows[] = {
        {"$(REG_HKCU_Software\\Missing_Path)\\a.ini", "%NOTFOUND%a.ini"},
        {"$(REG_HKCU_Software\\Q_Path)\\a.ini", "C:\\CU\\a.ini"},
        {"$(REG_hkcu_SOFTWARE\\Q_Path)", "C:\\LM"},  // root names are case-sensitive
        {"$(REG_HKLM_SOFTWARE\\Q_Under_Score)", "U"},  // the value name may hold "_"
        {"$(REG2_HKCU;Software\\Q_A;Install_Dir)", "C:\\A"},
        {"$(REGEX_<US>_HKLM_SOFTWARE\\Q_Path)", "C:\\LM"},
        {"$(REGEX_#_HKLM#SOFTWARE\\Q#Cmd#\")", "C:\\P F\\q.exe /s"},  // both quotes taken out
        {"$(REGEX_#_HKLM#SOFTWARE\\Q#Path#<EMPTY>)", "C:\\LM"},
        {"$(REG_HKLM_SOFTWARE\\Q_Nope)x", "%NOTFOUND%x"},
        {"a$(REG_HKLM_SOFTWARE\\Q_Path", "a%NOTFOUND%"},  // unclosed: to the end of the text
    };
    for (const auto& row : rows) EXPECT_EQ(Expand(m, row.text), row.expanded) << row.text;

    // A replacement is cut to 260 characters.
    m.values["HKLM\\SOFTWARE\\Q|Long"] = std::string(300, 'L');
    // The cut applies to the replacement alone: the "\x" after the macro survives behind the 260
    // characters.
    EXPECT_EQ(Expand(m, "$(REG_HKLM_SOFTWARE\\Q_Long)\\x"), std::string(260, 'L') + "\\x");
}

TEST(PathMacroRulesTest, EnvironmentAndIniMacros)
{
    FakeMachine m;
    m.environment = {{"ProgramFiles(x86)", "C:\\PF86"}, {"SELF", "$(ENV_SELF)"}, {"GROW", "$(ENV_GROW)x"},
                     {"BIG", std::string(261, 'b')}};
    // The first entry is filed under the full path, so it can be reached only after $(WINDIR)
    // inside the INI macro has been expanded by an earlier pass.
    m.ini = {{"C:\\WIN\\q.ini|Main|Dir", "D:\\Data"}, {"q.ini|Main|Quoted", "\"D:\\Q\""}};
    const struct {
        const char* text;
        const char* expanded;
    } rows[] = {
        {"$(ENV_NOSUCH)\\a", "%NOSUCH%\\a"},
        {"$(ENV_ProgramFiles(x86))\\a", "C:\\PF86\\a"},  // balanced parentheses in the name
        {"$(ENV_SELF)\\a", "$(ENV_SELF)\\a"},            // names itself: stops unchanged
        {"$(ENV_BIG)", "%NOTFOUND%"},                     // does not fit 260 characters
        {"$(INIEX_#_$(WINDIR)\\q.ini#Main#Dir)\\a", "D:\\Data\\a"},  // WINDIR first, INI second
        {"$(INIEX_#_q.ini#Main#Quoted#\")", "D:\\Q"},
        {"$(INIEX_#_q.ini#Main#Missing)", "%NOTFOUND%"},
        {"$(INIEX_<US>_q.ini_Main_Quoted", "%NOTFOUND%"},  // unclosed
    };
    for (const auto& row : rows) EXPECT_EQ(Expand(m, row.text), row.expanded) << row.text;

    // A value that brings its own macro back grows; the passes are bounded.
    const std::string grown = Expand(m, "$(ENV_GROW)");
    // Each pass swaps the macro for itself plus one "x", so the number of "x" equals the number of
    // passes. $(ENV_SELF) does not get that far: its first pass changes nothing, and that ends the
    // loop.
    EXPECT_EQ(grown, "$(ENV_GROW)" + std::string(kMaxMacroPasses, 'x'));
}

TEST(PathMacroRulesTest, FirstPassTakesTheFirstKindNotTheLeftmostMacro)
{
    FakeMachine m;
    // One call is one pass and replaces one macro. The leftmost $(UNKNOWN) stays because the known
    // kinds are searched for first, over the whole text.
    EXPECT_STREQ(ExpandFirstPathMacro(CString("$(UNKNOWN)x$(WINDIR)"), m), "$(UNKNOWN)xC:\\WIN");
}

TEST(PathMacroRulesTest, TrailBytesNeverStartATokenOrASeparator)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    FakeMachine m;
    m.keys = {test::Ansi("HKLM\\SOFTWARE\\ソ").c_str()};
    m.values = {{test::Ansi("HKLM\\SOFTWARE\\ソ|Path"), "C:\\S"}};
    // "ソ" ends in 0x5C; a separator search must not stop inside it.
    EXPECT_EQ(Expand(m, test::Ansi("$(REG_HKLM_SOFTWARE\\ソ_Path)\\a").c_str()), "C:\\S\\a");
    // The last byte of "表" is also 0x5C and stands right before the token, so the search has to
    // step by characters and still find the "$(" after it.
    EXPECT_EQ(Expand(m, test::Ansi("表$(WINDIR)").c_str()), test::Ansi("表C:\\WIN"));
}

// ---- the real machine ----

class RealMachine : public ::testing::Test {
protected:
    static constexpr const char* kTestKey = "Software\\VeskaroTest\\PathMacro";
    // Deleting before the test as well clears what an aborted run may have left. The result is
    // ignored because the key is usually absent.
    void SetUp() override { DeleteRegistryTree(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { DeleteRegistryTree(HKEY_CURRENT_USER, kTestKey); }
    // Writes exactly the bytes given and adds no NUL, so the caller decides whether the stored
    // data is terminated. A failed ASSERT leaves only this helper, not the test that called it.
    void SetValue(const char* name, const std::string& data, DWORD type = REG_SZ)
    {
        UniqueRegKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key.Get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    }
};

TEST_F(RealMachine, FoldersRegistryEnvironmentAndIni)
{
    char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    GetSystemDirectoryA(system, sizeof system);
    GetTempPathA(sizeof temp, temp);
    EXPECT_STREQ(ExpandPathMacro("$(WINDIR)\\win.ini"), (std::string(windows) + "\\win.ini").c_str());
    EXPECT_STREQ(ExpandPathMacro("$(WINSYS)"), system);
    // The platform's path ends in a backslash, which the macro removes; the expected text drops it
    // too, so that one backslash remains before the file name.
    EXPECT_EQ(std::string(ExpandPathMacro("$(WINTMP)\\a.log")) + "", std::string(temp, std::strlen(temp) - 1) + "\\a.log");

    // Nine bytes are seven characters and two NULs, the written one and the literal's own. The
    // text must end at the first.
    SetValue("Path", std::string("C:\\Real\0", 9));
    SetValue("NoNul", "C:\\Bin", REG_BINARY);  // data without a NUL
    SetValue("Big", std::string(1500, 'x'));    // larger than the 1024-byte buffer
    EXPECT_STREQ(ExpandPathMacro("$(REG_HKCU_Software\\VeskaroTest\\PathMacro_Path)\\a"), "C:\\Real\\a");
    EXPECT_STREQ(ExpandPathMacro("$(REG2_HKCU;Software\\VeskaroTest\\PathMacro;NoNul)"), "C:\\Bin");
    // Data that does not fit the read buffer counts as not found. It is not shortened, unlike a
    // value that was read and is over 260 characters.
    EXPECT_STREQ(ExpandPathMacro("$(REG_HKCU_Software\\VeskaroTest\\PathMacro_Big)\\a"), "%NOTFOUND%a");
    EXPECT_STREQ(ExpandPathMacro("$(REG_HKCU_Software\\VeskaroTest\\Nothing_Path)\\a"), "%NOTFOUND%a");

    SetEnvironmentVariableA("VESKARO_MACRO_TEST", "C:\\Env");
    EXPECT_STREQ(ExpandPathMacro("$(ENV_VESKARO_MACRO_TEST)\\x"), "C:\\Env\\x");
    SetEnvironmentVariableA("VESKARO_MACRO_TEST", nullptr);

    test::ScratchDir dir;
    const std::string ini = dir.File("q.ini");
    test::WriteFileBytes(ini, "[Main]\r\nDir=D:\\FromIni\r\nEmpty=QLVEMPTY\r\n");
    // The separator is "#" because the scratch path may contain "_"; a "#" in that path would
    // break the macro apart.
    const std::string macro = "$(INIEX_#_" + ini + "#Main#Dir)\\a";
    EXPECT_STREQ(ExpandPathMacro(macro.c_str()), "D:\\FromIni\\a");
    // An entry that holds the word QLVEMPTY gives the same result as an absent one, such as the
    // missing section in the next check.
    EXPECT_STREQ(ExpandPathMacro(("$(INIEX_#_" + ini + "#Main#Empty)").c_str()), "%NOTFOUND%");
    EXPECT_STREQ(ExpandPathMacro(("$(INIEX_#_" + ini + "#Other#Dir)").c_str()), "%NOTFOUND%");
}

}  // namespace
