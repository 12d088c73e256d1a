// Which Windows is running. Every predicate reads a fresh version record
// and decides with a rule over that record; nothing is cached.
#pragma once

#include <windows.h>

#include <cstddef>

// The fields the rules look at, as GetVersionExA fills them.
struct VersionFacts {
    DWORD platformId = 0;
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;  // low 16 bits: the 9x family keeps the version above them
    WORD suiteMask = 0;
    BYTE productType = 0;
};

enum class VersionRecordKind { Basic, Extended };

// The argument-free predicates, in the order of their rules.
enum class VersionPredicate {
    Win32s, Win9x, Win95, Win95OSR2, Win95PostOSR2, Win98, Win98SE, WinMe, WinMillennium,
    WinNT, WinNT4, Win2000, WinNT5OrLater, NT51OrLater, NT51Client, NT51Personal, NT51Professional, Server2003,
    Count
};

// One predicate: its name, the record it needs, its rule.
struct VersionRule {
    VersionPredicate predicate;
    const char* name;
    VersionRecordKind record;
    bool (*holds)(const VersionFacts& facts);
};

// The rules of the argument-free predicates, each at its predicate's index.
extern const VersionRule kVersionRules[];
extern const size_t kVersionRuleCount;

// Reads a record of that kind; false when the platform does not know it.
bool ReadVersionFacts(VersionRecordKind kind, VersionFacts& facts);
// A rule against the running Windows; 0 when the record cannot be read.
int EvaluateVersionRule(const VersionRule& rule);

// Pure rules with arguments.
bool NTMajorHolds(const VersionFacts& facts, DWORD major);
bool NTAtLeastHolds(const VersionFacts& facts, DWORD major, DWORD minor);
// Product-type texts of ProductOptions, in any letter case.
bool ProductTypeIsWorkstation(const char* productType);
bool ProductTypeIsServer(const char* productType);
// A token's groups hold the Administrators group, enabled and not for deny
// only.
bool GroupsGrantAdministrators(const TOKEN_GROUPS& groups, PSID administrators);

int IsWin32s();
int IsWin9x();
int IsWin95();
int IsWin95OSR2();
int IsWin95PostOSR2();
int IsWin98();
int IsWin98SE();
int IsWinMe();
int IsWinMillennium();
int IsWinNT();
int IsWinNTMajor(DWORD major);
int IsWinNTAtLeast(DWORD major, DWORD minor);
int IsWinNT4();
int IsWin2000();
int IsWinNT5OrLater();
int IsNT51OrLater();
int IsNT51Client();
int IsNT51Personal();
int IsNT51Professional();
int IsServer2003();
int IsNTWorkstation();
int IsNTServer();
int IsUserAdmin();

// Platform id, major, minor, build (low 16 bits) and the service-pack text
// into a buffer of 128 bytes. 1 on the NT family, 0 elsewhere; the outputs
// are filled in both cases.
int GetOSVersion(DWORD* platformId, DWORD* major, DWORD* minor, DWORD* build, char* servicePack);
