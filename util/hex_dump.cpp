#include "util/hex_dump.h"

#include <cstring>

namespace {

constexpr char kHeading[] = "ADDR : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF";
constexpr size_t kBodyWidth = 75;
constexpr char kHex[] = "0123456789ABCDEF";

// Appends into the caller's buffer, cut to size - 1 and always ended.
class BoundedText {
public:
    BoundedText(char* buffer, size_t size) : out_(buffer), room_(size > 0 ? size - 1 : 0) {}
    ~BoundedText() { out_[used_] = '\0'; }
    void Append(const char* text, size_t length)
    {
        if (length > room_ - used_) length = room_ - used_;
        std::memcpy(out_ + used_, text, length);
        used_ += length;
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    // Room for length bytes at the end, or null near the buffer's end.
    char* Reserve(size_t length) { return room_ - used_ >= length ? out_ + used_ : nullptr; }
    void Commit(size_t length) { used_ += length; }

private:
    char* out_;
    size_t room_;
    size_t used_ = 0;
};

// Offsets have at least four upper-case hexadecimal digits, and more from
// 64 KiB on: such lines are longer than the 75 characters of the layout.
template <typename Offset>
int OffsetDigits(Offset offset)
{
    constexpr int kMaxDigits = 2 * sizeof(Offset);
    int digits = 4;
    while (digits < kMaxDigits && (offset >> (4 * digits)) != 0) ++digits;
    return digits;
}

// The characters the lines from offset 0 up to (not including) end carry
// beyond 75 each.
unsigned ExtraDigits(unsigned end)
{
    unsigned extra = 0;
    for (int digits = 5; digits <= 8; ++digits) {
        const unsigned first = 1u << (4 * (digits - 1));  // the first offset with this many digits
        if (end <= first) break;
        extra += ((end - first + 15) / 16);
    }
    return extra;
}

// "XX " for every byte value, and the character column's view of it.
struct ByteTables {
    char hex[256][4];
    char shown[256];
    ByteTables()
    {
        for (int b = 0; b < 256; ++b) {
            hex[b][0] = kHex[b >> 4];
            hex[b][1] = kHex[b & 0xF];
            hex[b][2] = ' ';
            hex[b][3] = '\0';
            // Bytes from 0x80 up are negative as signed 8-bit values.
            const auto value = static_cast<int8_t>(b);
            shown[b] = value >= 0x20 && value <= 0x7E ? static_cast<char>(b) : '.';
        }
    }
};
const ByteTables kTables;

// One data line into line, its offset in at least minDigits digits;
// returns its length (without prefix and end).
template <typename Offset>
size_t FormatLine(char* line, const uint8_t* bytes, Offset offset, size_t available, int minDigits = 4)
{
    char* p = line;
    const int needed = OffsetDigits(offset);
    const int digits = needed > minDigits ? needed : minDigits;
    for (int d = digits - 1; d >= 0; --d) *p++ = kHex[(offset >> (4 * d)) & 0xF];
    std::memcpy(p, " : ", 3);
    p += 3;
    if (available >= 16) {
        for (unsigned i = 0; i < 8; ++i, p += 3) std::memcpy(p, kTables.hex[bytes[i]], 4);
        std::memcpy(p, ": ", 2);
        p += 2;
        for (unsigned i = 8; i < 16; ++i, p += 3) std::memcpy(p, kTables.hex[bytes[i]], 4);
        std::memcpy(p, ": ", 2);
        p += 2;
        for (unsigned i = 0; i < 16; ++i) p[i] = kTables.shown[bytes[i]];
        return static_cast<size_t>(p + 16 - line);
    }
    for (unsigned i = 0; i < 16; ++i, p += 3) {
        std::memcpy(p, i < available ? kTables.hex[bytes[i]] : "   ", 3);
        if (i == 7 || i == 15) {
            std::memcpy(p + 3, ": ", 2);
            p += 2;
        }
    }
    for (unsigned i = 0; i < available; ++i) *p++ = kTables.shown[bytes[i]];
    return static_cast<size_t>(p - line);
}

// The heading's "ADDR" and its rule are as wide as the offsets: four
// digits in the module's layout, more for a dump with wider offsets.
void WriteHeading(BoundedText& text, const char* prefix, size_t prefixLength, const char* nl, int digits = 4)
{
    const size_t widening = digits > 4 ? static_cast<size_t>(digits - 4) : 0;
    text.Append(prefix, prefixLength);
    text.Append(kHeading, 4);
    for (size_t i = 0; i < widening; ++i) text.Append(" ", 1);
    text.Append(kHeading + 4);
    text.Append(nl);
    char rule[kBodyWidth + 12];
    std::memset(rule, '-', sizeof rule);
    text.Append(prefix, prefixLength);
    text.Append(rule, kBodyWidth + widening);
    text.Append(nl);
}

}  // namespace

size_t HexDumpLineLength(const char* prefix, int crlf)
{
    return (prefix ? std::strlen(prefix) : 0) + kBodyWidth + (crlf ? 2 : 1);
}

unsigned HexDumpEx(char* buffer, unsigned size, const void* data, unsigned start, unsigned count, int crlf,
                   const char* prefix, int heading)
{
    if (!prefix) prefix = "";
    const char* nl = crlf ? "\r\n" : "\n";
    const size_t prefixLength = std::strlen(prefix);
    const unsigned L = static_cast<unsigned>(HexDumpLineLength(prefix, crlf));
    unsigned needed = (count / 16 + 1) * L + 4 + ExtraDigits(count);

    unsigned limit = 0;
    if (heading) {
        if (size <= 2 * L) return needed;
        // Whole lines after the heading and the rule that fit with the
        // terminating NUL, each L long up to 64 KiB and a character longer
        // for every further offset digit.
        unsigned lines = (size - 1) / L - 2;
        while (lines > 0 && (2 + lines) * static_cast<uint64_t>(L) + ExtraDigits(lines * 16) > size - 1) --lines;
        if (lines == 0) return needed;
        limit = lines * 16;
        needed += 2 * L;
    } else {
        // Whole lines that fit with the terminating NUL.
        unsigned lines = size > 0 ? (size - 1) / L : 0;
        while (lines > 0 && lines * static_cast<uint64_t>(L) + ExtraDigits(lines * 16) > size - 1) --lines;
        if (lines == 0) return needed;
        limit = lines * 16;
    }
    if (limit < count) {
        needed -= limit;
    } else {
        limit = count;
        needed = 0;
    }

    BoundedText text(buffer, size);
    if (heading) WriteHeading(text, prefix, prefixLength, nl);
    const auto* bytes = static_cast<const uint8_t*>(data) + start;
    const size_t nlLength = crlf ? 2 : 1;
    char line[kBodyWidth + 16];
    for (unsigned offset = 0; offset < limit; offset += 16) {
        // Straight into the buffer while a whole line fits, else bounded.
        if (char* out = text.Reserve(prefixLength + kBodyWidth + 4 + nlLength)) {
            std::memcpy(out, prefix, prefixLength);
            size_t length = prefixLength + FormatLine(out + prefixLength, bytes + offset, offset, limit - offset);
            std::memcpy(out + length, nl, nlLength);
            text.Commit(length + nlLength);
            continue;
        }
        text.Append(prefix, prefixLength);
        text.Append(line, FormatLine(line, bytes + offset, offset, limit - offset));
        text.Append(nl);
    }
    return needed;
}

unsigned HexDump(char* buffer, unsigned size, const void* data, unsigned count, int crlf, const char* prefix)
{
    return HexDumpEx(buffer, size, data, 0, count, crlf, prefix, 1);
}

int HexDumpOffsetDigits(uint64_t size)
{
    return size == 0 ? 4 : OffsetDigits((size - 1) / 16 * 16);
}

size_t HexDumpHeading(char* buffer, size_t size, const char* prefix, int crlf, int digits)
{
    if (!prefix) prefix = "";
    {
        BoundedText text(buffer, size);
        WriteHeading(text, prefix, std::strlen(prefix), crlf ? "\r\n" : "\n", digits > 16 ? 16 : digits);
    }
    return std::strlen(buffer);
}

size_t HexDumpPieceCapacity(size_t count, const char* prefix, int crlf)
{
    // Every line at its longest: sixteen offset digits instead of four.
    return (count / 16 + 1) * (HexDumpLineLength(prefix, crlf) + 12);
}

size_t HexDumpPiece(char* buffer, const void* data, size_t count, uint64_t offset, int crlf, const char* prefix,
                    int digits)
{
    if (!prefix) prefix = "";
    const size_t prefixLength = std::strlen(prefix);
    const size_t nlLength = crlf ? 2 : 1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    char* out = buffer;
    for (size_t done = 0; done < count; done += 16) {
        std::memcpy(out, prefix, prefixLength);
        out += prefixLength;
        out += FormatLine(out, bytes + done, offset + done, count - done, digits);
        std::memcpy(out, crlf ? "\r\n" : "\n", nlLength);
        out += nlLength;
    }
    return static_cast<size_t>(out - buffer);
}

unsigned HexDumpBufferSize(unsigned count, int crlf, const char* prefix, int heading)
{
    const unsigned figure = HexDumpEx(nullptr, 0, nullptr, 0, count, crlf, prefix, heading);
    return figure + 2 * static_cast<unsigned>(HexDumpLineLength(prefix, crlf)) + 1;
}
