#include "fileinfo/resource_walk.h"

#include <algorithm>

#include "fileinfo/executable_header.h"
#include "fileinfo/little_endian.h"

namespace {

using Result = ResourceWalkResult;

constexpr uint32_t kPESignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kNESignature = 0x454E;
constexpr uint64_t k4GiB = uint64_t(1) << 32;

// A real version resource has one name in a few languages; a walk that
// meets more has met damage (or a file made to make the walk slow).
constexpr size_t kMaxVersionEntries = 1024;

// ---- 32-bit images -------------------------------------------------------

// Offsets from the "PE\0\0" signature, and within the optional header.
constexpr size_t kSectionCountField = 4 + 2;
constexpr size_t kOptionalSizeField = 4 + 16;
constexpr size_t kOptionalHeader = 4 + 20;
constexpr size_t kSizeOfImageField = 56;
constexpr size_t kDirectoryCountField32 = 92, kDirectoryCountField64 = 108;
constexpr uint16_t kOptionalMagic32 = 0x10B;
constexpr uint16_t kOptionalMagic64 = 0x20B;
constexpr size_t kSectionHeaderBytes = 40;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr size_t kDirectoryHeaderBytes = 16;
constexpr size_t kDirectoryEntryBytes = 8;
constexpr size_t kDataEntryBytes = 16;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr uint16_t kVersionType = 16;  // RT_VERSION

struct Section {
    uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};

class PeResourceWalk {
public:
    PeResourceWalk(ByteSource& file, uint64_t newHeader) : file_(file), newHeader_(newHeader) {}

    VersionResourceWalk Run()
    {
        // Each step answers kFound to go on.
        uint32_t rootRva = 0;
        Result result = ReadHeaders(rootRva);
        if (result == Result::kFound) result = PlaceRoot(rootRva);
        if (result == Result::kFound) result = WalkRoot();
        if (result == Result::kFound && walk_.places.empty()) result = Result::kNoVersion;
        walk_.result = result;
        if (result != Result::kFound) walk_.places.clear();
        return walk_;
    }

private:
    // The optional header's fields the platform reads, and the section
    // table; kFound when they are all within the file and there is a
    // resource directory.
    Result ReadHeaders(uint32_t& rootRva)
    {
        uint8_t fileHeader[kOptionalHeader + 2];
        if (!file_.ReadAt(newHeader_, fileHeader, sizeof fileHeader)) return Result::kHeadersOutside;
        const uint16_t sectionCount = ReadLe16(fileHeader + kSectionCountField);
        const uint16_t optionalSize = ReadLe16(fileHeader + kOptionalSizeField);
        const uint64_t optional = newHeader_ + kOptionalHeader;
        const uint16_t magic = ReadLe16(fileHeader + kOptionalHeader);
        if (magic != kOptionalMagic32 && magic != kOptionalMagic64) return Result::kNoVersion;
        const size_t countField = magic == kOptionalMagic32 ? kDirectoryCountField32 : kDirectoryCountField64;
        const size_t resourceField = countField + 4 + kResourceDirectoryIndex * 8;
        uint8_t fields[8];
        if (!file_.ReadAt(optional + kSizeOfImageField, fields, 4)) return Result::kHeadersOutside;
        sizeOfImage_ = ReadLe32(fields);
        if (!file_.ReadAt(optional + countField, fields, 4)) return Result::kHeadersOutside;
        if (ReadLe32(fields) <= kResourceDirectoryIndex) return Result::kNoVersion;
        if (!file_.ReadAt(optional + resourceField, fields, 8)) return Result::kHeadersOutside;
        rootRva = ReadLe32(fields);
        if (rootRva == 0) return Result::kNoVersion;

        sections_.resize(sectionCount);
        for (uint16_t i = 0; i < sectionCount; ++i) {
            uint8_t header[kSectionHeaderBytes];
            if (!file_.ReadAt(optional + optionalSize + uint64_t(i) * kSectionHeaderBytes, header, sizeof header))
                return Result::kHeadersOutside;
            sections_[i] = Section{ReadLe32(header + 8), ReadLe32(header + 12), ReadLe32(header + 16), ReadLe32(header + 20)};
        }
        return Result::kFound;
    }

    // The section the platform takes for an RVA: the first whose raw data
    // covers it (in 32-bit arithmetic, so a section that wraps covers
    // nothing).
    const Section* SectionOf(uint64_t rva) const
    {
        for (const Section& s : sections_) {
            const uint64_t end = uint64_t(s.virtualAddress) + s.rawSize;
            if (end <= k4GiB && s.virtualAddress <= rva && rva < end) return &s;
        }
        return nullptr;
    }

    // The section's bytes that are the same whether the file is mapped as
    // an image (by its virtual size) or read flat (by its raw size): both
    // sizes, and the file, bound them.
    uint64_t ReadableBytes(const Section& s) const
    {
        uint64_t bytes = s.rawSize;
        if (s.virtualSize != 0) bytes = std::min<uint64_t>(bytes, s.virtualSize);
        const uint64_t inFile = file_.Size() > s.rawPointer ? file_.Size() - s.rawPointer : 0;
        return std::min(bytes, inFile);
    }

    // Whether another section claims any of [begin, end) of the address
    // space: an image mapping would then show its bytes, not these.
    bool OverlapsAnother(const Section& own, uint64_t begin, uint64_t end) const
    {
        for (const Section& s : sections_) {
            if (&s == &own) continue;
            const uint64_t sEnd = uint64_t(s.virtualAddress) + std::max(s.virtualSize, s.rawSize);
            if (s.virtualAddress < end && begin < sEnd) return true;
        }
        return false;
    }

    // The file offset of [rva, rva + length) when one section's readable
    // bytes hold it, below the image's size, claimed by no other section.
    bool Locate(uint64_t rva, uint64_t length, uint64_t& offset) const
    {
        const Section* s = SectionOf(rva);
        if (!s) return false;
        const uint64_t end = rva + std::max<uint64_t>(length, 1);
        if (end > uint64_t(s->virtualAddress) + ReadableBytes(*s) || end > sizeOfImage_) return false;
        if (OverlapsAnother(*s, rva, end)) return false;
        offset = uint64_t(s->rawPointer) + (rva - s->virtualAddress);
        return true;
    }

    // Directory offsets are from the root, within the root's section.
    Result PlaceRoot(uint32_t rootRva)
    {
        const Section* s = SectionOf(rootRva);
        if (!s) return Result::kDirectoryOutside;
        const uint64_t end = std::min<uint64_t>(uint64_t(s->virtualAddress) + ReadableBytes(*s), sizeOfImage_);
        if (end <= rootRva || OverlapsAnother(*s, rootRva, end)) return Result::kDirectoryOutside;
        rootOffset_ = uint64_t(s->rawPointer) + (rootRva - s->virtualAddress);
        resourceBytes_ = end - rootRva;
        return Result::kFound;
    }

    bool ReadResource(uint64_t offset, void* buffer, size_t length)
    {
        return offset <= resourceBytes_ && length <= resourceBytes_ - offset && file_.ReadAt(rootOffset_ + offset, buffer, length);
    }

    // A directory's entry count (named and numbered) and where the numbered
    // ones start, when the header and every entry lie in the section.
    bool ReadDirectory(uint32_t offset, uint32_t& entries, uint32_t& firstNumbered)
    {
        uint8_t header[kDirectoryHeaderBytes];
        if (!ReadResource(offset, header, sizeof header)) return false;
        firstNumbered = ReadLe16(header + 12);
        entries = firstNumbered + ReadLe16(header + 14);
        return uint64_t(offset) + kDirectoryHeaderBytes + uint64_t(entries) * kDirectoryEntryBytes <= resourceBytes_;
    }

    void ReadEntry(uint32_t directory, uint32_t index, uint32_t& name, uint32_t& target)
    {
        uint8_t entry[kDirectoryEntryBytes] = {};
        ReadResource(uint64_t(directory) + kDirectoryHeaderBytes + uint64_t(index) * kDirectoryEntryBytes, entry, sizeof entry);
        name = ReadLe32(entry);
        target = ReadLe32(entry + 4);
    }

    // The platform looks a type up among the numbered entries by their low
    // word; every one that matches is walked.
    Result WalkRoot()
    {
        uint32_t entries = 0, firstNumbered = 0;
        if (!ReadDirectory(0, entries, firstNumbered)) return Result::kDirectoryOutside;
        for (uint32_t i = firstNumbered; i < entries; ++i) {
            uint32_t name = 0, target = 0;
            ReadEntry(0, i, name, target);
            if ((name & 0xFFFF) != kVersionType) continue;
            if (!(target & kSubdirectoryBit)) return Result::kNotThreeLevels;
            const Result names = WalkNames(target & ~kSubdirectoryBit);
            if (names != Result::kFound) return names;
        }
        return Result::kFound;
    }

    // Level two: every name of the version type is a directory of languages.
    Result WalkNames(uint32_t directory)
    {
        if (directory == 0) return Result::kCycle;
        uint32_t entries = 0, firstNumbered = 0;
        if (!ReadDirectory(directory, entries, firstNumbered)) return Result::kDirectoryOutside;
        for (uint32_t i = 0; i < entries; ++i) {
            if (++visited_ > kMaxVersionEntries) return Result::kTooManyEntries;
            uint32_t name = 0, target = 0;
            ReadEntry(directory, i, name, target);
            if (!(target & kSubdirectoryBit)) return Result::kNotThreeLevels;
            const uint32_t languages = target & ~kSubdirectoryBit;
            if (languages == 0 || languages == directory) return Result::kCycle;
            const Result found = WalkLanguages(languages);
            if (found != Result::kFound) return found;
        }
        return Result::kFound;
    }

    // Level three: every language is a data entry whose bytes lie in a
    // section's raw data within the file.
    Result WalkLanguages(uint32_t directory)
    {
        uint32_t entries = 0, firstNumbered = 0;
        if (!ReadDirectory(directory, entries, firstNumbered)) return Result::kDirectoryOutside;
        for (uint32_t i = 0; i < entries; ++i) {
            if (++visited_ > kMaxVersionEntries) return Result::kTooManyEntries;
            uint32_t name = 0, target = 0;
            ReadEntry(directory, i, name, target);
            if (target & kSubdirectoryBit) return Result::kNotThreeLevels;
            uint8_t data[kDataEntryBytes];
            if (!ReadResource(target, data, sizeof data)) return Result::kDirectoryOutside;
            VersionResourcePlace place;
            place.recordOffset = rootOffset_ + target;
            place.size = ReadLe32(data + 4);
            if (!Locate(ReadLe32(data), place.size, place.dataOffset)) return Result::kDataOutside;
            walk_.places.push_back(place);
        }
        return Result::kFound;
    }

    ByteSource& file_;
    uint64_t newHeader_;
    uint32_t sizeOfImage_ = 0;
    std::vector<Section> sections_;
    uint64_t rootOffset_ = 0;
    uint64_t resourceBytes_ = 0;
    size_t visited_ = 0;
    VersionResourceWalk walk_;
};

// ---- 16-bit executables --------------------------------------------------

constexpr size_t kNEHeaderBytes = 64;  // what the platform reads whole
constexpr size_t kResourceTableField = 0x24;
constexpr size_t kResidentNamesField = 0x26;
constexpr size_t kTypeRecordBytes = 8;
constexpr size_t kNameRecordBytes = 12;
constexpr uint16_t kNEVersionType = 0x8000 | kVersionType;

// The resource table: an alignment shift, then type records (type, count,
// reserved) each followed by its name records (offset and length in
// alignment units, flags, id, reserved), ended by a type of 0. It runs from
// its offset to the resident-name table's.
VersionResourceWalk WalkNEResources(ByteSource& file, uint64_t newHeader)
{
    VersionResourceWalk walk;
    const auto fail = [&walk](Result result) {
        walk.result = result;
        walk.places.clear();
        return walk;
    };
    uint8_t header[kNEHeaderBytes];
    if (!file.ReadAt(newHeader, header, sizeof header)) return fail(Result::kHeadersOutside);
    const uint16_t tableStart = ReadLe16(header + kResourceTableField);
    const uint16_t tableEnd = ReadLe16(header + kResidentNamesField);
    if (tableStart == tableEnd) return fail(Result::kNoVersion);
    if (tableEnd < tableStart) return fail(Result::kHeadersOutside);
    std::vector<uint8_t> table(tableEnd - tableStart);
    const uint64_t tableOffset = newHeader + tableStart;
    if (!file.ReadAt(tableOffset, table.data(), table.size())) return fail(Result::kHeadersOutside);
    if (table.size() < 2) return fail(Result::kTypeListUnended);
    const uint16_t shift = ReadLe16(table.data());

    for (size_t at = 2;;) {
        if (at + 2 > table.size()) return fail(Result::kTypeListUnended);
        const uint16_t type = ReadLe16(&table[at]);
        if (type == 0) break;
        if (at + kTypeRecordBytes > table.size()) return fail(Result::kTypeListUnended);
        const size_t count = ReadLe16(&table[at + 2]);
        const size_t names = at + kTypeRecordBytes;
        const size_t end = names + count * kNameRecordBytes;
        if (end > table.size()) return fail(Result::kDirectoryOutside);
        for (size_t name = names; type == kNEVersionType && name < end; name += kNameRecordBytes) {
            if (shift >= 32) return fail(Result::kShiftTooLarge);
            const uint64_t offset = uint64_t(ReadLe16(&table[name])) << shift;
            const uint64_t length = uint64_t(ReadLe16(&table[name + 2])) << shift;
            if (offset + length >= k4GiB) return fail(Result::kShiftTooLarge);
            if (offset + length > file.Size()) return fail(Result::kDataOutside);
            walk.places.push_back(VersionResourcePlace{tableOffset + name, offset, static_cast<uint32_t>(length)});
        }
        at = end;
    }
    walk.result = walk.places.empty() ? Result::kNoVersion : Result::kFound;
    return walk;
}

}  // namespace

VersionResourceWalk WalkVersionResources(ByteSource& file)
{
    VersionResourceWalk none;
    uint8_t dos[64] = {};
    const size_t dosBytes = static_cast<size_t>(std::min<uint64_t>(file.Size(), sizeof dos));
    int32_t newHeader = 0;
    if (!file.ReadAt(0, dos, dosBytes) || !IsDosHeader(dos, dosBytes) || !NewHeaderOffset(dos, dosBytes, newHeader))
        return none;
    if (newHeader < 0) {
        none.result = Result::kHeadersOutside;
        return none;
    }
    uint8_t signature[4] = {};
    if (!file.ReadAt(uint64_t(newHeader), signature, 2)) return none;
    if (ReadLe16(signature) == kNESignature) return WalkNEResources(file, uint64_t(newHeader));
    if (!file.ReadAt(uint64_t(newHeader), signature, 4) || ReadLe32(signature) != kPESignature) return none;
    return PeResourceWalk(file, uint64_t(newHeader)).Run();
}
