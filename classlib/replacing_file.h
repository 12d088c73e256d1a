// A file written beside its target and put in the target's place only once
// it is whole: a full disk, a failed write or a second program holding the
// target leaves the target exactly as it was, and no temporary file behind.
//
// The temporary file "~vsk-HASH-PID-N.tmp" in the target's folder is made
// once, exclusively, and everything after goes through that one handle: the
// bytes, the times, and on the NT family the rename over the target. There
// it is marked for deletion while it is written, so that a writer killed
// half way leaves nothing: no file is ever removed because of its name.
// Windows 95, 98 and Me rename by name; there the path is checked to name
// the written file (volume serial and file index, and no link) before each
// move, and a write that finds it swapped is refused.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "classlib/archive.h"
#include "classlib/cstring.h"
#include "classlib/file.h"
#include "classlib/file_identity.h"

// The functions a replace moves files with: MoveFileExA as looked up (null
// where the platform lacks it) and MoveFileA.
struct MoveFunctions {
    BOOL(WINAPI* moveFileEx)(const char* source, const char* target, DWORD flags);
    BOOL(WINAPI* moveFile)(const char* source, const char* target);
};

// The platform's calls a replacing write takes, looked up at run time.
struct ReplaceFunctions {
    // NtSetInformationFile and RtlNtStatusToDosError of the NT family: a
    // rename and a delete on close through the handle. Null on Windows 95,
    // 98 and Me (Wine keeps its ntdll under those settings), which take the
    // renames by name of moves.
    LONG(WINAPI* setInformation)(HANDLE file, void* ioStatus, void* information, ULONG length, int informationClass);
    ULONG(WINAPI* statusToError)(LONG status);
    MoveFunctions moves;
};
ReplaceFunctions PlatformReplaceFunctions();

class CReplacingFile {
public:
    // Whether Replace waits until the written bytes are on the disk. A
    // report that is made again at will (a page) is left to the system's
    // cache, as the text reports written to a file are; files that keep
    // what a user cannot make again (captures, restored files) are forced
    // out.
    enum class Durability { kOnDisk, kCached };

    // Checks that the target can be replaced (a file on disk that no other
    // program holds and that is not read-only, or no file yet) and makes a
    // fresh temporary file in the target's folder. Throws CFileException.
    explicit CReplacingFile(const char* targetPath, Durability durability = Durability::kOnDisk);
    CReplacingFile(const char* targetPath, Durability durability, const ReplaceFunctions& functions);
    // A temporary file not put in place goes: the system deletes it as its
    // handle closes (NT), or it is removed once its path is shown to name it.
    ~CReplacingFile();

    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    CFile& File() { return m_file; }
    const CString& TemporaryPath() const { return m_strTemporary; }
    // Whether the NT family's way is taken: rename and delete through the handle.
    bool ThroughHandle() const { return m_bThroughHandle; }

    // Puts times and attributes on the written file, as CFile::SetStatus
    // does, through its handle where the platform can.
    void SetStatus(const CFileStatus& status);
    // Forces the bytes out (kOnDisk) and puts the file in the target's place.
    void Replace();

private:
    void ReplaceThroughHandle();
    void ReplaceByName();
    // Throws unless the temporary path still names the file being written.
    void CheckTemporaryIsOurs() const;
    bool TemporaryIsOurs() const;
    bool SetDeleteOnClose(bool remove);

    CString m_strTarget;     // as the caller named it
    CString m_strFolder;     // the target's folder, with its backslash, in a form the temporary name fits beside
    CString m_strLeaf;       // the temporary file's name
    CString m_strTemporary;  // m_strFolder + m_strLeaf
    CFile m_file;
    FileIdentity m_identity;  // of the temporary file, from its handle
    ReplaceFunctions m_functions;
    Durability m_durability;
    bool m_bThroughHandle = false;
    bool m_bAttributes = false;  // attributes to put on by name (no handle way)
    DWORD m_dwAttributes = 0;
    bool m_bReplaced = false;
};

// The common use: write fills an archive over the temporary file; it then
// gets status (when given, as CFile::SetStatus puts it) and takes the
// target's place. 1 on success; 0 on a file exception, with *error (when
// given) filled and naming the target, which stays as it was; see
// OldTargetKeptAs for the one case where it does not.
int WriteFileBeside(const char* targetPath, const std::function<void(CArchive&)>& write,
                    const CFileStatus* status = nullptr, CFileException* error = nullptr, int bufferSize = 4096);

// After a failed WriteFileBeside: where the old target now is when the
// fallback replace moved it aside and could not move it back (it is then in
// its folder under another name, which *error names), or empty.
CString OldTargetKeptAs(const CFileException& error, const char* targetPath);

// Moves source over an existing target or to a new one: MoveFileExA where
// the platform has it, the renames below where it does not (Windows 95,
// where it is missing or a stub answering ERROR_CALL_NOT_IMPLEMENTED).
// With sourceIs, the source path must still name that file, not through a
// link, right before it moves; otherwise nothing moves and the failure is
// ERROR_FILE_INVALID.
void MoveReplacing(const char* source, const char* target);
void MoveReplacing(const char* source, const char* target, const MoveFunctions& functions,
                   const FileIdentity* sourceIs = nullptr);
// The old target is renamed aside ("~vsk-HASH-PID-N.old"), the source
// renamed into its place, and the old one removed only then, when the
// aside name still names it itself (a link put there stays, and so does
// what it leads to); if the second rename fails, the old target is renamed
// back, and if that fails too the exception names the aside file. A target
// that is a link is refused (ERROR_CANT_RESOLVE_FILENAME): it could only be
// removed through the file it leads to.
void MoveReplacingByRenames(const char* source, const char* target);
void MoveReplacingByRenames(const char* source, const char* target, const MoveFunctions& functions,
                            const FileIdentity* sourceIs = nullptr);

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
