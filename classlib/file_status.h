// A file's status as the host reads it in place inside a captured record.
#pragma once

#include <windows.h>

#include <cstddef>

#include "classlib/time.h"

struct CFileStatus {
    CTime m_ctime;        // creation
    CTime m_mtime;        // last write
    CTime m_atime;        // last access
    LONG m_size;          // low 32 bits of the size
    BYTE m_attribute;     // low byte of the attributes
    BYTE _m_padding;
    char m_szFullName[MAX_PATH];  // absolute path
};

static_assert(sizeof(CFileStatus) == 280, "the host reads the file status in place");
static_assert(offsetof(CFileStatus, m_size) == 12, "size after the three times");
static_assert(offsetof(CFileStatus, m_attribute) == 16, "attribute byte after the size");
static_assert(offsetof(CFileStatus, m_szFullName) == 18, "full path after the padding");
