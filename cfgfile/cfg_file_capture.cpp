#include "cfgfile/cfg_file_capture.h"

#include <cstring>
#include <memory>
#include <new>

#include "cfgfile/cfg_file_candidates.h"
#include "cfgfile/disk_file.h"
#include "classlib/file.h"
#include "extdll/resource.h"
#include "util/dbcs_string.h"
#include "util/log_bridge.h"
#include "util/resource_text.h"

namespace {

constexpr int kArchiveBuffer = 4096;

// Readers and writers elsewhere keep working while the capture reads.
constexpr UINT kCaptureOpen = CFile::modeRead | CFile::shareDenyNone;

// Consumes the end of a line that starts at the next byte, if one does.
void SkipLineEnd(CArchive& archive)
{
    const int next = archive.PeekByte();
    if (next == '\n') {
        archive.ReadByte();
    } else if (next == '\r') {
        archive.ReadByte();
        if (archive.PeekByte() == '\n') archive.ReadByte();
    }
}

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

void ReadText(CFile& file, CCfgFileData& record)
{
    CArchive archive(&file, CArchive::load, kArchiveBuffer);
    char line[kMaxCapturedLine + 1];
    int length = 0;
    while (ReadCapturedLine(archive, line, length)) record.m_saLines.Add(CString(line, length));
}

void ReadBytes(CFile& file, CCfgFileData& record)
{
    DWORD high = 0;
    const DWORD size = GetFileSize(file.GetHandle(), &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), file.GetFilePath());
    // A record counts its bytes in 32 bits.
    if (high != 0 || size > 0x7FFFFFFF) CFileException::Throw(CFileException::generic, -1, file.GetFilePath());

    record.SetBytes(CCfgFileData::AllocateBytes(static_cast<int32_t>(size)), static_cast<int32_t>(size));
    // Fresh pages fault in about twice as fast when touched here as inside
    // the read (measured under Wine), and the read then runs at copy speed.
    for (DWORD page = 0; page < size; page += 4096) record.m_pBytes[page] = 0;
    CArchive archive(&file, CArchive::load, kArchiveBuffer);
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

bool ReadCapturedLine(CArchive& archive, char (&buffer)[kMaxCapturedLine + 1], int& length)
{
    length = 0;
    bool readAny = false;
    for (;;) {
        const int c = archive.ReadByte();
        if (c < 0) break;
        readAny = true;
        if (c == '\n') break;
        if (c == '\r') {
            if (archive.PeekByte() == '\n') archive.ReadByte();
            break;
        }
        buffer[length++] = static_cast<char>(c);
        if (length == kMaxCapturedLine) {
            SkipLineEnd(archive);
            break;
        }
    }
    buffer[length] = '\0';
    return readAny;
}

CCfgFileData* CaptureCandidate(const CString& entry)
{
    auto record = std::make_unique<CCfgFileData>();
    CString path = entry;
    record->m_nKind = kCfgFileText;
    if (std::strncmp(entry, "<BIN>", 5) == 0) {
        record->m_nKind = kCfgFileBinary;
        path = entry.Mid(5);
    } else if (std::strncmp(entry, "<UTF>", 5) == 0) {
        record->m_nKind = kCfgFileUnicode;
        path = entry.Mid(5);
    }
    SplitPath(path, *record);
    WriteDebugLog("    " + path);

    try {
        CFile file;
        OpenDiskFile(file, path, kCaptureOpen);
        if (record->m_nKind == kCfgFileText) ReadText(file, *record);
        else ReadBytes(file, *record);
        file.GetStatus(record->m_Status);
        file.Close();
    } catch (const CFileException& error) {
        MakeErrorRecord(error, *record);
    } catch (const std::bad_alloc&) {
        // A file too big for the address space (a huge log registered by
        // mistake) costs its own record, not the whole capture.
        record->SetBytes(nullptr, 0);
        MakeErrorRecord(CFileException(CFileException::generic), *record);
    }
    return record.release();
}

void CaptureCandidates(const std::vector<CString>& candidates, CCfgFileList& list)
{
    const LogBridgeScope logging;  // one look for the log target per capture
    for (const CString& entry : candidates) {
        std::unique_ptr<CCfgFileData> record(CaptureCandidate(entry));
        list.AddTail(record.get());
        record.release();
    }
}

void CaptureCfgFiles(CCfgFileList& list) { CaptureCandidates(BuildCandidateList(), list); }
