// Any bytes as a stored capture, read as the host reads one (a memory file
// under the class library's file and archive). Reading through a 16-byte
// buffer gives the same answer as through the host's 256 KiB one, and what
// reads, stored again and read back, gives equal records, also when the
// second read shares lines with the first. Its report keeps to the width.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_report.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/native/memory_files.h"
#include "host/stored/stored_capture.h"

namespace {

constexpr char kInput[] = "C:\\fuzz\\input.arc";
constexpr char kStored[] = "C:\\fuzz\\stored.arc";
constexpr int kReportWidth = 84;

bool SameLines(const CStringArray& a, const CStringArray& b)
{
    if (a.GetSize() != b.GetSize()) return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (a[i].GetLength() != b[i].GetLength() || std::memcmp(a[i].c_str(), b[i].c_str(), a[i].GetLength()) != 0)
            return false;
    return true;
}

bool SameRecord(const CCfgFileData& a, const CCfgFileData& b)
{
    if (a.m_nKind != b.m_nKind || a.m_strName != b.m_strName || a.m_strFolder != b.m_strFolder ||
        a.m_nByteCount != b.m_nByteCount || !SameLines(a.m_saLines, b.m_saLines))
        return false;
    const bool bytes = a.m_nKind == kCfgFileBinary || a.m_nKind == kCfgFileUnicode;
    if (bytes && a.m_nByteCount > 0 && std::memcmp(a.m_pBytes, b.m_pBytes, static_cast<size_t>(a.m_nByteCount)) != 0)
        return false;
    const CFileStatus &s = a.m_Status, &t = b.m_Status;
    return s.m_ctime.GetTime() == t.m_ctime.GetTime() && s.m_mtime.GetTime() == t.m_mtime.GetTime() &&
           s.m_atime.GetTime() == t.m_atime.GetTime() && s.m_size == t.m_size && s.m_attribute == t.m_attribute;
}

bool SameList(const CCfgFileList& a, const CCfgFileList& b)
{
    if (a.GetCount() != b.GetCount()) return false;
    POSITION p = a.GetHeadPosition(), q = b.GetHeadPosition();
    while (p && q)
        if (!SameRecord(*CCfgFileList::GetNext(p), *CCfgFileList::GetNext(q))) return false;
    return !p && !q;
}

// The list read through an archive buffer of bufferSize bytes.
bool LoadThrough(const char* path, int bufferSize, CCfgFileList& list)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    CArchive archive(&file, CArchive::load, bufferSize);
    return LoadCfgFileList(list, archive) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    memory_files::Clear();
    memory_files::Put(kInput, data, size);

    CCfgFileList list;
    std::string error;
    const bool loaded = LoadStoredCapture(kInput, list, error);
    FUZZ_CHECK(loaded == error.empty());
    CCfgFileList small;
    FUZZ_CHECK(LoadThrough(kInput, 16, small) == loaded);
    if (!loaded) return 0;
    FUZZ_CHECK(SameList(list, small));

    // Its report, as show prints it: no line wider than the width.
    CStringArray report;
    RenderCfgFileList(list, report, kReportWidth);
    for (int i = 0; i < report.GetSize(); ++i) FUZZ_CHECK(report[i].GetLength() <= kReportWidth);

    CFileException failure;
    FUZZ_CHECK(StoreCfgFileList(list, kStored, &failure) == 1);
    CCfgFileList again;
    FUZZ_CHECK(LoadStoredCapture(kStored, again, error));
    FUZZ_CHECK(SameList(list, again));
    CCfgFileList shared;
    FUZZ_CHECK(LoadStoredCapture(kStored, shared, error, &list));
    FUZZ_CHECK(SameList(list, shared));
    return 0;
}
