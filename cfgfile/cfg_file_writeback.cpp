#include "cfgfile/cfg_file_writeback.h"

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
    // Text and error records: every line with CR-LF, long ones whole.
    for (int i = 0; i < record.m_saLines.GetSize(); ++i) {
        const CString& line = record.m_saLines[i];
        archive.Write(line.c_str(), static_cast<UINT>(line.GetLength()));
        archive.Write("\r\n", 2);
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

int CCfgFileData::WriteBack(CString targetPath) const { return WriteBackCfgFile(*this, targetPath); }
