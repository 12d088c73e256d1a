// Where a Windows executable keeps its version resource, found by walking
// its resource directory (32-bit images) or resource table (16-bit ones) as
// the platform's version functions do, with every structure they would
// read checked to lie where it must. version.dll reads these structures
// unchecked, so a file whose walk fails is never handed to it.
#pragma once

#include <cstdint>
#include <vector>

#include "fileinfo/byte_source.h"

enum class ResourceWalkResult {
    kFound,             // every version resource's place checked
    kNoVersion,         // no resources, or none of the version type (also: no NE or PE header)
    kHeadersOutside,    // a header, the section table or the 16-bit resource table not within the file
    kDirectoryOutside,  // a directory, an entry or a table record outside the bytes it must lie in
    kCycle,             // a directory that leads back to one above it
    kNotThreeLevels,    // under the version type, no directory at the first two levels or one at the third
    kDataOutside,       // a version resource's bytes not inside one section's raw data within the file
    kTooManyEntries,    // more entries under the version type than any real file has
    kTypeListUnended,   // 16-bit: the resource types run on past their table
    kShiftTooLarge,     // 16-bit: a place that the alignment shift puts beyond 32 bits
};

// One version resource: the file offset of the record that names it (the
// data entry of a 32-bit image, the name record of a 16-bit one), and the
// file offset and size of its bytes.
struct VersionResourcePlace {
    uint64_t recordOffset = 0;
    uint64_t dataOffset = 0;
    uint32_t size = 0;
};

struct VersionResourceWalk {
    ResourceWalkResult result = ResourceWalkResult::kNoVersion;
    std::vector<VersionResourcePlace> places;  // when found, in directory order
};

// Reads only what the walk needs, through file.
VersionResourceWalk WalkVersionResources(ByteSource& file);
