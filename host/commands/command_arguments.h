// The host's arguments as the user typed them: read as UTF-16 and put in
// the code page without best fit, so that no command acts on a file other
// than the one named (best fit would turn café.ini into cafe.ini, and a
// yen sign into a backslash).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The command line split as the C run-time splits it: white space (space,
// tab) between arguments; 2n backslashes and a quote give n backslashes
// and open or close a quoted part, 2n+1 give n and a literal quote; a
// quote right after a closing one is a literal quote; other backslashes
// are literal. The first argument, the program, ends at white space
// outside quotes and takes no backslash rule. Answers the arguments after
// the program.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

// text in the code page when every character has a form there (no best
// fit, no default character); otherwise false, with the first character
// that has none.
bool ToCodePageExactly(const std::wstring& text, UINT codePage, std::string& ansi, std::wstring& missing);

// One argument: its code-page form when it has one, and what it was.
struct CommandArgument {
    std::wstring typed;
    std::string ansi;  // a character without a form reads '?' here
    bool exact = true;
};

CommandArgument ReadArgument(const std::wstring& typed, UINT codePage);

// The short form of an existing path (GetShortPathNameW), or of its folder
// with the last part as typed; empty when there is none.
using ShortNameLookup = std::wstring (*)(const std::wstring& path);
std::wstring PlatformShortName(const std::wstring& path);

// The code-page text a command gets for an argument: its own form, or, for
// a path, its short name's form where it has one. False when neither
// reaches the thing named, with a message (UTF-8) naming the character.
bool TakeArgument(const CommandArgument& argument, bool isPath, UINT codePage, ShortNameLookup shortName,
                  std::string& ansi, std::string& refusal);

// The arguments of this process (GetCommandLineW), each read for the
// running code page.
std::vector<CommandArgument> ProcessArguments();
