/*
 * Opens stored captures, loads them into a list and words the failures as one-line messages.
 * LoadStoredCapture opens by path and passes the file to LoadOpenStoredCapture, which also takes a
 * file that is already open. CaptureSource uses OpenStoredCapture and StoredCaptureFailure on
 * their own when it maps a capture, so its messages match those given here. File exceptions are
 * caught in this code and turned into messages.
 */
#include "host/stored/stored_capture.h"

#include "classlib/archive.h"
#include "fileinfo/disk_file.h"
#include "host/client/file_access.h"

namespace {

// Nothing at all is no capture, not one of no records.
bool RefuseEmpty(const CFile& file, const std::string& name, std::string& error)
{
    if (file.GetLength() != 0) return true;
    error = name + " is empty, not a stored capture";
    return false;
}

}  // namespace

bool OpenStoredCapture(const std::string& path, CFile& file, std::string& error)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // Attributes that cannot be read are no verdict here: the open below then fails or succeeds by
    // itself and gives the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + " is a folder, not a stored capture";
        return false;
    }
    try {
        // A port is refused by its name, before an open; nothing else
        // that is not on disk is ever read.
        OpenDiskFile(file, path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
        if (!RefuseEmpty(file, path, error)) return false;
    } catch (const CFileException& e) {
        error = "cannot read " + path + ": " + FileFailureReason(e);
        return false;
    }
    return true;
}

std::string StoredCaptureFailure(const std::string& path, const CfgFileLoadError& failure)
{
    // The most specific cause comes first. Of the system errors only lack of memory is named,
    // because it says nothing against the file; everything else is reported as a bad capture.
    if (failure.linesNotHeld != 0)
        return path + " is damaged: " + std::to_string(failure.linesNotHeld) + " lines cannot be held";
    if (failure.osError == ERROR_NOT_ENOUGH_MEMORY)
        return "cannot read " + path + ": " + FileFailureReason(CFileException(failure.cause, failure.osError));
    return path + " is not a stored capture, or it is damaged or truncated";
}

bool LoadStoredCapture(const std::string& path, CCfgFileList& list, std::string& error, const CCfgFileList* sharing)
{
    CFile file;
    if (!OpenStoredCapture(path, file, error)) return false;
    return LoadOpenStoredCapture(file, path, list, error, sharing);
}

bool LoadOpenStoredCapture(CFile& file, const std::string& name, CCfgFileList& list, std::string& error,
                           const CCfgFileList* sharing)
{
    try {
        // Checked again for files that did not come through OpenStoredCapture. The file must stand
        // at its start, as nothing here rewinds it.
        if (!RefuseEmpty(file, name, error)) return false;
        // Large reads: a stored capture runs to tens of megabytes.
        CArchive archive(&file, CArchive::load, 1 << 18);
        // Zeroed, so that a field the loader leaves alone does not pick a wrong message in
        // StoredCaptureFailure.
        CfgFileLoadError failure = {};
        if (!LoadCfgFileList(list, archive, &failure, sharing)) {
            error = StoredCaptureFailure(name, failure);
            return false;
        }
    } catch (const CFileException& e) {
        error = "cannot read " + name + ": " + FileFailureReason(e);
        return false;
    }
    return true;
}
