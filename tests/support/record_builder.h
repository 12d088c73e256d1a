// Records built by the tests and the benchmarks as the capture leaves them:
// a test says only its folder, name, kind, lines or bytes and the status
// fields it looks at. Header-only, so that the benchmarks take it without
// the test framework.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_data.h"

namespace test {

// A record of kind, its folder and name in code-page bytes as given;
// nothing read yet. The caller (or the list it is added to) owns it.
inline CCfgFileData* NewRecord(int32_t kind, const std::string& folder, const std::string& name)
{
    auto* record = new CCfgFileData;
    record->m_strFolder = CString(folder.data(), static_cast<int>(folder.size()));
    record->m_strName = CString(name.data(), static_cast<int>(name.size()));
    record->m_nKind = kind;
    return record;
}

// Lines in code-page bytes, added as they are (a NUL inside included).
inline CCfgFileData* WithLines(CCfgFileData* record, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) record->m_saLines.Add(CString(line.data(), static_cast<int>(line.size())));
    return record;
}

// The captured bytes of a binary or Unicode record (the status's size is
// the caller's).
inline CCfgFileData* WithBytes(CCfgFileData* record, const std::string& bytes)
{
    const int32_t count = static_cast<int32_t>(bytes.size());
    uint8_t* buffer = CCfgFileData::AllocateBytes(count);
    if (count > 0) std::memcpy(buffer, bytes.data(), bytes.size());
    record->SetBytes(buffer, count);
    return record;
}

// UTF-16 little-endian with its byte-order mark, as a Unicode record holds
// its text.
inline std::string Utf16LeWithMark(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (const wchar_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}

}  // namespace test
