// Writes the host's output. Texts are ANSI; a Windows console gets them as
// wide characters, anything else (a file, a pipe, a terminal under Wine) as
// UTF-8, which --utf8 also forces on a console.
#pragma once

#include <windows.h>

#include <string>

// ANSI (the running code page) to UTF-8.
std::string AnsiToUtf8(const std::string& ansi);

// A foreign text (a captured line, a version text) made safe for a
// terminal: C0 control bytes other than TAB become \xNN, so that an ESC
// cannot recolour or move the terminal. Trail bytes of double-byte
// characters are never below 0x40, so a byte walk is enough.
std::string ShowControlBytes(const std::string& ansi);
// The same, appended to out.
void AppendShown(std::string& out, const char* text, size_t length);

class TextOutput {
public:
    TextOutput(DWORD standardHandle, bool forceUtf8);

    void WriteAnsi(const std::string& text);
    void WriteUtf8(const std::string& text);
    void LineAnsi(const std::string& text) { WriteAnsi(text + "\n"); }
    // Some text did not reach a file or pipe (a full disk, a closed pipe).
    bool Failed() const { return failed_; }

private:
    HANDLE handle_;
    bool console_;
    bool failed_ = false;
};

TextOutput& StandardOutput();
TextOutput& StandardError();
// Chosen once from the command line, before anything is written.
void ConfigureOutput(bool forceUtf8);
