#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the base64 of size bytes. Pieces of a multiple of 3 bytes, but
// the last, encode as one text: a long value can be written in pieces.
void AppendBase64(std::string& out, const uint8_t* data, size_t size);
