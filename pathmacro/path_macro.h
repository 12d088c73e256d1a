// Path macros such as "$(WINDIR)" in the paths other modules register.
#pragma once

#include "classlib/cstring.h"
#include "pathmacro/macro_environment.h"
#include "util/dbcs_string.h"

// Replaces the first macro of the first kind present (in the fixed kind
// order), or returns the text unchanged.
CString ExpandFirstPathMacro(CString text);
CString ExpandFirstPathMacro(const CString& text, const MacroEnvironment& environment);

// Repeats passes until the text stops changing, at most kMaxMacroPasses.
constexpr int kMaxMacroPasses = 64;
CString ExpandPathMacro(CString text);
CString ExpandPathMacro(const CString& text, const MacroEnvironment& environment);
