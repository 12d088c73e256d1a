// The native build's files: named blocks of memory that CreateFileA and the
// calls after it serve, so the class library's file, archive and replacing
// writes run over a fuzz input as they run over a disk file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace memory_files {

// Puts a file of those bytes under the name, replacing any there.
void Put(const std::string& name, const uint8_t* bytes, size_t size);
// The bytes of the file of that name; false when there is none.
bool Get(const std::string& name, std::vector<uint8_t>& bytes);
// Removes every file (the open handles keep their bytes until closed).
void Clear();

}  // namespace memory_files
