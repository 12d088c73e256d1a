// What the benchmarks share.
#pragma once

#include <windows.h>

#include <cstddef>

// Committed private memory of the process, walked region by region (Wine
// leaves the process memory counters at 0).
inline size_t PrivateBytes()
{
    size_t total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (char* address = nullptr; VirtualQuery(address, &info, sizeof info) == sizeof info;
         address = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        if (static_cast<char*>(info.BaseAddress) + info.RegionSize < address) break;
    }
    return total;
}
