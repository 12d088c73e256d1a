#include "cfgfile/cfg_file_writeback.h"

#include "cfgfile/line_pieces.h"
#include "classlib/replacing_file.h"

namespace {

// Every write counts: a short write (a full disk) fails the whole file.
void WriteBody(const CCfgFileData& record, CArchive& archive)
{
    if (record.m_nKind == kCfgFileBinary || record.m_nKind == kCfgFileUnicode) {
        if (record.m_pBytes && record.m_nByteCount > 0)
            archive.Write(record.m_pBytes, static_cast<UINT>(record.m_nByteCount));
        return;
    }
    // Text and error records: every line of the file with CR-LF, the
    // pieces of a long one joined again.
    for (int i = 0; i < record.m_saLines.GetSize(); ++i) {
        const CString& line = record.m_saLines[i];
        archive.Write(line.c_str(), static_cast<UINT>(line.GetLength()));
        if (!GoesOnInNext(record.m_saLines, i)) archive.Write("\r\n", 2);
    }
}

}  // namespace

int WriteBackCfgFile(const CCfgFileData& record, const CString& targetPath, CFileException* error)
{
    // The captured times go on before the file takes the target's place.
    CFileStatus status = {};
    status.m_ctime = record.m_Status.m_ctime;
    status.m_mtime = record.m_Status.m_mtime;
    return WriteFileBeside(targetPath, [&record](CArchive& archive) { WriteBody(record, archive); }, &status, error);
}

int64_t WriteBackSize(const CCfgFileData& record)
{
    if (record.m_nKind == kCfgFileBinary || record.m_nKind == kCfgFileUnicode)
        return record.m_pBytes && record.m_nByteCount > 0 ? record.m_nByteCount : 0;
    int64_t size = 0;
    for (int i = 0; i < record.m_saLines.GetSize(); ++i)
        size += record.m_saLines[i].GetLength() + (GoesOnInNext(record.m_saLines, i) ? 0 : 2);
    return size;
}

bool HasCapturedSize(const CCfgFileData& record)
{
    // A failed status read leaves zeros; a record never read keeps the
    // default times it was made with, and no size or attribute. A file's
    // attributes are never all clear (0x80 when none is set), and its
    // time may be one a status cannot hold (0): any value beyond those
    // was read.
    const CFileStatus& status = record.m_Status;
    if (status.m_attribute != 0 || status.m_size != 0) return true;
    const int32_t made = DefaultCfgFileTime().GetTime();
    for (const CTime time : {status.m_ctime, status.m_mtime, status.m_atime})
        if (time.GetTime() != 0 && time.GetTime() != made) return true;
    return false;
}

RecordAgainstFile CompareWithCapturedFile(const CCfgFileData& record)
{
    if (!HasCapturedSize(record)) return RecordAgainstFile::unknown;
    // The status keeps the low 32 bits of the size; a record holds less
    // than 2 GB.
    const auto captured = static_cast<int64_t>(static_cast<uint32_t>(record.m_Status.m_size));
    return WriteBackSize(record) == captured ? RecordAgainstFile::gives : RecordAgainstFile::differs;
}

int CCfgFileData::WriteBack(CString targetPath) const { return WriteBackCfgFile(*this, targetPath); }
