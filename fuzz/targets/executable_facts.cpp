// Any bytes as an executable: the header readers over exact copies of the
// bytes, the whole FILE_DETAILS read over the bytes as a file (time, size,
// headers, checksum, time stamp; the version library is Wine's and not
// there natively), and the version block check over the bytes as a block.
// Nothing reads outside the input.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileinfo/executable_header.h"
#include "fileinfo/version_info.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/native/memory_files.h"

namespace {

constexpr char kPath[] = "C:\\fuzz\\input.exe";
constexpr int kTextCapacity = 32;

uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ExactBuffer exact(size);
    if (size > 0) std::memcpy(exact.get(), data, size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(exact.get());

    // The headers as the readers decide on them, from exact copies.
    int32_t offset = 0;
    ExecutableHeader expected;
    if (IsDosHeader(bytes, size)) {
        expected.kind = kExecutableDos;
        if (NewHeaderOffset(bytes, size, offset)) {
            FUZZ_CHECK(offset == static_cast<int32_t>(Read32(bytes + 0x3C)));
            if (offset >= 0) {
                // The file reader reads 1 KiB from the offset: what lies there.
                const size_t at = static_cast<size_t>(offset) < size ? static_cast<size_t>(offset) : size;
                const size_t length = size - at < 1024 ? size - at : 1024;
                fuzz::ExactBuffer piece(length);
                if (length > 0) std::memcpy(piece.get(), bytes + at, length);
                ClassifyNewHeader(reinterpret_cast<const uint8_t*>(piece.get()), length, expected);
            }
        }
    }

    // The same facts through the file, as fileinfo reads them.
    memory_files::Clear();
    memory_files::Put(kPath, bytes, size);
    const ExecutableHeader header = ReadExecutableHeader(kPath);
    if (offset >= 0) {
        FUZZ_CHECK(header.kind == expected.kind);
        FUZZ_CHECK(header.hasChecksum == expected.hasChecksum && header.checksum == expected.checksum);
        FUZZ_CHECK(header.hasTimeStamp == expected.hasTimeStamp && header.timeStamp == expected.timeStamp);
    }

    FILE_DETAILS details = {};
    std::vector<fuzz::ExactBuffer*> texts;
    for (FILE_DETAILS_TEXT FILE_DETAILS::*slot : kFileDetailsSlots) {
        texts.push_back(new fuzz::ExactBuffer(kTextCapacity));
        (details.*slot).text = texts.back()->get();
        (details.*slot).capacity = kTextCapacity;
    }
    const int flags = GetFileDetails(kPath, &details);
    if (flags != -1) {
        FUZZ_CHECK((flags & FD_SIZE) && details.fileSize == size);
        FUZZ_CHECK(((flags & FD_CHECKSUM) != 0) == header.hasChecksum);
    }
    for (fuzz::ExactBuffer* text : texts) delete text;

    // The version block check over the bytes as a whole block, and the
    // bytes as a FileVersion text (up to their first NUL).
    VersionBlockHoldsTogether(bytes, size);
    const std::string text(reinterpret_cast<const char*>(bytes), fuzz::BoundedLength(exact.get(), size));
    ParseFileVersionText(text.c_str());
    return 0;
}
