// One form for a Windows path, so that a file named two ways is one file.
#pragma once

#include <string>
#include <string_view>

#include "classlib/cstring.h"

// Slashes become backslashes, runs of backslashes one, "." segments go and
// ".." takes the segment before it away, never the root: a drive ("C:\"),
// a UNC server and share ("\\server\share", its two leading backslashes
// kept), the "\\?\" and "\\.\" prefixes. A trailing backslash stays. A
// path whose UNC server is empty ("\\\share") names no place: only its
// slashes change. Walked by character: a trail byte equal to a backslash
// is no separator.
std::string CleanPath(std::string_view path);
CString CleanPath(const CString& path);
