// The hex dump over any bytes and any prefix: the one-buffer dump into
// buffers of every size up to the whole, and the pieces with offsets past
// 4 GiB. Every line's offset and bytes are read back to the input.
//
// Input: a flags byte (bit 0 CR-LF, bit 1 heading), a prefix length byte,
// the prefix, a buffer-size byte, eight bytes of a piece's start offset,
// then the data.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "util/hex_dump.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the dump's lines back: each is the prefix, the offset, the bytes
// and their characters. Answers the number of bytes the lines show, which
// must be the input's from firstOffset on, in order.
size_t ReadBack(const std::string& text, size_t at, const std::string& prefix, const char* nl, const uint8_t* data,
                size_t count, uint64_t firstOffset)
{
    const size_t nlLength = std::strlen(nl);
    size_t shown = 0;
    while (at < text.size()) {
        FUZZ_CHECK(text.compare(at, prefix.size(), prefix) == 0);
        at += prefix.size();
        uint64_t offset = 0;
        int digits = 0;
        for (int value; at < text.size() && (value = HexValue(text[at])) >= 0; ++at, ++digits)
            offset = offset * 16 + static_cast<uint64_t>(value);
        FUZZ_CHECK(digits >= 4 && digits <= 16);
        FUZZ_CHECK(offset == firstOffset + shown);
        FUZZ_CHECK(text.compare(at, 3, " : ") == 0);
        at += 3;
        size_t onLine = 0;
        for (int slot = 0; slot < 16; ++slot) {
            FUZZ_CHECK(at + 3 <= text.size());
            if (text[at] == ' ') {
                FUZZ_CHECK(text.compare(at, 3, "   ") == 0);
            } else {
                const int high = HexValue(text[at]), low = HexValue(text[at + 1]);
                FUZZ_CHECK(high >= 0 && low >= 0 && text[at + 2] == ' ');
                FUZZ_CHECK(onLine == static_cast<size_t>(slot));  // no gap before a byte
                FUZZ_CHECK(shown + onLine < count);
                FUZZ_CHECK(data[shown + onLine] == high * 16 + low);
                ++onLine;
            }
            at += 3;
            if (slot == 7 || slot == 15) {
                FUZZ_CHECK(text.compare(at, 2, ": ") == 0);
                at += 2;
            }
        }
        FUZZ_CHECK(onLine > 0);
        for (size_t i = 0; i < onLine; ++i, ++at) {
            const uint8_t byte = data[shown + i];
            FUZZ_CHECK(at < text.size());
            FUZZ_CHECK(text[at] == ((byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '.'));
        }
        FUZZ_CHECK(text.compare(at, nlLength, nl) == 0);
        at += nlLength;
        shown += onLine;
        if (onLine < 16) FUZZ_CHECK(at == text.size());  // a short line is the last
    }
    return shown;
}

// The heading and the rule as the layout has them; the position after.
size_t SkipHeading(const std::string& text, const std::string& prefix, const char* nl)
{
    const std::string heading = prefix + "ADDR : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF" + nl +
                                prefix + std::string(75, '-') + nl;
    FUZZ_CHECK(text.compare(0, heading.size(), heading) == 0);
    return heading.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 11) return 0;
    const bool crlf = input[0] & 1, heading = input[0] & 2;
    const size_t prefixLength = input[1] % 16;
    if (size < 2 + prefixLength + 9) return 0;
    std::string prefix(reinterpret_cast<const char*>(input + 2), prefixLength);
    prefix.resize(std::strlen(prefix.c_str()));
    const uint8_t sizeByte = input[2 + prefixLength];
    uint64_t pieceOffset = 0;
    std::memcpy(&pieceOffset, input + 3 + prefixLength, 8);
    pieceOffset &= ~static_cast<uint64_t>(15);
    const uint8_t* data = input + 11 + prefixLength;
    const size_t count = size - 11 - prefixLength;
    if (pieceOffset > UINT64_MAX - count) pieceOffset = 0;
    const char* nl = crlf ? "\r\n" : "\n";

    // The exact bytes of the data, so that a read past them is a report.
    fuzz::ExactBuffer bytes(count);
    if (count > 0) std::memcpy(bytes.get(), data, count);
    const auto* exact = reinterpret_cast<const uint8_t*>(bytes.get());

    // The whole dump, in the size the module asks for.
    const unsigned whole = HexDumpBufferSize(static_cast<unsigned>(count), crlf, prefix.c_str(), heading);
    {
        fuzz::ExactBuffer buffer(whole);
        FUZZ_CHECK(HexDumpEx(buffer.get(), whole, exact, 0, static_cast<unsigned>(count), crlf, prefix.c_str(), heading) == 0);
        const std::string text(buffer.get(), fuzz::BoundedLength(buffer.get(), whole));
        FUZZ_CHECK(text.size() < whole);
        const size_t start = heading ? SkipHeading(text, prefix, nl) : 0;
        FUZZ_CHECK(ReadBack(text, start, prefix, nl, exact, count, 0) == count);
    }
    // A smaller buffer: whole lines only, and the figure says what is left.
    {
        const unsigned smaller = whole > 1 ? 1 + sizeByte % whole : 1;
        fuzz::ExactBuffer buffer(smaller);
        std::memset(buffer.get(), 'X', smaller);
        const unsigned left =
            HexDumpEx(buffer.get(), smaller, exact, 0, static_cast<unsigned>(count), crlf, prefix.c_str(), heading);
        const size_t length = fuzz::BoundedLength(buffer.get(), smaller);
        if (length < smaller) {
            const std::string text(buffer.get(), length);
            const size_t start = heading && !text.empty() ? SkipHeading(text, prefix, nl) : 0;
            const size_t shown = text.empty() ? 0 : ReadBack(text, start, prefix, nl, exact, count, 0);
            FUZZ_CHECK((shown == count) == (left == 0));
        } else {
            // Nothing fitted: the buffer is left alone.
            FUZZ_CHECK(left != 0);
        }
    }
    // The pieces, offsets running on from any multiple of 16.
    {
        const size_t capacity = HexDumpPieceCapacity(count, prefix.c_str(), crlf);
        fuzz::ExactBuffer buffer(capacity);
        const size_t written = HexDumpPiece(buffer.get(), exact, count, pieceOffset, crlf, prefix.c_str());
        FUZZ_CHECK(written <= capacity);
        FUZZ_CHECK(ReadBack(std::string(buffer.get(), written), 0, prefix, nl, exact, count, pieceOffset) == count);
    }
    return 0;
}
