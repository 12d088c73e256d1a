#include "cfgfile/cfg_file_capture.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "cfgfile/capture_buffers.h"
#include "cfgfile/cfg_file_candidates.h"
#include "cfgfile/record_kind.h"
#include "fileinfo/disk_file.h"
#include "classlib/archive.h"
#include "classlib/file.h"
#include "classlib/string_pool.h"
#include "util/dbcs_string.h"
#include "util/log_bridge.h"
#include "util/resource_ids.h"
#include "util/resource_text.h"

namespace {

// One block for all the reads of a capture: files are read 64 KiB at a time.
constexpr int kReadBlockSize = 64 * 1024;

// Readers and writers elsewhere keep working while the capture reads.
constexpr UINT kCaptureOpen = CFile::modeRead | CFile::shareDenyNone;

void SplitPath(const CString& path, CCfgFileData& record)
{
    const int slash = FindLastBackslash(path);
    if (slash < 1) {
        record.m_strName = path;
        record.m_strFolder.Empty();
    } else {
        record.m_strName = path.Mid(slash + 1);
        record.m_strFolder = path.Left(slash);
    }
}

void ReadText(CFile& file, uint8_t* block, CCfgFileData& record)
{
    CArchive archive(&file, CArchive::load, kReadBlockSize, block);
    CString line;
    size_t held = 0;
    while (archive.ReadString(line, kMaxCapturedLine)) {
        held += StringDataFootprint(line.GetLength()) + sizeof(CString);
        if (held > kMaxTextRecordMemory) throw std::bad_alloc();  // as if the memory had run out
        record.m_saLines.Add(std::move(line));
    }
}

void ReadBytes(CFile& file, uint8_t* block, CCfgFileData& record)
{
    DWORD high = 0;
    const DWORD size = GetFileSize(file.GetHandle(), &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), file.GetFilePath());
    // A record counts its bytes in 32 bits.
    if (high != 0 || size > 0x7FFFFFFF) CFileException::Throw(CFileException::generic, -1, file.GetFilePath());

    record.SetBytes(TakeByteBuffer(static_cast<int32_t>(size)), static_cast<int32_t>(size));
    CArchive archive(&file, CArchive::load, kReadBlockSize, block);
    // A file that shrank meanwhile counts only the bytes that came.
    record.m_nByteCount = static_cast<int32_t>(archive.Read(record.m_pBytes, size));
}

void MakeErrorRecord(const CFileException& error, CCfgFileData& record)
{
    record.m_nKind = kCfgFileError;
    char text[256];
    const char* line = kFileReadError;
    if (error.m_cause == CFileException::fileNotFound && LoadResString(text, sizeof text, IDS_FILE_NOT_FOUND))
        line = text;
    WriteDebugLog(line);
    record.m_saLines.Add(CString(line));
}

}  // namespace

namespace {

// What a capture needs when memory runs out, had before any file is read:
// an error record with its one line, whose text the log line shares. The
// out-of-memory path then allocates nothing.
class OutOfMemoryRecord {
public:
    explicit OutOfMemoryRecord(CTime defaultTime) : line_(kFileReadError), defaultTime_(defaultTime) { Refill(); }

    // Whether the spare record is there (it is given away at each use).
    void Refill()
    {
        if (spare_) return;
        auto record = std::make_unique<CCfgFileData>(defaultTime_);
        record->m_nKind = kCfgFileError;
        record->m_saLines.Add(line_);
        spare_ = std::move(record);
    }

    // The error record in place of failed, named as it is. Allocates nothing.
    std::unique_ptr<CCfgFileData> Take(std::unique_ptr<CCfgFileData> failed) noexcept
    {
        std::unique_ptr<CCfgFileData> record = std::move(spare_);
        record->m_strName = failed->m_strName;  // shared texts: no copy
        record->m_strFolder = failed->m_strFolder;
        failed.reset();  // what the failed record took goes back first
        TrimStringPool();
        WriteDebugLog(line_);
        return record;
    }

private:
    CString line_;
    CTime defaultTime_;
    std::unique_ptr<CCfgFileData> spare_;
};

// The record of one candidate, read through the capture's block.
std::unique_ptr<CCfgFileData> CaptureCandidate(const CString& entry, uint8_t* block, OutOfMemoryRecord& outOfMemory,
                                               CTime defaultTime)
{
    outOfMemory.Refill();
    auto record = std::make_unique<CCfgFileData>(defaultTime);
    const char* afterPrefix = nullptr;
    record->m_nKind = CandidateKind(entry, &afterPrefix);
    const CString path(afterPrefix);
    SplitPath(path, *record);
    WriteDebugLog("    " + path);

    try {
        CFile file;
        OpenDiskFile(file, path, kCaptureOpen);
        if (record->m_nKind == kCfgFileText) ReadText(file, block, *record);
        else ReadBytes(file, block, *record);
        file.GetStatus(record->m_Status);
        file.Close();
    } catch (const CFileException& error) {
        MakeErrorRecord(error, *record);
    } catch (const std::bad_alloc&) {
        // A file too big to hold (a huge log registered by mistake) costs
        // its own record, not the whole capture.
        return outOfMemory.Take(std::move(record));
    }
    return record;
}

}  // namespace

std::unique_ptr<CCfgFileData> CaptureCandidate(const CString& entry)
{
    const LogBridgeScope logging;
    const std::unique_ptr<uint8_t[]> block(new uint8_t[kReadBlockSize]);
    const CTime defaultTime = DefaultCfgFileTime();
    OutOfMemoryRecord outOfMemory(defaultTime);
    return CaptureCandidate(entry, block.get(), outOfMemory, defaultTime);
}

void CaptureCandidates(const std::vector<CString>& candidates, CCfgFileList& list)
{
    const LogBridgeScope logging;  // one look for the log target per capture
    const std::unique_ptr<uint8_t[]> block(new uint8_t[kReadBlockSize]);
    const CTime defaultTime = DefaultCfgFileTime();
    OutOfMemoryRecord outOfMemory(defaultTime);
    for (const CString& entry : candidates) {
        std::unique_ptr<CCfgFileData> record = CaptureCandidate(entry, block.get(), outOfMemory, defaultTime);
        list.AddTail(record.get());
        record.release();
    }
    ReleaseKeptByteBuffers();  // those no record of this capture took
}

void CaptureCfgFiles(CCfgFileList& list)
{
    const LogBridgeScope logging;  // the candidate list logs the registrations it skips
    CaptureCandidates(BuildCandidateList(), list);
}
