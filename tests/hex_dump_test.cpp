// The hex dump, byte for byte, and its partial dumps into small buffers.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/hex_dump.h"

namespace {

const std::string kHeading = "ADDR : 00 01 02 03 04 05 06 07 : 08 09 0A 0B 0C 0D 0E 0F : 0123456789ABCDEF";
const std::string kRule(75, '-');

std::string Bytes(size_t count, int first = 0x41)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(first + static_cast<int>(i));
    return bytes;
}

// The layout written out by hand for a short dump.
std::string Expected(const std::string& bytes, const std::string& prefix, const std::string& nl, bool heading = true)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text = heading ? prefix + kHeading + nl + prefix + kRule + nl : "";
    for (size_t o = 0; o < bytes.size(); o += 16) {
        char offset[16];
        std::snprintf(offset, sizeof offset, "%04X : ", static_cast<unsigned>(o));
        text += prefix + offset;
        for (size_t i = o; i < o + 16; ++i) {
            if (i < bytes.size()) {
                const auto b = static_cast<unsigned char>(bytes[i]);
                text += hex[b >> 4];
                text += hex[b & 15];
                text += ' ';
            } else {
                text += "   ";
            }
            if (i == o + 7 || i == o + 15) text += ": ";
        }
        for (size_t i = o; i < o + 16 && i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            text += b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
        }
        text += nl;
    }
    return text;
}

std::string Dump(const std::string& bytes, unsigned size, unsigned& result, const char* prefix = "", int crlf = 1,
                 int heading = 1)
{
    std::vector<char> buffer(size + 16, '\x5A');  // guard bytes after the buffer
    result = HexDumpEx(buffer.data(), size, bytes.data(), 0, static_cast<unsigned>(bytes.size()), crlf, prefix, heading);
    for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\x5A') << "wrote past the buffer";
    if (size == 0 || buffer[0] == '\x5A') return "<untouched>";
    return std::string(buffer.data());
}

TEST(HexDumpTest, LayoutForEveryShortLength)
{
    for (size_t count : {0u, 1u, 15u, 16u, 17u, 20u, 33u}) {
        for (const char* prefix : {"", "  "}) {
            for (int crlf : {0, 1}) {
                const std::string bytes = Bytes(count);
                unsigned result = 99;
                EXPECT_EQ(Dump(bytes, 4096, result, prefix, crlf), Expected(bytes, prefix, crlf ? "\r\n" : "\n"))
                    << count << " bytes";
                EXPECT_EQ(result, 0u);
            }
        }
    }
    unsigned result = 0;
    EXPECT_EQ(Dump(Bytes(16), 4096, result),
              kHeading + "\r\n" + kRule + "\r\n" + "0000 : 41 42 43 44 45 46 47 48 : 49 4A 4B 4C 4D 4E 4F 50 : ABCDEFGHIJKLMNOP\r\n");
}

TEST(HexDumpTest, CharacterColumnForEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    unsigned result = 99;
    EXPECT_EQ(Dump(all, 65536, result), Expected(all, "", "\r\n"));
    EXPECT_EQ(result, 0u);
}

TEST(HexDumpTest, SmallBuffers)
{
    const std::string bytes = Bytes(40, 0);
    const unsigned L = 77;  // empty prefix, CR-LF
    const unsigned figure = (40 / 16 + 1) * L + 4;
    unsigned result = 0;
    EXPECT_EQ(Dump(bytes, 2 * L, result), "<untouched>");
    EXPECT_EQ(result, figure);
    EXPECT_EQ(Dump(bytes, 2 * L + 1, result), "<untouched>");
    EXPECT_EQ(result, figure);
    EXPECT_EQ(Dump(bytes, 0, result), "<untouched>");

    // One line short of the whole dump: the first two lines, and the size
    // figure less the 32 bytes that were dumped.
    const std::string whole = Expected(bytes, "", "\r\n");
    std::string partial = Dump(bytes, static_cast<unsigned>(whole.size()) - L + 10, result);
    EXPECT_EQ(partial, Expected(bytes.substr(0, 32), "", "\r\n"));
    EXPECT_EQ(result, figure + 2 * L - 32);
}

// The heading, the rule and whole lines need their NUL too: a buffer of
// exactly their length once cut the last line's end off.
TEST(HexDumpTest, HeadingAndLinesLeaveRoomForTheNul)
{
    const std::string bytes = Bytes(19, 0);
    for (int crlf : {0, 1}) {
        const std::string nl = crlf ? "\r\n" : "\n";
        const unsigned L = 76 + (crlf ? 2 : 1);  // prefix "x"
        unsigned result = 0;
        EXPECT_EQ(Dump(bytes, 3 * L, result, "x", crlf), "<untouched>");
        EXPECT_EQ(result, (19 / 16 + 1) * L + 4);
        EXPECT_EQ(Dump(bytes, 3 * L + 1, result, "x", crlf), Expected(bytes.substr(0, 16), "x", nl));
        EXPECT_EQ(result, (19 / 16 + 1) * L + 4 + 2 * L - 16);
    }
}

TEST(HexDumpTest, WithoutHeadingWholeLinesThatFit)
{
    const std::string bytes = Bytes(40, 0);
    unsigned result = 0;
    EXPECT_EQ(Dump(bytes, 4096, result, "", 1, 0), Expected(bytes, "", "\r\n", false));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(Dump(bytes, 2 * 77 + 1, result, "", 1, 0), Expected(bytes.substr(0, 32), "", "\r\n", false));
    EXPECT_EQ(result, (40 / 16 + 1) * 77 + 4 - 32);
    EXPECT_EQ(Dump(bytes, 77, result, "", 1, 0), "<untouched>");
}

TEST(HexDumpTest, OffsetsBeyond64KiBFitTheirFigure)
{
    // From 0x10000 on, offsets take five digits.
    std::string bytes(0x10020, 'x');
    std::string text(HexDumpBufferSize(static_cast<unsigned>(bytes.size()), 1, "", 1), '\0');
    EXPECT_EQ(HexDumpEx(&text[0], static_cast<unsigned>(text.size()), bytes.data(), 0, static_cast<unsigned>(bytes.size()),
                        1, "", 1),
              0u);
    EXPECT_NE(text.find("\r\n10010 : 78 78"), std::string::npos);
    // A start offset moves the data, not the numbering.
    std::string shifted(4096, '\0');
    const std::string source = "..ABCD";
    HexDumpEx(&shifted[0], 4096, source.data(), 2, 4, 1, "", 0);
    EXPECT_EQ(std::string(shifted.c_str()), Expected("ABCD", "", "\r\n", false));
}

// A dump in pieces keeps one offset width from its first line to its last,
// chosen from the whole dump's size, and the heading's ADDR lines up.
TEST(HexDumpTest, PiecesKeepOneOffsetWidthForTheWholeDump)
{
    const struct {
        uint64_t size;
        int digits;
    } rows[] = {
        {0, 4}, {1, 4}, {0x10000, 4},  // the last line starts at 0xFFF0
        {0x10001, 5}, {0x100000, 5}, {0x100001, 6}, {0x100000000ull, 8}, {0x100000001ull, 9},
    };
    for (const auto& row : rows) EXPECT_EQ(HexDumpOffsetDigits(row.size), row.digits) << row.size;

    const std::string bytes = Bytes(20, 0x41);
    std::vector<char> text(HexDumpPieceCapacity(bytes.size(), "> ", 0));
    std::string piece(text.data(), HexDumpPiece(text.data(), bytes.data(), bytes.size(), 0x20, 0, "> ", 6));
    EXPECT_EQ(piece.substr(0, 13), "> 000020 : 41");
    EXPECT_EQ(piece.substr(piece.find('\n') + 1, 13), "> 000030 : 51");
    // An offset that needs more digits than asked still shows whole.
    piece.assign(text.data(), HexDumpPiece(text.data(), bytes.data(), 16, 0x123450, 0, "", 4));
    EXPECT_EQ(piece.substr(0, 9), "123450 : ");

    std::vector<char> heading(2 * HexDumpLineLength("> ", 1) + 13);
    const std::string wide(heading.data(), HexDumpHeading(heading.data(), heading.size(), "> ", 1, 6));
    EXPECT_EQ(wide, "> ADDR  " + kHeading.substr(4) + "\r\n> " + std::string(77, '-') + "\r\n");
    const std::string usual(heading.data(), HexDumpHeading(heading.data(), heading.size(), "", 0));
    EXPECT_EQ(usual, kHeading + "\n" + kRule + "\n");
}

TEST(HexDumpTest, BufferSizeHoldsTheWholeDump)
{
    const std::string bytes(0x10020, '\x7F');
    for (unsigned count : {0u, 1u, 15u, 16u, 17u, 0x10000u, 0x10020u}) {
        for (const char* prefix : {"", "> "}) {
            for (int crlf : {0, 1}) {
                for (int heading : {0, 1}) {
                    std::string text(HexDumpBufferSize(count, crlf, prefix, heading), '\0');
                    EXPECT_EQ(HexDumpEx(&text[0], static_cast<unsigned>(text.size()), bytes.data(), 0, count, crlf,
                                        prefix, heading),
                              0u)
                        << count << " '" << prefix << "' " << crlf << heading;
                }
            }
        }
    }
}

TEST(HexDumpPropertyTest, RandomDataAndBuffersStayInBounds)
{
    std::mt19937 random(5);
    for (int round = 0; round < 500; ++round) {
        std::string bytes(random() % 200, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        const unsigned size = random() % 2000;
        unsigned result = 0;
        const std::string text = Dump(bytes, size, result, round % 2 ? "> " : "", round % 3 ? 1 : 0);
        if (text == "<untouched>") {
            EXPECT_NE(result, 0u);
            continue;
        }
        EXPECT_LT(text.size(), size);
        // A leading part of the whole dump; result 0 only when it is all of
        // it (the last byte of a text exactly the buffer's size gives way
        // to the NUL).
        const std::string full = Expected(bytes, round % 2 ? "> " : "", round % 3 ? "\r\n" : "\n");
        EXPECT_EQ(full.compare(0, text.size(), text), 0) << round;
        if (result == 0) {
            EXPECT_TRUE(text == full || (full.size() == size && text.size() + 1 == full.size())) << round;
        } else {
            EXPECT_LT(text.size(), full.size()) << round;
        }
    }
}

}  // namespace
