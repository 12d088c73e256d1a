// A file written beside its target and put in the target's place only once
// it is whole: a full disk, a failed write or a second program holding the
// target leaves the target exactly as it was, and no temporary file behind.
#pragma once

#include <windows.h>

#include <functional>

#include "classlib/archive.h"
#include "classlib/cstring.h"
#include "classlib/file.h"

class CReplacingFile {
public:
    // Checks that the target can be replaced (a file on disk that no other
    // program holds and that is not read-only, or no file yet) and opens a
    // fresh temporary file in the target's folder. Throws CFileException.
    explicit CReplacingFile(const char* targetPath);
    ~CReplacingFile();  // a temporary file not put in place is deleted

    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    CFile& File() { return m_file; }
    const CString& TemporaryPath() const { return m_strTemporary; }

    // Flushes the written bytes to the disk and closes the temporary file;
    // its status can then be set through TemporaryPath().
    void Close();
    // Puts the closed temporary file in the target's place.
    void Replace();

private:
    CString m_strTarget;     // as the caller named it
    CString m_strFolder;     // the target's folder, with its backslash
    CString m_strTemporary;
    CFile m_file;
    bool m_bReplaced = false;
};

// The common use: write fills an archive over the temporary file; once it
// is closed it gets status (when given, as CFile::SetStatus puts it), then
// takes the target's place. 1 on success; 0 on a file exception, with
// *error (when given) filled and naming the target, which stays as it was.
int WriteFileBeside(const char* targetPath, const std::function<void(CArchive&)>& write,
                    const CFileStatus* status = nullptr, CFileException* error = nullptr, int bufferSize = 4096);

// Moves source over an existing target or to a new one: MoveFileExA where
// the platform has it, the renames below where it does not (Windows 95).
void MoveReplacing(const char* source, const char* target);
// The old target is renamed aside, the source renamed into its place, and
// the old one removed only then; if the second rename fails, the old target
// is renamed back.
void MoveReplacingByRenames(const char* source, const char* target);
