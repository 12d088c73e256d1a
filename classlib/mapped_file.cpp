/*
 * Maps the start of an open file in two steps, mapping then view, held in locals until both
 * succeed, so a failed call leaves the object empty with size 0.
 */
#include "classlib/mapped_file.h"

bool MappedFile::Map(HANDLE file, size_t size)
{
    view_.Reset();
    mapping_.Reset();
    size_ = 0;
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);  // an empty mapping is refused by every Windows
        return false;
    }
    UniqueHandle mapping(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, static_cast<DWORD>(size), nullptr));
    if (!mapping) return false;
    UniqueMappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, size));
    if (!view) return false;
    mapping_ = std::move(mapping);
    view_ = std::move(view);
    size_ = size;
    return true;
}
