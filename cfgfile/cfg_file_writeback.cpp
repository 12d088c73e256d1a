#include "cfgfile/cfg_file_writeback.h"

#include "classlib/archive.h"
#include "classlib/file.h"

namespace {

void WriteBody(const CCfgFileData& record, CArchive& archive)
{
    if (record.m_nKind == kCfgFileBinary || record.m_nKind == kCfgFileUnicode) {
        try {
            if (record.m_pBytes && record.m_nByteCount > 0)
                archive.Write(record.m_pBytes, static_cast<UINT>(record.m_nByteCount));
        } catch (const CFileException&) {
            // What could be written stays; closing tells whether it landed.
        }
        return;
    }
    // Text and error records: every line with CR-LF, long ones whole.
    try {
        for (int i = 0; i < record.m_saLines.GetSize(); ++i) {
            const CString& line = record.m_saLines[i];
            archive.Write(line.c_str(), static_cast<UINT>(line.GetLength()));
            archive.Write("\r\n", 2);
        }
    } catch (const CFileException&) {
        // The lines written so far stay.
    }
}

}  // namespace

int WriteBackCfgFile(const CCfgFileData& record, const CString& targetPath)
{
    bool created = false;
    try {
        CFile file(targetPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        created = true;
        CArchive archive(&file, CArchive::store, 4096);
        WriteBody(record, archive);
        archive.Close();
        file.Close();
    } catch (const CFileException&) {
        // Only a file this write made is taken away: a target that could not
        // even be opened is someone else's and stays.
        if (created) {
            try {
                CFile::Remove(targetPath);
            } catch (const CFileException&) {
                // The result already says it failed.
            }
        }
        return 0;
    }

    CFileStatus status = {};
    status.m_ctime = record.m_Status.m_ctime;
    status.m_mtime = record.m_Status.m_mtime;
    try {
        CFile::SetStatus(targetPath, status);
    } catch (const CFileException&) {
        return 0;
    }
    return 1;
}

int CCfgFileData::WriteBack(CString targetPath) const { return WriteBackCfgFile(*this, targetPath); }
