#include "util/text_chars.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace {

constexpr bool IsControl(uint32_t codePoint)
{
    return (codePoint < 0x20 && codePoint != '\t') || (codePoint >= 0x80 && codePoint < 0xA0);
}

enum ByteKind : uint8_t { kByteChar, kByteControl, kByteNone, kByteLead };

// What the running code page makes of each byte and of each pair that
// starts with a lead byte, asked of the code page itself once: a report
// walks millions of bytes.
struct CodePageTable {
    bool utf8 = false;
    uint8_t single[256] = {};
    uint32_t pairs[256][8] = {};  // of a lead byte: a bit per trail byte that makes a character

    CodePageTable()
    {
        utf8 = GetACP() == CP_UTF8;
        for (int byte = 0; byte < 256; ++byte) {
            // ASCII reads the same in every ANSI code page.
            if (byte < 0x80) {
                single[byte] = IsControl(static_cast<uint32_t>(byte)) ? kByteControl : kByteChar;
            } else if (!utf8 && IsDBCSLeadByte(static_cast<BYTE>(byte))) {
                single[byte] = kByteLead;
                for (int trail = 0; trail < 256; ++trail) {
                    const char pair[2] = {static_cast<char>(byte), static_cast<char>(trail)};
                    wchar_t wide[2];
                    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) == 1)
                        pairs[byte][trail >> 5] |= 1u << (trail & 31);
                }
            } else {
                const char alone = static_cast<char>(byte);
                wchar_t wide[2];
                const int units = utf8 ? 0 : MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &alone, 1, wide, 2);
                single[byte] = units != 1 ? kByteNone : IsControl(wide[0]) ? kByteControl : kByteChar;
            }
        }
    }

    bool IsPair(unsigned char lead, unsigned char trail) const { return (pairs[lead][trail >> 5] >> (trail & 31)) & 1u; }
};

const CodePageTable& Table()
{
    static const CodePageTable table;
    return table;
}

constexpr TextChar Char(unsigned length, CharClass what, unsigned shown)
{
    return TextChar{static_cast<unsigned char>(length), what, static_cast<unsigned char>(shown)};
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendConverted(std::wstring& wide, const char* text, size_t length)
{
    if (length == 0) return;
    const size_t done = wide.size();
    // No character gives more UTF-16 units than it has bytes.
    wide.resize(done + length);
    const int units =
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[done], static_cast<int>(length));
    wide.resize(done + static_cast<size_t>(units > 0 ? units : 0));
}

}  // namespace

TextChar Utf8CharAt(const char* text, const char* end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t left = static_cast<size_t>(end - text);
    const unsigned char first = bytes[0];
    if (first < 0x80) return Char(1, IsControl(first) ? CharClass::kControl : CharClass::kPrintable, first);
    // Well-formed sequences only: no overlong form, no surrogate, nothing
    // past U+10FFFF (the second byte's range says which).
    static constexpr struct {
        unsigned char first, last, length, low, high;
    } kLeads[] = {
        {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
        {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
        {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    unsigned length = 0;
    for (const auto& lead : kLeads) {
        if (first < lead.first || first > lead.last) continue;
        if (left >= lead.length && bytes[1] >= lead.low && bytes[1] <= lead.high) length = lead.length;
        break;
    }
    if (length == 0) return Char(1, CharClass::kNoCharacter, first);
    for (unsigned i = 2; i < length; ++i)
        if (!IsContinuation(bytes[i])) return Char(1, CharClass::kNoCharacter, first);
    // C1 controls are U+0080 to U+009F: 0xC2 and their last byte.
    if (first == 0xC2 && bytes[1] < 0xA0) return Char(2, CharClass::kControl, bytes[1]);
    return Char(length, CharClass::kPrintable, 0);
}

TextChar AnsiCharAt(const char* text, const char* end)
{
    const CodePageTable& table = Table();
    if (table.utf8) return Utf8CharAt(text, end);
    const auto byte = static_cast<unsigned char>(text[0]);
    switch (table.single[byte]) {
    case kByteChar: return Char(1, CharClass::kPrintable, byte);
    case kByteControl: return Char(1, CharClass::kControl, byte);
    case kByteNone: return Char(1, CharClass::kNoCharacter, byte);
    default: break;
    }
    if (end - text >= 2 && table.IsPair(byte, static_cast<unsigned char>(text[1]))) return Char(2, CharClass::kPrintable, byte);
    return Char(1, CharClass::kNoCharacter, byte);
}

namespace {

constexpr uint32_t kEveryByte(uint8_t value) { return 0x01010101u * value; }

// Past printable ASCII (0x20 to 0x7F) a word at a time, then byte by
// byte. A byte below 0x20 sets the high bit of (byte - 0x20) while its own
// is clear.
const char* SkipPrintableAscii(const char* text, const char* end)
{
    for (; end - text >= 4; text += 4) {
        uint32_t word;
        std::memcpy(&word, text, sizeof word);
        if (((word | (word - kEveryByte(0x20))) & kEveryByte(0x80)) != 0) break;
    }
    while (text < end && static_cast<unsigned char>(*text) >= 0x20 && static_cast<unsigned char>(*text) < 0x80) ++text;
    return text;
}

}  // namespace

const char* SkipPrintableAnsi(const char* text, const char* end)
{
    const CodePageTable& table = Table();
    if (table.utf8) return SkipPrintableUtf8(text, end);
    while ((text = SkipPrintableAscii(text, end)) < end) {
        const auto byte = static_cast<unsigned char>(*text);
        const uint8_t kind = table.single[byte];
        if (kind == kByteChar) {
            ++text;
        } else if (kind == kByteLead && end - text >= 2 && table.IsPair(byte, static_cast<unsigned char>(text[1]))) {
            text += 2;
        } else {
            break;
        }
    }
    return text;
}

const char* SkipPrintableUtf8(const char* text, const char* end)
{
    while ((text = SkipPrintableAscii(text, end)) < end) {
        const TextChar c = Utf8CharAt(text, end);
        if (c.what != CharClass::kPrintable) break;
        text += c.length;
    }
    return text;
}

const char* SkipPrintableNonAsciiUtf8(const char* text, const char* end)
{
    while (text < end && static_cast<unsigned char>(*text) >= 0x80) {
        const TextChar c = Utf8CharAt(text, end);
        if (c.what != CharClass::kPrintable) break;
        text += c.length;
    }
    return text;
}

void AppendCharEscape(std::string& out, unsigned char value)
{
    static const char kHex[] = "0123456789ABCDEF";
    const char escape[4] = {'\\', 'x', kHex[value >> 4], kHex[value & 0xF]};
    out.append(escape, sizeof escape);
}

void AppendCharEscape(std::wstring& out, unsigned char value)
{
    std::string escape;
    AppendCharEscape(escape, value);
    out.append(escape.begin(), escape.end());
}

std::wstring AnsiToWide(const char* text, size_t length)
{
    std::wstring wide;
    if (length == 0 || length > static_cast<size_t>(INT_MAX)) return wide;
    // Text the code page takes whole, the usual case, in one call.
    wide.resize(length);
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), &wide[0],
                                          static_cast<int>(length));
    if (units > 0) {
        wide.resize(static_cast<size_t>(units));
        return wide;
    }
    wide.clear();
    const char* end = text + length;
    const char* run = text;
    for (const char* at = text; at < end;) {
        const TextChar c = AnsiCharAt(at, end);
        if (c.what != CharClass::kNoCharacter) {
            at += c.length;
            continue;
        }
        AppendConverted(wide, run, static_cast<size_t>(at - run));
        AppendCharEscape(wide, c.shown);
        run = ++at;
    }
    AppendConverted(wide, run, static_cast<size_t>(end - run));
    return wide;
}
