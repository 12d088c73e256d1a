// Version classification: the rules as a table of Windows releases, and the
// predicates against what Wine reports for its version settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "classlib/unique_resource.h"
#include "platform/version.h"
#include "tests/support/product_options.h"
#include "tests/support/test_support.h"

namespace {

// These are 1 and 2, the numbers the platform column of the Wine table further down spells out.
constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
constexpr DWORD kNT = VER_PLATFORM_WIN32_NT;
// The suite bit that tells Personal from Professional: the two XP rows share 5.1 build 2600 and
// workstation type, and differ in this bit alone.
constexpr WORD kPersonal = 0x200;

// holding names the rules that must hold for facts. Any rule left out of it is expected to fail,
// so a new rule has to be added to each release it fits.
struct Release {
    const char* name;
    VersionFacts facts;  // platform, major, minor, build, suite, product type
    std::set<std::string> holding;
};

// Neighbouring rows often differ in one fact, which pins the limit of a rule. Build 950 is plain
// Windows 95, 1111 adds IsWin95OSR2 and 1212 adds IsWin95PostOSR2 as well; XP x64 and Server 2003
// part on product type 1 or 3 alone.
const Release kReleases[] = {
    {"Windows 95", {k9x, 4, 0, 950, 0, 0}, {"IsWin9x", "IsWin95"}},
    {"Windows 95 OSR2", {k9x, 4, 0, 1111, 0, 0}, {"IsWin9x", "IsWin95", "IsWin95OSR2"}},
    {"Windows 95 build 1212", {k9x, 4, 0, 1212, 0, 0}, {"IsWin9x", "IsWin95", "IsWin95OSR2", "IsWin95PostOSR2"}},
    {"Windows 98", {k9x, 4, 10, 1998, 0, 0}, {"IsWin9x", "IsWin98"}},
    {"Windows 98 SE", {k9x, 4, 10, 2222, 0, 0}, {"IsWin9x", "IsWin98", "IsWin98SE"}},
    {"Windows Me", {k9x, 4, 90, 3000, 0, 0}, {"IsWin9x", "IsWinMe", "IsWinMillennium"}},
    {"NT 3.51", {kNT, 3, 51, 1057, 0, 1}, {"IsWinNT"}},
    {"NT 4", {kNT, 4, 0, 1381, 0, 1}, {"IsWinNT", "IsWinNT4"}},
    {"Windows 2000", {kNT, 5, 0, 2195, 0, 1}, {"IsWinNT", "IsWin2000", "IsWinNT5OrLater"}},
    {"XP Home", {kNT, 5, 1, 2600, kPersonal, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Personal"}},
    {"XP Professional", {kNT, 5, 1, 2600, 0, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional"}},
    // 64-bit XP is 5.2 as a workstation: a client, not a server.
    {"XP x64", {kNT, 5, 2, 3790, 0, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional"}},
    {"Server 2003", {kNT, 5, 2, 3790, 0, 3}, {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsServer2003"}},
    // x.0 releases compare as version pairs: Vista and 10 are 5.1 or later.
    {"Vista", {kNT, 6, 0, 6002, 0, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional"}},
    {"Server 2008", {kNT, 6, 0, 6002, 0, 3}, {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsServer2003"}},
    {"Windows 7", {kNT, 6, 1, 7601, 0, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional"}},
    {"Windows 8", {kNT, 6, 2, 9200, 0, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional"}},
    {"Windows 8.1", {kNT, 6, 3, 9600, kPersonal, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Personal"}},
    {"Windows 10", {kNT, 10, 0, 19045, 0, 1},
     {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional"}},
};

TEST(VersionRulesTest, EveryReleaseAgainstEveryRule)
{
    for (const Release& release : kReleases) {
        // Goes through the rules and not through holding, so that a rule which holds where it
        // should not is caught too.
        for (size_t i = 0; i < kVersionRuleCount; ++i) {
            const VersionRule& rule = kVersionRules[i];
            EXPECT_EQ(rule.holds(release.facts), release.holding.count(rule.name) == 1)
                << release.name << ": " << rule.name;
        }
    }
}

TEST(VersionRulesTest, RulesWithArguments)
{
    const VersionFacts vista = {kNT, 6, 0, 6002, 0, 1};
    // The version is compared as a pair: 6.0 passes 5.1 although its minor number 0 is below 1.
    // Checking each number by itself would fail here.
    EXPECT_TRUE(NTAtLeastHolds(vista, 5, 1));
    EXPECT_TRUE(NTAtLeastHolds(vista, 6, 0));
    // With equal major numbers the minor one decides, so 6.0 falls short of 6.1.
    EXPECT_FALSE(NTAtLeastHolds(vista, 6, 1));
    EXPECT_FALSE(NTMajorHolds(vista, 5));
    EXPECT_TRUE(NTMajorHolds(vista, 6));
    const VersionFacts me = {k9x, 4, 90, 3000, 0, 0};
    // Windows Me has major version 4 as well, but the rules with arguments are about NT, so the
    // platform has to turn it down before the numbers count.
    EXPECT_FALSE(NTMajorHolds(me, 4));
    EXPECT_FALSE(NTAtLeastHolds(me, 4, 0));
}

TEST(VersionRulesTest, ProductTypeTexts)
{
    // Two columns, because the answers are not opposites: a text that matches nothing, such as
    // "WinNT " with its trailing blank, is neither workstation nor server.
    const struct {
        const char* text;
        bool workstation;
        bool server;
    } rows[] = {
        {"WinNT", true, false},
        {"winnt", true, false},   // any letter case
        {"WiNnT", true, false},
        {"ServerNT", false, true},
        {"LanmanNT", false, true},  // a domain controller
        {"LANMANNT", false, true},
        {"WinNT ", false, false},   // exact after upper-casing
        {"", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ProductTypeIsWorkstation(row.text), row.workstation) << row.text;
        EXPECT_EQ(ProductTypeIsServer(row.text), row.server) << row.text;
    }
}

// A token group list as GetTokenInformation lays it out.
struct GroupList {
    // TOKEN_GROUPS declares room for a single group, although real lists run on past it. The array
    // behind it supplies that room, so the group at index 1 lies in more[0].
    TOKEN_GROUPS header;
    SID_AND_ATTRIBUTES more[3];
};

TEST(VersionRulesTest, AdministratorsGroupMustBeEnabledAndNotDenyOnly)
{
    SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
    UniqueSid adminsSid, usersSid;
    // Builds the well-known S-1-5-32-544, and the next call S-1-5-32-545 for Users. ASSERT stops
    // the test on failure, since each row below needs both SIDs.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, adminsSid.Put()));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, usersSid.Put()));
    const PSID admins = adminsSid.Get(), users = usersSid.Get();
    // The third row is the telling one: the enabled bit is set, yet deny only must win, so a check
    // of the enabled bit alone would pass the first two rows and fail here.
    const struct {
        const char* name;
        PSID sid;
        DWORD attributes;
        bool admin;
    } rows[] = {
        {"enabled", admins, SE_GROUP_ENABLED | SE_GROUP_MANDATORY, true},
        {"deny only (filtered token)", admins, SE_GROUP_USE_FOR_DENY_ONLY, false},
        {"enabled but deny only", admins, SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY, false},
        {"not enabled", admins, 0, false},
        {"another group", users, SE_GROUP_ENABLED, false},
    };
    for (const auto& row : rows) {
        GroupList list = {};
        // Has to match the groups filled in below: one in the header and one in more.
        list.header.GroupCount = 2;
        // An enabled group that is not Administrators stands first, so the row's group is found
        // only by a search that goes past the first entry and compares SIDs as well as attributes.
        list.header.Groups[0] = {users, SE_GROUP_ENABLED};
        list.more[0] = {row.sid, row.attributes};
        EXPECT_EQ(GroupsGrantAdministrators(list.header, admins), row.admin) << row.name;
    }
    // Zeroed, so GroupCount is 0: a token without groups grants nothing.
    GroupList empty = {};
    EXPECT_FALSE(GroupsGrantAdministrators(empty.header, admins));
}

// ---- against Wine's version settings ----

std::string SysinfoAs(const char* setting) { return test::SysinfoJsonAs(setting); }

// Runs the host once per setting and checks all numbers and predicates against that one output.
// Here holding also covers predicates outside the rule table, such as IsUserAdmin and the ones
// with arguments.
TEST(VersionUnderWineTest, PredicatesForEachSetting)
{
    const struct {
        const char* setting;
        long long platform, major, minor;
        std::set<std::string> holding;
    } rows[] = {
        {"win98", 1, 4, 10, {"IsWin9x", "IsWin98", "IsWin98SE"}},
        {"winme", 1, 4, 90, {"IsWin9x", "IsWinMe", "IsWinMillennium"}},
        {"nt40", 2, 4, 0, {"IsWinNT", "IsWinNT4", "IsWinNTMajor(4)", "IsNTWorkstation", "IsUserAdmin"}},
        {"win2k", 2, 5, 0,
         {"IsWinNT", "IsWin2000", "IsWinNT5OrLater", "IsWinNTMajor(5)", "IsNTWorkstation", "IsUserAdmin"}},
        {"winxp", 2, 5, 1,
         {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional", "IsWinNTMajor(5)",
          "IsWinNTAtLeast(5,1)", "IsNTWorkstation", "IsUserAdmin"}},
        {"win2003", 2, 5, 2,
         {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsServer2003", "IsWinNTMajor(5)", "IsWinNTAtLeast(5,1)",
          "IsNTServer", "IsUserAdmin"}},
        {"vista", 2, 6, 0,
         {"IsWinNT", "IsWinNT5OrLater", "IsNT51OrLater", "IsNT51Client", "IsNT51Professional", "IsWinNTMajor(6)",
          "IsWinNTAtLeast(5,1)", "IsNTWorkstation", "IsUserAdmin"}},
    };
    // Each row is asked for every name in this list, so a predicate missing from its holding set
    // must come out as 0.
    std::vector<std::string> names;
    for (size_t i = 0; i < kVersionRuleCount; ++i) names.push_back(kVersionRules[i].name);
    for (const char* extra : {"IsWinNTMajor(3)", "IsWinNTMajor(4)", "IsWinNTMajor(5)", "IsWinNTMajor(6)",
                              "IsWinNTAtLeast(5,1)", "IsNTWorkstation", "IsNTServer", "IsUserAdmin"})
        names.push_back(extra);

    for (const auto& row : rows) {
        const std::string json = SysinfoAs(row.setting);
        EXPECT_EQ(test::JsonNumber(json, "platform_id"), row.platform) << row.setting;
        EXPECT_EQ(test::JsonNumber(json, "major"), row.major) << row.setting;
        EXPECT_EQ(test::JsonNumber(json, "minor"), row.minor) << row.setting;
        const long long build = test::JsonNumber(json, "build");
        // The lower bound also catches an absent build, which JsonNumber gives as -1. The upper
        // one checks that just the low word is reported: Windows 9x packs the version into the
        // high word, so 4.10 build 2222 arrives as 67766446.
        EXPECT_GE(build, 0);
        EXPECT_LE(build, 65535);
        for (const std::string& name : names) {
            // A predicate absent from the JSON reads as -1 and fails against 0 as well as 1, so a
            // dropped name cannot pass for a false one.
            EXPECT_EQ(test::JsonNumber(json, name), row.holding.count(name) ? 1 : 0) << row.setting << ": " << name;
        }
    }
}

// The product type of NT 4 comes from the registry.
class ProductTypeValue : public ProductOptionsKey {
protected:
    void Set(const char* text) { SetText("ProductType", text); }
};

// Letter case varies on purpose in the first and third values, and "Other" shows that an unknown
// text counts as neither type.
TEST_F(ProductTypeValue, NT4ReadsItInAnyCase)
{
    const struct {
        const char* value;
        long long workstation, server;
    } rows[] = {
        {"winNT", 1, 0},
        {"LanmanNT", 0, 1},
        {"ServerNt", 0, 1},
        {"Other", 0, 0},
    };
    for (const auto& row : rows) {
        // The value must be in the registry before SysinfoAs starts the host, because each run is
        // a new process that reads it for itself.
        Set(row.value);
        const std::string json = SysinfoAs("nt40");
        EXPECT_EQ(test::JsonNumber(json, "IsNTWorkstation"), row.workstation) << row.value;
        EXPECT_EQ(test::JsonNumber(json, "IsNTServer"), row.server) << row.value;
    }
    // Windows 98 never asks.
    Set("WinNT");
    // The registry now holds a text that makes NT 4 a workstation, so a 0 here shows that the
    // platform decides before the value does.
    const std::string json = SysinfoAs("win98");
    EXPECT_EQ(test::JsonNumber(json, "IsNTWorkstation"), 0);
    EXPECT_EQ(test::JsonNumber(json, "IsUserAdmin"), 0);
}

TEST(VersionInProcessTest, GetOSVersionFillsEveryOutput)
{
    // 99 is none of the expected platform values, and in the other outputs it makes one that was
    // left unwritten stand out.
    DWORD platform = 99, major = 99, minor = 99, build = 99;
    char servicePack[128];
    // Filled without a null, so the text can match only if the call writes its own terminator,
    // even where the service pack is empty.
    std::memset(servicePack, 'x', sizeof servicePack);
    const int nt = GetOSVersion(&platform, &major, &minor, &build, servicePack);
    OSVERSIONINFOA expected = {};
    // GetVersionExA recognises the structure by this size and fails if it is not set before the
    // call.
    expected.dwOSVersionInfoSize = sizeof expected;
    ASSERT_TRUE(GetVersionExA(&expected));
    EXPECT_EQ(nt, expected.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0);
    EXPECT_EQ(platform, expected.dwPlatformId);
    EXPECT_EQ(major, expected.dwMajorVersion);
    EXPECT_EQ(minor, expected.dwMinorVersion);
    // The expected number is masked to the low word because the function under test gives the bare
    // build on all platforms, whatever the system keeps in the high word.
    EXPECT_EQ(build, expected.dwBuildNumber & 0xFFFF);
    EXPECT_STREQ(servicePack, expected.szCSDVersion);
}

}  // namespace
