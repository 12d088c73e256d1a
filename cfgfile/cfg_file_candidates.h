// Which files a capture reads on this machine: the standard files of the
// Windows family, then every file registered under AddOnCfgFiles.
#pragma once

#include <cstddef>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/file_status.h"

// Each entry a full path, perhaps after a "<BIN>" or "<UTF>" prefix.
std::vector<CString> BuildCandidateList();

// The standard files for a Windows folder (without trailing backslash).
std::vector<CString> StandardCandidates(bool win9x, const CString& windowsDir);

// The name a match is opened and named by: its long name, unless that has a
// short name (shortName) and the ANSI long name does not reach the match
// (shortFormOfLong, the short form of the path the ANSI long name gives, is
// another or empty): characters outside the code page were lost or mapped
// to look-alikes ("cafe" for "café"). Then the short name.
CString MatchFileName(const char* longName, const char* shortName, const char* shortFormOfLong);

// Whether a registration's expanded path names its place by itself: a drive
// and its root ("C:\..."), or a UNC root ("\\server\share...", also after
// "\\?\"). Any other path ("*.ini" where a macro expanded to nothing,
// "\x", "C:x") would be resolved against the host's current folder or
// drive, which is no place the registration meant: it is dropped.
bool IsAbsoluteRegistrationPath(const char* path);

// The longest path the capture opens and names a record by: what a file
// status holds. A longer one would be cut into another file's name.
constexpr size_t kLongestCandidatePath = sizeof(CFileStatus::m_szFullName) - 1;

enum class RegistrationPath {
    kUsable,
    kNotAbsolute,  // see IsAbsoluteRegistrationPath
    kTooLong,      // longer than kLongestCandidatePath
};

// What the capture makes of a registration's expanded path in its clean
// form (CleanPath): only a usable one is searched.
RegistrationPath JudgeRegistrationPath(const CString& cleaned);

// Whether a registration's file name can be answered from a listing of its
// folder, compared without letter case: ASCII, no wildcard or character a
// file name cannot hold, no trailing dot or blank (which the platform
// drops), no device name (found in every folder). Any other name is left
// to the platform's own look-up.
bool IsListableName(const char* name);
