// Writes the host's output. Texts are ANSI; a Windows console gets them as
// wide characters, anything else (a file, a pipe, a terminal under Wine) as
// UTF-8, which --utf8 also forces on a console. Every write is checked:
// output cut short never passes for success.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// ASCII reads the same in every ANSI code page and in UTF-8.
bool IsAscii(const char* text, size_t length);
bool IsAscii(const std::string& text);
// ANSI (the running code page) to UTF-8 by the rule of util/text_chars.h:
// a byte that is no character becomes \xNN and takes nothing with it.
std::string AnsiToUtf8(const std::string& ansi);
// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
std::string WideToUtf8(std::wstring_view wide);

// The one rule for every foreign text the host prints in text form (a
// captured line, a file or record name, a version text, a model text, a
// message): a control character (C0 but TAB, and C1), so that an ESC
// cannot recolour or move the terminal, and a byte that is no character
// become \xNN; the text is walked in the encoding it is in (util/
// text_chars.h). The ANSI forms before the text is converted, the UTF-8
// forms after.
std::string ShowControlBytes(const std::string& ansi);
std::string ShowControlBytesUtf8(const std::string& utf8);
// The same, appended to out.
void AppendShown(std::string& out, const char* text, size_t length);
void AppendShownUtf8(std::string& out, const char* text, size_t length);

// Thrown when standard output did not take a write whole (a full disk, a
// closed pipe): the command stops there, and the host says why.
class OutputLost {
public:
    explicit OutputLost(DWORD error) : error_(error) {}
    DWORD Error() const { return error_; }
    // "the disk is full", "the program reading it closed the pipe".
    std::string Reason() const;

private:
    DWORD error_;
};

// Wide characters given to one WriteConsoleW: consoles before Windows 8
// fail a write larger than their buffer of 64 KiB shared by all callers.
constexpr size_t kConsolePieceChars = 4096;
// How much of text, at most limit characters, goes in one console write:
// never half of a surrogate pair.
size_t ConsolePieceLength(const wchar_t* text, size_t length, size_t limit);

class TextOutput {
public:
    // throwOnLoss: standard output stops the command when a write is
    // lost; standard error, which carries that message, cannot.
    TextOutput(DWORD standardHandle, bool forceUtf8, bool throwOnLoss);

    void WriteAnsi(const std::string& text);
    void WriteUtf8(const std::string& text);
    void LineAnsi(const std::string& text) { WriteAnsi(text + "\n"); }

private:
    void Write(const std::string& text, UINT codePage);
    bool WriteToConsole(const std::wstring& wide, DWORD& error);
    void Lost(DWORD error);

    HANDLE handle_;
    bool console_;
    bool throwOnLoss_;
    bool lost_ = false;
};

TextOutput& StandardOutput();
TextOutput& StandardError();
// Chosen once from the command line, before anything is written.
void ConfigureOutput(bool forceUtf8);
