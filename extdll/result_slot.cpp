/*
 * Keeps one global pointer to the heap header the host reads. Storing overwrites that pointer
 * without freeing what it held, so callers free or clear the slot first.
 */
#include "extdll/result_slot.h"

#include <cstdlib>

#include "cfgfile/cfg_file_list.h"

namespace {
CFGINFO_HEADER* g_result = nullptr;
}

CFGINFO_HEADER* GetResult() { return g_result; }

void ClearResult() { g_result = nullptr; }

void FreeResult()
{
    CFGINFO_HEADER* header = g_result;
    if (!header) return;
    // Only a header of our own kind is known to carry a list.
    if (header->kind == kCfgInfoHeaderKind && header->list) DeleteObject(header->list);
    std::free(header);
    g_result = nullptr;
}

CFGINFO_HEADER* StoreResult(CCfgFileList* list)
{
    // Zeroed memory leaves the reserved words 0; FreeResult pairs this allocation with std::free.
    auto* header = static_cast<CFGINFO_HEADER*>(std::calloc(1, sizeof(CFGINFO_HEADER)));
    if (!header) return nullptr;
    header->size = sizeof(CFGINFO_HEADER);
    header->kind = kCfgInfoHeaderKind;
    header->list = list;
    g_result = header;
    return header;
}
