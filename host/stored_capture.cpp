/*
 * Reads a stored capture from disk into a list and turns each failure it meets into a one-line
 * message that names the path. Folders and empty files are refused before the archive is read; a
 * CFileException from opening or reading ends in the same false result.
 */
#include "host/stored_capture.h"

#include "cfgfile/cfg_file_archive.h"
#include "fileinfo/disk_file.h"
#include "classlib/archive.h"

bool LoadStoredCapture(const std::string& path, CCfgFileList& list, std::string& error, const CCfgFileList* sharing)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would
    // pass for a folder. A missing file goes on to the open, which supplies the reason.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + " is a folder, not a stored capture";
        return false;
    }
    try {
        // A port is refused by its name, before an open; nothing else
        // that is not on disk is ever read.
        CFile file;
        OpenDiskFile(file, path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
        if (file.GetLength() == 0) {
            error = path + " is empty, not a stored capture";
            return false;
        }
        // Large reads: a stored capture runs to tens of megabytes.
        CArchive archive(&file, CArchive::load, 1 << 18);
        CfgFileLoadError failure = {};
        if (!LoadCfgFileList(list, archive, &failure, sharing)) {
            // The specific causes come first; the last message covers whatever neither of them
            // explains.
            if (failure.linesNotHeld != 0)
                error = path + " is damaged: " + std::to_string(failure.linesNotHeld) + " lines cannot be held";
            else if (failure.osError == ERROR_NOT_ENOUGH_MEMORY)
                error = "cannot read " + path + ": " + CFileException(failure.cause, failure.osError).Reason();
            else
                error = path + " is not a stored capture, or it is damaged or truncated";
            return false;
        }
    } catch (const CFileException& e) {
        error = "cannot read " + path + ": " + e.Reason();
        return false;
    }
    return true;
}
