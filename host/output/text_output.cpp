#include "host/output/text_output.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/client/file_access.h"
#include "util/text_chars.h"

namespace {

// Code-page text by the one rule, which never lets a byte that is no
// character take the next one (a line feed, a quote); UTF-8 as it is.
std::wstring Widen(const std::string& text, UINT codePage)
{
    if (codePage != CP_UTF8) return AnsiToWide(text.data(), text.size());
    std::wstring wide(text.size(), L'\0');
    const int units = text.empty() ? 0
                                   : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                                         static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(units > 0 ? units : 0));
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage)
{
    if (wide.empty()) return std::string();
    const int length =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}

// NO_ERROR when every byte went out; otherwise why not. A report of a few
// megabytes goes in one call, each a round trip to the server under Wine;
// larger ones in pieces that stay within what a network share's write takes
// on the older Windows.
DWORD WriteAll(HANDLE handle, const std::string& bytes)
{
    constexpr size_t kPiece = 8u << 20;
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(bytes.size() - done < kPiece ? bytes.size() - done : kPiece);
        if (!WriteFile(handle, bytes.data() + done, piece, &written, nullptr)) return GetLastError();
        // A disk file that takes no byte and reports no failure is full.
        if (written == 0) return ERROR_DISK_FULL;
        done += written;
    }
    return NO_ERROR;
}

// Words for the failures of an output that a file's words do not cover.
constexpr struct {
    DWORD error;
    const char* words;
} kOutputErrorWords[] = {
    {ERROR_BROKEN_PIPE, "the program reading it closed the pipe"},
    {ERROR_NO_DATA, "the program reading it closed the pipe"},
    {ERROR_PIPE_NOT_CONNECTED, "the program reading it closed the pipe"},
};

std::unique_ptr<TextOutput> g_out;
std::unique_ptr<TextOutput> g_err;

}  // namespace

namespace {

constexpr uint32_t kEveryByte(uint8_t value) { return 0x01010101u * value; }

uint32_t WordAt(const char* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

bool IsAscii(const char* text, size_t length)
{
    size_t i = 0;
    uint32_t any = 0;
    for (; i + 4 <= length; i += 4) any |= WordAt(text + i);
    for (; i < length; ++i) any |= static_cast<unsigned char>(text[i]);
    return (any & kEveryByte(0x80)) == 0;
}

bool IsAscii(const std::string& text) { return IsAscii(text.data(), text.size()); }

std::string AnsiToUtf8(const std::string& ansi) { return IsAscii(ansi) ? ansi : Narrow(Widen(ansi, CP_ACP), CP_UTF8); }

std::string WideToUtf8(std::wstring_view wide) { return Narrow(std::wstring(wide), CP_UTF8); }

namespace {

using CharAt = TextChar (*)(const char* text, const char* end);
using SkipPrintable = const char* (*)(const char* text, const char* end);

void AppendShownBy(SkipPrintable skip, CharAt charAt, std::string& out, const char* text, size_t length)
{
    const char* end = text + length;
    while (text < end) {
        const char* plain = skip(text, end);
        out.append(text, static_cast<size_t>(plain - text));
        if (plain >= end) break;
        const TextChar c = charAt(plain, end);
        AppendCharEscape(out, c.shown);
        text = plain + c.length;
    }
}

}  // namespace

void AppendShown(std::string& out, const char* text, size_t length)
{
    AppendShownBy(SkipPrintableAnsi, AnsiCharAt, out, text, length);
}

void AppendShownUtf8(std::string& out, const char* text, size_t length)
{
    AppendShownBy(SkipPrintableUtf8, Utf8CharAt, out, text, length);
}

std::string ShowControlBytes(const std::string& ansi)
{
    std::string shown;
    AppendShown(shown, ansi.data(), ansi.size());
    return shown;
}

std::string ShowControlBytesUtf8(const std::string& utf8)
{
    std::string shown;
    AppendShownUtf8(shown, utf8.data(), utf8.size());
    return shown;
}

std::string OutputLost::Reason() const
{
    for (const auto& entry : kOutputErrorWords)
        if (entry.error == error_) return entry.words;
    return FileErrorReason(error_);
}

size_t ConsolePieceLength(const wchar_t* text, size_t length, size_t limit)
{
    if (length <= limit) return length;
    // A high surrogate at the cut goes with its low one into the next piece.
    return limit > 1 && IS_HIGH_SURROGATE(text[limit - 1]) ? limit - 1 : limit;
}

TextOutput::TextOutput(DWORD standardHandle, bool forceUtf8, bool throwOnLoss)
    : handle_(GetStdHandle(standardHandle)), console_(false), throwOnLoss_(throwOnLoss)
{
    DWORD mode = 0;
    console_ = !forceUtf8 && GetConsoleMode(handle_, &mode);
}

void TextOutput::WriteAnsi(const std::string& text) { Write(text, CP_ACP); }

void TextOutput::WriteUtf8(const std::string& text) { Write(text, CP_UTF8); }

void TextOutput::Write(const std::string& text, UINT codePage)
{
    // After a loss on standard error nothing more can be said there.
    if (lost_ || text.empty()) return;
    DWORD error = NO_ERROR;
    if (console_) {
        if (!WriteToConsole(Widen(text, codePage), error)) Lost(error);
    } else {
        // ASCII and UTF-8 go out as they are, without a copy.
        error = codePage == CP_UTF8 || IsAscii(text) ? WriteAll(handle_, text) : WriteAll(handle_, AnsiToUtf8(text));
        if (error != NO_ERROR) Lost(error);
    }
}

bool TextOutput::WriteToConsole(const std::wstring& wide, DWORD& error)
{
    for (size_t done = 0; done < wide.size();) {
        const size_t piece = ConsolePieceLength(wide.data() + done, wide.size() - done, kConsolePieceChars);
        DWORD written = 0;
        if (!WriteConsoleW(handle_, wide.data() + done, static_cast<DWORD>(piece), &written, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (written == 0) {
            error = ERROR_WRITE_FAULT;
            return false;
        }
        done += written;
    }
    return true;
}

void TextOutput::Lost(DWORD error)
{
    lost_ = true;
    if (throwOnLoss_) throw OutputLost(error);
}

void ConfigureOutput(bool forceUtf8)
{
    g_out = std::make_unique<TextOutput>(STD_OUTPUT_HANDLE, forceUtf8, true);
    g_err = std::make_unique<TextOutput>(STD_ERROR_HANDLE, forceUtf8, false);
}

TextOutput& StandardOutput()
{
    if (!g_out) ConfigureOutput(false);
    return *g_out;
}

TextOutput& StandardError()
{
    if (!g_err) ConfigureOutput(false);
    return *g_err;
}
