// A file's bytes mapped read-only into the address space: the mapping and
// its view owned together, given back in the right order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "classlib/unique_resource.h"

using UniqueMappedView = UniqueResource<const void*, UnmapViewOfFile>;

class MappedFile {
public:
    // The first size bytes (at least 1) of an open file, read-only; false,
    // with the platform's last error, when the mapping cannot be made (the
    // address space has no room for it). The file must stay open and
    // unwritten while the view is read: open it denying writers.
    bool Map(HANDLE file, size_t size);

    const uint8_t* Data() const { return static_cast<const uint8_t*>(view_.Get()); }
    size_t Size() const { return size_; }

private:
    UniqueHandle mapping_;
    UniqueMappedView view_;  // given back before the mapping
    size_t size_ = 0;
};
