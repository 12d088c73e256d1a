// The result record GetCfgFileInfo hands to the host.
#pragma once

#include <windows.h>

#include <cstddef>

class CCfgFileList;

constexpr DWORD kCfgInfoHeaderKind = 0x88000000;  // a header carrying a captured-file list

struct CFGINFO_HEADER {
    DWORD size;         // 28, the record's own size
    DWORD kind;         // kCfgInfoHeaderKind
    DWORD reserved[4];
    CCfgFileList* list;
};

static_assert(sizeof(CFGINFO_HEADER) == 28, "the host reads the header in place");
static_assert(offsetof(CFGINFO_HEADER, list) == 24, "list pointer after the reserved words");
