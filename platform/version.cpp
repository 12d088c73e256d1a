#include "platform/version.h"

#include <cstring>
#include <vector>

#include "classlib/file_names.h"
#include "classlib/unique_resource.h"
#include "util/product_keys.h"
#include "util/registry.h"

namespace {

constexpr WORD kSuitePersonal = 0x0200;
constexpr BYTE kWorkstation = VER_NT_WORKSTATION;

bool Is9x(const VersionFacts& v) { return v.platformId == VER_PLATFORM_WIN32_WINDOWS; }
bool IsNT(const VersionFacts& v) { return v.platformId == VER_PLATFORM_WIN32_NT; }
// 5.1 (XP) and later, as one version pair: 6.0 and 10.0 count.
bool AtLeast51(const VersionFacts& v) { return NTAtLeastHolds(v, 5, 1); }
bool AtLeast52(const VersionFacts& v) { return NTAtLeastHolds(v, 5, 2); }
// Needs an extended record: a basic read leaves productType at 0, which is not VER_NT_WORKSTATION,
// so a client would fail too. There is no upper bound; a 6.1 workstation counts.
bool Client51(const VersionFacts& v) { return AtLeast51(v) && v.productType == kWorkstation; }
bool IsMe(const VersionFacts& v) { return Is9x(v) && v.minor == 90; }

}  // namespace

// Evaluate indexes this array by predicate, so a new row goes at its enumerator's place. A rule
// that looks at suiteMask or productType must ask for Extended, or it sees zeros. The array is
// constexpr for the check below; the extern declaration in the header gives it external linkage.
constexpr VersionRule kVersionRules[] = {
    {VersionPredicate::Win32s, "IsWin32s", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return v.platformId == VER_PLATFORM_WIN32s; }},
    {VersionPredicate::Win9x, "IsWin9x", VersionRecordKind::Basic, Is9x},
    {VersionPredicate::Win95, "IsWin95", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return Is9x(v) && v.minor == 0; }},
    // OSR2 is build 1111; 950 is the first release.
    {VersionPredicate::Win95OSR2, "IsWin95OSR2", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return Is9x(v) && v.minor == 0 && v.build > 950; }},
    {VersionPredicate::Win95PostOSR2, "IsWin95PostOSR2", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return Is9x(v) && v.minor == 0 && v.build > 1111; }},
    {VersionPredicate::Win98, "IsWin98", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return Is9x(v) && v.minor == 10; }},
    // Second Edition is build 2222, whatever the minor number says.
    {VersionPredicate::Win98SE, "IsWin98SE", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return Is9x(v) && v.build == 2222; }},
    // Millennium is the other name of Me.
    {VersionPredicate::WinMe, "IsWinMe", VersionRecordKind::Basic, IsMe},
    {VersionPredicate::WinMillennium, "IsWinMillennium", VersionRecordKind::Basic, IsMe},
    {VersionPredicate::WinNT, "IsWinNT", VersionRecordKind::Basic, IsNT},
    {VersionPredicate::WinNT4, "IsWinNT4", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return NTMajorHolds(v, 4); }},
    {VersionPredicate::Win2000, "IsWin2000", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return NTMajorHolds(v, 5) && v.minor == 0; }},
    {VersionPredicate::WinNT5OrLater, "IsWinNT5OrLater", VersionRecordKind::Basic,
     [](const VersionFacts& v) { return IsNT(v) && v.major >= 5; }},
    {VersionPredicate::NT51OrLater, "IsNT51OrLater", VersionRecordKind::Basic, AtLeast51},
    {VersionPredicate::NT51Client, "IsNT51Client", VersionRecordKind::Extended, Client51},
    {VersionPredicate::NT51Personal, "IsNT51Personal", VersionRecordKind::Extended,
     [](const VersionFacts& v) { return Client51(v) && (v.suiteMask & kSuitePersonal) != 0; }},
    {VersionPredicate::NT51Professional, "IsNT51Professional", VersionRecordKind::Extended,
     [](const VersionFacts& v) { return Client51(v) && (v.suiteMask & kSuitePersonal) == 0; }},
    // 5.2 and later servers: Server 2003, and 2008 (6.0) too.
    {VersionPredicate::Server2003, "IsServer2003", VersionRecordKind::Extended,
     [](const VersionFacts& v) { return AtLeast52(v) && v.productType != kWorkstation; }},
};
const size_t kVersionRuleCount = sizeof kVersionRules / sizeof kVersionRules[0];

namespace {

// Each rule sits at its predicate's index, so a predicate reaches it directly.
constexpr bool RulesInPredicateOrder()
{
    // The count is compared first because the loop alone misses a row dropped at the end: the 17
    // rows left would still sit at their own indexes.
    if (kVersionRuleCount != static_cast<size_t>(VersionPredicate::Count)) return false;
    for (size_t i = 0; i < kVersionRuleCount; ++i)
        if (static_cast<size_t>(kVersionRules[i].predicate) != i) return false;
    return true;
}
static_assert(RulesInPredicateOrder(), "kVersionRules must list the predicates in their order");

}  // namespace

namespace {

int Evaluate(VersionPredicate predicate) { return EvaluateVersionRule(kVersionRules[static_cast<size_t>(predicate)]); }

// The product type of NT releases whose extended record does not say it
// (NT 3 and 4) or that we do not trust for it (6 and later), from the
// registry; empty when it cannot be read.
bool ReadProductType(char (&buffer)[512])
{
    return ReadRegistryText(HKEY_LOCAL_MACHINE, kProductOptionsKeyPath, "ProductType", buffer, sizeof buffer);
}

}  // namespace

bool ReadVersionFacts(VersionRecordKind kind, VersionFacts& facts)
{
    // Cleared first so that a failed read leaves nothing from an earlier one. platformId 0 equals
    // VER_PLATFORM_WIN32s, so callers must check the return value before applying a rule.
    facts = VersionFacts{};
    OSVERSIONINFOEXA record = {};
    // The 9x family and NT 4 before SP6 refuse the extended size.
    record.dwOSVersionInfoSize = kind == VersionRecordKind::Extended ? sizeof(OSVERSIONINFOEXA) : sizeof(OSVERSIONINFOA);
    // The extended record begins with the fields of the basic one, so one buffer and this cast
    // serve both sizes. From Windows 8.1 on, a program whose manifest does not name the running
    // release is told an older version.
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&record))) return false;
    facts.platformId = record.dwPlatformId;
    facts.major = record.dwMajorVersion;
    facts.minor = record.dwMinorVersion;
    // Windows 98 Second Edition reports 0x040A08AE: the mask drops the 4.10 in the high word and
    // leaves 0x08AE, which is 2222.
    facts.build = record.dwBuildNumber & 0xFFFF;
    if (kind == VersionRecordKind::Extended) {
        facts.suiteMask = record.wSuiteMask;
        facts.productType = record.wProductType;
    }
    return true;
}

int EvaluateVersionRule(const VersionRule& rule)
{
    VersionFacts facts;
    // The read comes first and && stops on its failure; otherwise the zeroed facts would satisfy
    // the Win32s rule.
    return ReadVersionFacts(rule.record, facts) && rule.holds(facts) ? 1 : 0;
}

// The family test is needed because Windows 95 and 98 report major 4 just as NT 4 does.
bool NTMajorHolds(const VersionFacts& facts, DWORD major) { return IsNT(facts) && facts.major == major; }

bool NTAtLeastHolds(const VersionFacts& facts, DWORD major, DWORD minor)
{
    // The minor counts only when the majors are equal: against 5.1, version 6.0 holds through its
    // major although 0 is below 1, and 5.0 fails.
    return IsNT(facts) && (facts.major > major || (facts.major == major && facts.minor >= minor));
}

bool ProductTypeIsWorkstation(const char* productType) { return SameFileName(productType, "WinNT"); }

bool ProductTypeIsServer(const char* productType)
{
    // A server, or a domain controller.
    return SameFileName(productType, "ServerNT") || SameFileName(productType, "LanmanNT");
}

// The first entry with the Administrators SID settles the answer, even when it is disabled;
// entries after it are not looked at. No such entry means false.
bool GroupsGrantAdministrators(const TOKEN_GROUPS& groups, PSID administrators)
{
    for (DWORD i = 0; i < groups.GroupCount; ++i) {
        const SID_AND_ATTRIBUTES& group = groups.Groups[i];
        if (!EqualSid(group.Sid, administrators)) continue;
        // A filtered token lists the group for deny only: no rights from it.
        return (group.Attributes & SE_GROUP_ENABLED) != 0 && (group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY) == 0;
    }
    return false;
}

int IsWin32s() { return Evaluate(VersionPredicate::Win32s); }
int IsWin9x() { return Evaluate(VersionPredicate::Win9x); }
int IsWin95() { return Evaluate(VersionPredicate::Win95); }
int IsWin95OSR2() { return Evaluate(VersionPredicate::Win95OSR2); }
int IsWin95PostOSR2() { return Evaluate(VersionPredicate::Win95PostOSR2); }
int IsWin98() { return Evaluate(VersionPredicate::Win98); }
int IsWin98SE() { return Evaluate(VersionPredicate::Win98SE); }
int IsWinMe() { return Evaluate(VersionPredicate::WinMe); }
int IsWinMillennium() { return IsWinMe(); }
int IsWinNT() { return Evaluate(VersionPredicate::WinNT); }
int IsWinNT4() { return Evaluate(VersionPredicate::WinNT4); }
int IsWin2000() { return Evaluate(VersionPredicate::Win2000); }
int IsWinNT5OrLater() { return Evaluate(VersionPredicate::WinNT5OrLater); }
int IsNT51OrLater() { return Evaluate(VersionPredicate::NT51OrLater); }
int IsNT51Client() { return Evaluate(VersionPredicate::NT51Client); }
int IsNT51Personal() { return Evaluate(VersionPredicate::NT51Personal); }
int IsNT51Professional() { return Evaluate(VersionPredicate::NT51Professional); }
int IsServer2003() { return Evaluate(VersionPredicate::Server2003); }

int IsWinNTMajor(DWORD major)
{
    VersionFacts facts;
    return ReadVersionFacts(VersionRecordKind::Basic, facts) && NTMajorHolds(facts, major) ? 1 : 0;
}

int IsWinNTAtLeast(DWORD major, DWORD minor)
{
    VersionFacts facts;
    return ReadVersionFacts(VersionRecordKind::Basic, facts) && NTAtLeastHolds(facts, major, minor) ? 1 : 0;
}

namespace {

// Windows 2000 and XP say the product type in the extended record; the
// others are asked through the registry.
int ProductTypeHolds(bool (*fromRecord)(BYTE), bool (*fromText)(const char*))
{
    // Off the NT family the workstation and the server question both get 0, so a 0 from one does
    // not imply a 1 from the other.
    if (!IsWinNT()) return 0;
    if (IsWinNTMajor(5)) {
        VersionFacts facts;
        return ReadVersionFacts(VersionRecordKind::Extended, facts) && fromRecord(facts.productType) ? 1 : 0;
    }
    char productType[512];
    return ReadProductType(productType) && fromText(productType) ? 1 : 0;
}

}  // namespace

int IsNTWorkstation()
{
    return ProductTypeHolds([](BYTE type) { return type == kWorkstation; }, ProductTypeIsWorkstation);
}

int IsNTServer()
{
    return ProductTypeHolds([](BYTE type) { return type != kWorkstation; }, ProductTypeIsServer);
}

// Windows 95 stubs: OpenProcessToken, GetTokenInformation,
// AllocateAndInitializeSid, EqualSid, FreeSid: IsUserAdmin (and
// GroupsGrantAdministrators under it) call them on NT only.
int IsUserAdmin()
{
    if (!IsWinNT()) return 0;
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, token.Put())) return 0;

    std::vector<BYTE> buffer(16);
    DWORD needed = 0;
    BOOL read = GetTokenInformation(token.Get(), TokenGroups, buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
    // The first 16 bytes are only a starting size: when they are too few, the call fails but
    // reports the size it needs, and the second call uses that. Other failures skip the retry and
    // end in 0.
    if (!read && needed > buffer.size()) {
        buffer.resize(needed);
        read = GetTokenInformation(token.Get(), TokenGroups, buffer.data(), needed, &needed);
    }
    token.Close();
    if (!read) return 0;

    SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
    UniqueSid administrators;
    // Spells out S-1-5-32-544, so the match does not hang on the group's name, which differs
    // between language versions of Windows.
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, administrators.Put()))
        return 0;
    // The SID pointers inside TOKEN_GROUPS point into this same buffer, so it must not be resized
    // or freed before the search is over.
    return GroupsGrantAdministrators(*reinterpret_cast<const TOKEN_GROUPS*>(buffer.data()), administrators.Get()) ? 1 : 0;
}

int GetOSVersion(DWORD* platformId, DWORD* major, DWORD* minor, DWORD* build, char* servicePack)
{
    OSVERSIONINFOA record = {};
    record.dwOSVersionInfoSize = sizeof record;
    // A failed read clears the record, so the outputs become zeros and an empty text instead of
    // staying unset.
    if (!GetVersionExA(&record)) std::memset(&record, 0, sizeof record);
    if (platformId) *platformId = record.dwPlatformId;
    if (major) *major = record.dwMajorVersion;
    if (minor) *minor = record.dwMinorVersion;
    if (build) *build = record.dwBuildNumber & 0xFFFF;
    if (servicePack) {
        // Copies the whole 128-byte field however short the text is, so a smaller caller's buffer
        // would be overrun.
        std::memcpy(servicePack, record.szCSDVersion, sizeof record.szCSDVersion);
        servicePack[sizeof record.szCSDVersion - 1] = '\0';
    }
    return IsWinNT();
}
