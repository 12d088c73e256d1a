#include "host/text_output.h"

#include <memory>
#include <vector>

namespace {

// A captured line may end in half a character: its lead byte must not take
// the line feed as its trail byte. The text is converted in pieces cut at
// each line feed that follows a lead-range byte; no byte of a multi-byte
// character is a line feed, so every cut falls between characters. No
// character gives more wide characters than it has bytes.
std::wstring Widen(const std::string& text, UINT codePage)
{
    std::wstring wide(text.size(), L'\0');
    size_t done = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        while ((end = text.find('\n', end)) != std::string::npos &&
               !(end > start && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[end - 1]))))
            ++end;
        if (end == std::string::npos) end = text.size();
        if (end > start)
            done += static_cast<size_t>(MultiByteToWideChar(codePage, 0, text.data() + start, static_cast<int>(end - start),
                                                            &wide[done], static_cast<int>(wide.size() - done)));
        if (end < text.size()) wide[done++] = L'\n';
        start = end + 1;
    }
    wide.resize(done);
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

// False when the bytes did not all go out (a full disk, a closed pipe).
bool WriteAll(HANDLE handle, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done < 65536 ? bytes.size() - done : 65536);
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

std::unique_ptr<TextOutput> g_out;
std::unique_ptr<TextOutput> g_err;

}  // namespace

namespace {

// ASCII reads the same in every ANSI code page and in UTF-8.
bool IsAscii(const std::string& text)
{
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) { return IsAscii(ansi) ? ansi : Narrow(Widen(ansi, CP_ACP), CP_UTF8); }

void AppendShown(std::string& out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    const char* end = text + length;
    while (text < end) {
        const char* plain = text;
        while (plain < end && (static_cast<unsigned char>(*plain) >= 0x20 || *plain == '\t')) ++plain;
        out.append(text, static_cast<size_t>(plain - text));
        if (plain == end) break;
        const auto byte = static_cast<unsigned char>(*plain);
        const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(escape, sizeof escape);
        text = plain + 1;
    }
}

std::string ShowControlBytes(const std::string& ansi)
{
    std::string shown;
    AppendShown(shown, ansi.data(), ansi.size());
    return shown;
}

TextOutput::TextOutput(DWORD standardHandle, bool forceUtf8) : handle_(GetStdHandle(standardHandle)), console_(false)
{
    DWORD mode = 0;
    console_ = !forceUtf8 && GetConsoleMode(handle_, &mode);
}

void TextOutput::WriteAnsi(const std::string& text)
{
    if (console_) {
        const std::wstring wide = Widen(text, CP_ACP);
        DWORD written = 0;
        WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        if (!(IsAscii(text) ? WriteAll(handle_, text) : WriteAll(handle_, AnsiToUtf8(text)))) failed_ = true;
    }
}

void TextOutput::WriteUtf8(const std::string& text)
{
    if (console_) {
        const std::wstring wide = Widen(text, CP_UTF8);
        DWORD written = 0;
        WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        if (!WriteAll(handle_, text)) failed_ = true;
    }
}

void ConfigureOutput(bool forceUtf8)
{
    g_out = std::make_unique<TextOutput>(STD_OUTPUT_HANDLE, forceUtf8);
    g_err = std::make_unique<TextOutput>(STD_ERROR_HANDLE, forceUtf8);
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
