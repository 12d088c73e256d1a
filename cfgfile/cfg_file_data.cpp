#include "cfgfile/cfg_file_data.h"

#include <cstdlib>
#include <cstring>
#include <new>

CTime DefaultCfgFileTime() { return CTime(1970, 12, 31, 12, 12, 0); }

CCfgFileData::CCfgFileData() : m_nKind(kCfgFileError), m_pBytes(nullptr), m_nByteCount(0)
{
    m_Status = CFileStatus{};
    const CTime defaultTime = DefaultCfgFileTime();
    m_Status.m_ctime = defaultTime;
    m_Status.m_mtime = defaultTime;
    m_Status.m_atime = defaultTime;
}

CCfgFileData::~CCfgFileData() { FreeBytes(m_pBytes); }

uint8_t* CCfgFileData::AllocateBytes(int32_t count)
{
    auto* bytes = static_cast<uint8_t*>(std::malloc(count > 0 ? static_cast<size_t>(count) : 1));
    if (!bytes) throw std::bad_alloc();
    return bytes;
}

void CCfgFileData::FreeBytes(uint8_t* bytes) { std::free(bytes); }

void CCfgFileData::SetBytes(uint8_t* bytes, int32_t count)
{
    if (bytes == m_pBytes) {
        m_nByteCount = count;
        return;
    }
    FreeBytes(m_pBytes);
    m_pBytes = bytes;
    m_nByteCount = count;
}

void CCfgFileData::CopyFrom(const CCfgFileData& source)
{
    if (&source == this) return;
    // Every copy gets a real buffer, an empty one for a record without
    // bytes.
    const int32_t count = source.m_pBytes ? source.m_nByteCount : 0;
    uint8_t* bytes = AllocateBytes(count);
    if (count > 0) std::memcpy(bytes, source.m_pBytes, static_cast<size_t>(count));
    SetBytes(bytes, count);
    m_nKind = source.m_nKind;
    m_strName = source.m_strName;
    m_strFolder = source.m_strFolder;
    m_saLines.Copy(source.m_saLines);
    m_Status = source.m_Status;
}
