#include "host/text_output.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/file_access.h"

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

// NO_ERROR when every byte went out; otherwise why not.
DWORD WriteAll(HANDLE handle, const std::string& bytes)
{
    constexpr size_t kPiece = 65536;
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

// Where text stops being printable ASCII (0x20 to 0x7F), or end: a word
// at a time, since a report holds megabytes of it. A byte below 0x20 sets
// the high bit of (byte - 0x20) while its own is clear.
const char* SkipPrintableAscii(const char* text, const char* end)
{
    for (; end - text >= 4; text += 4) {
        const uint32_t word = WordAt(text);
        if (((word | (word - kEveryByte(0x20))) & kEveryByte(0x80)) != 0) break;
    }
    return text;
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

// The running code page's lead bytes, looked up once: a report walks
// millions of bytes.
const bool* LeadBytes()
{
    static const struct Table {
        bool lead[256];
        Table()
        {
            for (int byte = 0; byte < 256; ++byte) lead[byte] = byte >= 0x80 && IsDBCSLeadByte(static_cast<BYTE>(byte));
        }
    } table;
    return table.lead;
}

}  // namespace

void AppendShown(std::string& out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    const bool* lead = LeadBytes();
    const char* end = text + length;
    while (text < end) {
        const char* plain = text;
        while ((plain = SkipPrintableAscii(plain, end)) < end) {
            const auto byte = static_cast<unsigned char>(*plain);
            if (lead[byte] && plain + 1 < end) {
                // A lead byte before a control byte has no character: shown
                // raw it would take the escape's backslash as its trail.
                if (static_cast<unsigned char>(plain[1]) < kLowestTrailByte) break;
                plain += 2;
                continue;
            }
            if (byte < 0x20 && byte != '\t') break;
            ++plain;
        }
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
