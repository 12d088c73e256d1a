// Any bytes as a text file, cut into lines as the capture reads one (the
// archive's line reader over a memory file, in the caller's block or its
// own buffer). The pieces and their line ends give the bytes back, no
// piece is longer than its bound, and none ends in a lead byte whose trail
// byte went to the next piece.
//
// Input: two bytes of the longest piece, one of the block size, then the
// file.
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/archive.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/native/memory_files.h"

namespace {

constexpr char kPath[] = "C:\\fuzz\\input.txt";

// Whether the piece, walked from its first byte, ends in a lead byte that
// would take the next byte as its trail.
bool EndsInLeadByte(const std::string& piece)
{
    size_t i = 0;
    while (i + 1 < piece.size()) i += (IsDBCSLeadByte(static_cast<BYTE>(piece[i])) && piece[i + 1] != 0) ? 2 : 1;
    return i + 1 == piece.size() && IsDBCSLeadByte(static_cast<BYTE>(piece[i]));
}

void CheckLines(const std::string& input, const std::vector<std::string>& pieces, size_t limit)
{
    size_t at = 0;
    for (const std::string& piece : pieces) {
        FUZZ_CHECK(piece.size() <= limit);
        FUZZ_CHECK(input.compare(at, piece.size(), piece) == 0);
        at += piece.size();
        const bool lineEnd = at < input.size() && (input[at] == '\n' || input[at] == '\r');
        if (piece.size() == limit && !lineEnd && at < input.size() && input[at] != 0)
            FUZZ_CHECK(!EndsInLeadByte(piece));
        if (at < input.size() && input[at] == '\r') {
            ++at;
            if (at < input.size() && input[at] == '\n') ++at;
        } else if (at < input.size() && input[at] == '\n') {
            ++at;
        }
    }
    FUZZ_CHECK(at == input.size());
}

std::vector<std::string> ReadLines(UINT maxLength, int bufferSize, void* block)
{
    CFile file;
    FUZZ_CHECK(file.Open(kPath, CFile::modeRead | CFile::shareDenyNone));
    CArchive archive(&file, CArchive::load, bufferSize, block);
    std::vector<std::string> pieces;
    CString line;
    while (archive.ReadString(line, maxLength)) pieces.emplace_back(line.c_str(), line.GetLength());
    return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const UINT maxLength = (data[0] | (data[1] << 8)) % 1100;
    const int blockSize = 1 + data[2] * 5;
    const std::string input(reinterpret_cast<const char*>(data + 3), size - 3);
    memory_files::Clear();
    memory_files::Put(kPath, data + 3, size - 3);

    const size_t limit = maxLength < 2 ? 2 : maxLength;
    // The archive's own buffer grows to the piece's bound.
    CheckLines(input, ReadLines(maxLength, blockSize, nullptr), limit);
    // A caller's block of exactly its size bounds the piece instead.
    fuzz::ExactBuffer block(static_cast<size_t>(blockSize));
    // (One too small for two bytes and a line end is replaced by the own.)
    const size_t blockLimit =
        limit + 2 > static_cast<size_t>(blockSize) && blockSize >= 4 ? static_cast<size_t>(blockSize) - 2 : limit;
    CheckLines(input, ReadLines(maxLength, blockSize, block.get()), blockLimit);
    return 0;
}
