// Which add-on registrations a Windows takes, decided from the flag text of
// a registration and the answers of the version predicates.
#pragma once

#include <vector>

#include "cfgfile/cfg_file_data.h"
#include "classlib/cstring.h"

// The version predicates the flag keywords ask, answered once.
struct VersionAnswers {
    bool win9x = false, win95 = false, win98 = false, winMe = false;
    bool winNT = false, nt3 = false, nt4 = false, nt5 = false;
    bool nt51Client = false, server2003 = false;
};

VersionAnswers ReadVersionAnswers();

struct AddOnSelection {
    bool taken = false;        // some keyword that holds here is in the flags
    CfgFileKind kind = kCfgFileText;
    bool onlyIfReadable = false;  // "EXIST"
    const char* keyword = nullptr;  // the keyword that took it
};

// Keywords are case-sensitive substrings of the whole flag text, so that
// "NT" is found in "NT4" and "NT5" in "BNT51C".
AddOnSelection SelectAddOn(const char* flags, const VersionAnswers& answers);

// True when the flag text holds a keyword that chooses Windows versions
// (ALL, 9X, NT4, ...): flags without one never take a file.
bool HasSelectingKeyword(const char* flags);
// Those keywords as a list for messages: "ALL, 9X, 95, ...".
CString SelectingKeywords();

// The first word of the flag text that is no keyword (words stand between
// blanks, tabs, commas, semicolons, bars and plus signs), or empty when
// every word is one: "BINN" in "ALL BINN", which would capture as text.
CString FirstUnknownFlagWord(const char* flags);
// The keywords that choose the capture's kind and condition: "BIN, UNICODE, EXIST".
CString KindKeywords();

// The capture reads each registration's pattern and flags into buffers of
// this many bytes, their NUL included; a longer one is skipped.
constexpr unsigned kRegistrationTextBuffer = 4096;

