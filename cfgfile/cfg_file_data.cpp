#include "cfgfile/cfg_file_data.h"

#include <cstdlib>
#include <cstring>
#include <new>

CTime DefaultCfgFileTime() { return CTime(1970, 12, 31, 12, 12, 0); }

CCfgFileData::CCfgFileData() : CCfgFileData(DefaultCfgFileTime()) {}

CCfgFileData::CCfgFileData(CTime defaultTime) : m_nKind(kCfgFileError), m_pBytes(nullptr), m_nByteCount(0)
{
    m_Status = CFileStatus{};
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

namespace {

// Every empty text points to its module's one empty text, which lives in
// that module's image: a copy takes this module's own, so that it outlives
// a module unloaded after the copy (the host's fresh capture). A text block
// may outlive its module: the string pool gives it back either way.
CString OwnText(const CString& text) { return text.IsEmpty() ? CString() : text; }

void CopyLines(CStringArray& target, const CStringArray& source)
{
    target.Copy(source);
    for (int i = 0; i < target.GetSize(); ++i)
        if (target[i].IsEmpty()) target.ElementAt(i).Empty();
}

}  // namespace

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
    m_strName = OwnText(source.m_strName);
    m_strFolder = OwnText(source.m_strFolder);
    CopyLines(m_saLines, source.m_saLines);
    m_Status = source.m_Status;
}
