#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string EncodeBase64(const uint8_t* data, size_t size);
