// Where a registration's pattern points and what it matches now: judged
// when it is registered and when the registrations are listed, as the
// capture will read it.
#pragma once

#include <string>

enum class PatternForm {
    kFull,      // C:\app\*.ini, \\server\share\*.ini (slashes too): what the capture reads
    kUnix,      // /tmp/x: a Linux path, which Windows reads as a folder of the current drive
    kRelative,  // x.ini, app\x.ini, \x.ini, C:x.ini: the capture skips it
};

// The form of a path, as written; full as the capture judges it.
PatternForm ClassifyPattern(const std::string& path);

// A pattern that begins with a path macro is judged after expansion.
bool StartsWithMacro(const std::string& pattern);

// The full Windows path that a Unix or relative path stands for here: a
// Unix path as Wine names it (Z:\tmp\x), a relative one from the current
// folder. Empty when there is none.
std::string WindowsFormOf(const std::string& path, PatternForm form);

// The path a capture matches: macros expanded, in its clean form
// (CleanPath).
std::string ExpandedPattern(const std::string& pattern);

// Files (not folders) the expanded pattern matches now.
size_t CountMatches(const std::string& expanded);
