// A file written beside its target and put in the target's place only once
// it is whole: a full disk, a failed write or a second program holding the
// target leaves the target exactly as it was, and no temporary file behind.
//
// The temporary file is "~vsk-HASH-PID-N.tmp" in the target's folder (HASH
// ties it to the target's name, PID to the writing process). A write killed
// half way leaves it; the next write to the same target removes the ones
// whose process is gone, never a live writer's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "classlib/archive.h"
#include "classlib/cstring.h"
#include "classlib/file.h"

class CReplacingFile {
public:
    // Whether Close waits until the written bytes are on the disk. A report
    // that is made again at will (a page) is left to the system's cache,
    // as the text reports written to a file are; files that keep what a
    // user cannot make again (captures, restored files) are forced out.
    enum class Durability { kOnDisk, kCached };

    // Checks that the target can be replaced (a file on disk that no other
    // program holds and that is not read-only, or no file yet), removes the
    // temporary files that killed writes to it left, and opens a fresh
    // temporary file in the target's folder. Throws CFileException.
    explicit CReplacingFile(const char* targetPath, Durability durability = Durability::kOnDisk);
    ~CReplacingFile();  // a temporary file not put in place is deleted

    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    CFile& File() { return m_file; }
    const CString& TemporaryPath() const { return m_strTemporary; }

    // Flushes the written bytes to the disk (kOnDisk) and closes the
    // temporary file; its status can then be set through TemporaryPath().
    void Close();
    // Puts the closed temporary file in the target's place.
    void Replace();

private:
    CString m_strTarget;     // as the caller named it
    CString m_strFolder;     // the target's folder, with its backslash, in a form the temporary name fits beside
    CString m_strTemporary;
    CFile m_file;
    Durability m_durability;
    bool m_bReplaced = false;
};

// The common use: write fills an archive over the temporary file; once it
// is closed it gets status (when given, as CFile::SetStatus puts it), then
// takes the target's place. 1 on success; 0 on a file exception, with
// *error (when given) filled and naming the target, which stays as it was;
// see OldTargetKeptAs for the one case where it does not.
int WriteFileBeside(const char* targetPath, const std::function<void(CArchive&)>& write,
                    const CFileStatus* status = nullptr, CFileException* error = nullptr, int bufferSize = 4096);

// After a failed WriteFileBeside: where the old target now is when the
// fallback replace moved it aside and could not move it back (it is then in
// its folder under another name, which *error names), or empty.
CString OldTargetKeptAs(const CFileException& error, const char* targetPath);

// The functions a replace moves files with: MoveFileExA as looked up (null
// where the platform lacks it) and MoveFileA.
struct MoveFunctions {
    BOOL(WINAPI* moveFileEx)(const char* source, const char* target, DWORD flags);
    BOOL(WINAPI* moveFile)(const char* source, const char* target);
};

// Moves source over an existing target or to a new one: MoveFileExA where
// the platform has it, the renames below where it does not (Windows 95,
// where it is missing or a stub answering ERROR_CALL_NOT_IMPLEMENTED).
void MoveReplacing(const char* source, const char* target);
void MoveReplacing(const char* source, const char* target, const MoveFunctions& functions);
// The old target is renamed aside ("~vsk-HASH-PID-N.old", never removed
// as a leftover), the source renamed into its place, and the old one
// removed only then; if the second rename fails, the old target is renamed
// back, and if that fails too the exception names the aside file.
void MoveReplacingByRenames(const char* source, const char* target);
void MoveReplacingByRenames(const char* source, const char* target, const MoveFunctions& functions);

// The parts of a temporary or aside name: false for any other name.
struct BesideName {
    uint32_t targetHash;
    DWORD processId;
    bool aside;  // ".old", the old target moved aside
};
bool ParseBesideName(const char* fileName, BesideName& parts);
// The hash that ties those names to a target's file name, as Windows
// compares names (letter case aside).
uint32_t TargetNameHash(const char* fileName);
