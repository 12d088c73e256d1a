// Session and process facts: remote clients, WOW64, the compatibility
// check and the layers key; the window effects.
#include <gtest/gtest.h>

#include <string>

#include "classlib/unique_resource.h"
#include "platform/session.h"
#include "platform/window_effects.h"
#include "tests/support/test_support.h"

namespace {

TEST(SessionRulesTest, ClientNames)
{
    const struct {
        const char* client;
        const char* computer;
        bool differs;
    } rows[] = {
        {"WORKSTATION7", "WORKSTATION7", false},
        {"workstation7  \t", "WORKSTATION7", false},  // case and trailing blanks aside
        {"OTHER", "WORKSTATION7", true},
        {" WORKSTATION7", "WORKSTATION7", true},        // leading blanks count
        // The console session: never remote, in any letter case.
        {"Console", "BUILDHOST", false},
        {"CONSOLE \t", "BUILDHOST", false},
        {"console", "", false},
        {" Console", "BUILDHOST", true},              // not the console's name
        {"Console2", "BUILDHOST", true},
    };
    for (const auto& row : rows) EXPECT_EQ(ClientNameIsRemote(row.client, row.computer), row.differs) << row.client;
    // A blank after a character whose trail byte is in the lead range ("ｂ"
    // is 82 82) is still trailing white space.
    if (GetACP() == 932) {
        EXPECT_FALSE(ClientNameIsRemote(test::Ansi("ｂ ").c_str(), test::Ansi("ｂ").c_str()));
    }
}

TEST(SessionRulesTest, VersionsAndLayers)
{
    EXPECT_TRUE(VersionsDisagree(5, 0, 5, 1));   // a 2000 layer on XP
    EXPECT_FALSE(VersionsDisagree(5, 1, 5, 1));
    EXPECT_FALSE(VersionsDisagree(4, 10, 4, 10));
    EXPECT_FALSE(VersionsDisagree(6, 1, 4, 0));  // old kernels say nothing
    EXPECT_TRUE(VersionsDisagree(6, 1, 10, 0));
    for (const char* text : {"WINXPSP2", "WIN95", "WIN98 256COLOR", "NT4SP5", "WIN2000"}) EXPECT_TRUE(LayerSelectsOlderWindows(text)) << text;
    for (const char* text : {"256COLOR", "winxp", "", "HIGHDPIAWARE"}) EXPECT_FALSE(LayerSelectsOlderWindows(text)) << text;
    EXPECT_TRUE(ArchitectureIs64Bit(9));
    EXPECT_TRUE(ArchitectureIs64Bit(6));
    EXPECT_FALSE(ArchitectureIs64Bit(0));
}

// CLIENTNAME and COMPUTERNAME as the test sets them, restored afterwards.
class EnvironmentNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        Save("CLIENTNAME", client_, hadClient_);
        Save("COMPUTERNAME", computer_, hadComputer_);
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("CLIENTNAME", hadClient_ ? client_ : nullptr);
        SetEnvironmentVariableA("COMPUTERNAME", hadComputer_ ? computer_ : nullptr);
    }
    static void Save(const char* name, char (&value)[1024], bool& had)
    {
        had = GetEnvironmentVariableA(name, value, sizeof value) > 0;
    }
    char client_[1024] = {}, computer_[1024] = {};
    bool hadClient_ = false, hadComputer_ = false;
};

TEST_F(EnvironmentNames, IsRemoteClient)
{
    SetEnvironmentVariableA("COMPUTERNAME", "DESK01");
    SetEnvironmentVariableA("CLIENTNAME", "desk01 ");
    EXPECT_EQ(IsRemoteClient(), 0);
    SetEnvironmentVariableA("CLIENTNAME", "LAPTOP9");
    EXPECT_EQ(IsRemoteClient(), 1);
    SetEnvironmentVariableA("CLIENTNAME", "Console");
    EXPECT_EQ(IsRemoteClient(), 0);
    SetEnvironmentVariableA("CLIENTNAME", nullptr);
    EXPECT_EQ(IsRemoteClient(), 0);
    // Too long to read: not this computer.
    SetEnvironmentVariableA("CLIENTNAME", std::string(300, 'C').c_str());
    EXPECT_EQ(IsRemoteClient(), 1);
    // Without COMPUTERNAME, the computer's own name.
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    SetEnvironmentVariableA("COMPUTERNAME", nullptr);
    SetEnvironmentVariableA("CLIENTNAME", name);
    EXPECT_EQ(IsRemoteClient(), 0);
}

TEST(SessionTest, ArchitectureAndWow64)
{
    // Only a 64-bit Windows keeps the 32-bit system files in a folder apart;
    // on x86 hardware it is an x64 Windows, and this 32-bit program runs
    // under WOW64 there.
    char folder[MAX_PATH];
    const int os64 = GetSystemWow64DirectoryA(folder, sizeof folder) != 0 ? 1 : 0;
    EXPECT_EQ(IsOS64Bit(), os64);
    EXPECT_EQ(IsOSAMD64(), os64);
    EXPECT_EQ(IsOSIA64(), 0);
    EXPECT_EQ(GetNativeProcessorArchitecture(), os64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(IsProcessWow64(GetCurrentProcess()), os64);
    EXPECT_EQ(IsProcessWow64(nullptr), 0);

    // Below 5.2 the 32-bit view is asked, which a 32-bit program sees as x86.
    SYSTEM_INFO native = {};
    OSVERSIONINFOA xp = {};
    xp.dwOSVersionInfoSize = sizeof xp;
    xp.dwMajorVersion = 5;
    xp.dwMinorVersion = 1;
    GetSystemInfoNative(xp, &native);
    EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
}

TEST(WindowEffectsTest, FailWithoutAWindow)
{
    EXPECT_EQ(CallUpdateLayeredWindow(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(CallSetLayeredWindowAttributes(nullptr, 0, 255, 0), 0);
}

std::string ProbeAs(const char* setting)
{
    std::string out = test::RunProgramAs(test::BuildDir() + "tests\\compat_probe.exe",
                                         std::string("vsk_compat_") + setting + ".exe", setting, {})
                          .out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(SessionTest, CompatibilityCheckAgainstTheKernelVersion)
{
    // Wine's kernel library says 10.0. A program that declares Windows 10 on
    // a Windows 10 is told 10.0 as well; one shown Windows 98 is told 4.10.
    EXPECT_EQ(ProbeAs("win10"), "0");
    EXPECT_EQ(ProbeAs("win98"), "1");
    // This program has no manifest: Windows 7's 6.1 disagrees.
    EXPECT_EQ(IsCompatModeActive(), 1);
}

class LayersKey : public ::testing::Test {
protected:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    void SetUp() override
    {
        GetModuleFileNameA(nullptr, program_, sizeof program_);
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.Put(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegDeleteValueA(key_.Get(), program_);
        RegDeleteValueA(key_.Get(), "C:\\another\\program.exe");
    }
    void Set(const char* name, const std::string& data, DWORD type = REG_SZ)
    {
        RegSetValueExA(key_.Get(), name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>(data.size() + 1));
    }
    char program_[MAX_PATH] = {};
    UniqueRegKey key_;
};

TEST_F(LayersKey, EntryOfTheRunningProgram)
{
    std::string layers;
    Set("C:\\another\\program.exe", "WINXPSP2");
    EXPECT_FALSE(ReadProgramLayers(layers));
    Set(program_, "WIN2000 256COLOR");
    ASSERT_TRUE(ReadProgramLayers(layers));
    EXPECT_EQ(layers, "WIN2000 256COLOR");
    EXPECT_TRUE(LayerSelectsOlderWindows(layers.c_str()));
    Set(program_, "256COLOR");
    ASSERT_TRUE(ReadProgramLayers(layers));
    EXPECT_FALSE(LayerSelectsOlderWindows(layers.c_str()));
    Set(program_, "WINXP", REG_EXPAND_SZ);  // only REG_SZ entries count
    EXPECT_FALSE(ReadProgramLayers(layers));
}

}  // namespace
