#include "classlib/replacing_file.h"

#include <cstdio>
#include <cstring>

#include "classlib/module_function.h"
#include "classlib/unique_resource.h"

namespace {

[[noreturn]] void ThrowLastError(const char* path) { CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path); }

constexpr char kBesidePrefix[] = "~vsk-";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kAsideSuffix[] = ".old";
// Writers of one process to one target at once, told apart by the last part.
constexpr unsigned kMaxSequence = 9999;
// "~vsk-" HASH "-" PID "-" N ".tmp"
constexpr size_t kMaxBesideName = sizeof kBesidePrefix - 1 + 8 + 1 + 8 + 1 + 4 + sizeof kTemporarySuffix - 1;

struct SplitTarget {
    CString folder;  // full, with its backslash
    CString name;
};

// The folder and name of path. Windows names a device (NUL, COM1, also
// c:\x\aux.txt) as \\.\NAME: it has no folder to write beside, and a folder
// named with a trailing backslash has no file part.
SplitTarget SplitTargetPath(const char* path)
{
    if (!*path) CFileException::ThrowOsError(ERROR_INVALID_NAME, path);
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof full, full, &filePart);
    if (length == 0) {
        const DWORD failure = GetLastError();
        CFileException::ThrowOsError(static_cast<LONG>(failure ? failure : ERROR_INVALID_NAME), path);
    }
    if (length >= sizeof full) CFileException::ThrowOsError(ERROR_FILENAME_EXCED_RANGE, path);
    if (std::strncmp(full, "\\\\.\\", 4) == 0) CFileException::ThrowOsError(ERROR_BAD_DEVICE, path);
    if (!filePart || !*filePart) CFileException::ThrowOsError(ERROR_ACCESS_DENIED, path);
    return {CString(full, static_cast<int>(filePart - full)), CString(filePart)};
}

// The folder as the names beside the target are made in: as given when a
// name fits after it, else its short form, which names the same folder.
// A target whose own path fits can so be written even when its folder's
// long path leaves no room for the temporary name.
CString FolderToWriteIn(const CString& folder, const char* target)
{
    if (static_cast<size_t>(folder.GetLength()) + kMaxBesideName < MAX_PATH) return folder;
    char shortForm[MAX_PATH];
    const DWORD length = GetShortPathNameA(folder, shortForm, sizeof shortForm);
    if (length == 0 && GetLastError() != NO_ERROR) {
        // The folder is what is missing, not the target.
        const DWORD failure = GetLastError();
        CFileException::ThrowOsError(failure == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : static_cast<LONG>(failure),
                                     target);
    }
    if (length == 0 || length + kMaxBesideName >= MAX_PATH)
        CFileException::ThrowOsError(ERROR_FILENAME_EXCED_RANGE, target);
    return CString(shortForm);
}

CString MakeBesideName(uint32_t hash, DWORD processId, unsigned sequence, const char* suffix)
{
    char name[kMaxBesideName + 1];
    std::snprintf(name, sizeof name, "%s%08X-%08lX-%u%s", kBesidePrefix, static_cast<unsigned>(hash),
                  static_cast<unsigned long>(processId), sequence, suffix);
    return CString(name);
}

// A new empty file of a free name beside the target; its path.
CString CreateFileBeside(const CString& folder, const CString& targetName, const char* suffix, const char* target)
{
    const uint32_t hash = TargetNameHash(targetName);
    for (unsigned sequence = 0; sequence <= kMaxSequence; ++sequence) {
        const CString path = folder + MakeBesideName(hash, GetCurrentProcessId(), sequence, suffix);
        UniqueFileHandle file(
            CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return path;
        const DWORD failure = GetLastError();
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS)
            CFileException::ThrowOsError(static_cast<LONG>(failure), target);
    }
    CFileException::ThrowOsError(ERROR_FILE_EXISTS, target);
}

// True unless Windows says no process of that id runs. A process this one
// may not look at counts as running: its files stay.
bool ProcessRuns(DWORD processId)
{
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    return !GetExitCodeProcess(process.Get(), &exitCode) || exitCode == STILL_ACTIVE;
}

// The temporary files of writes to this target whose process is gone (a
// write killed half way). A live writer's file is never touched: its
// process runs, and it holds the file open while it writes.
void RemoveLeftTemporaries(const CString& folder, const CString& targetName)
{
    const uint32_t hash = TargetNameHash(targetName);
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, "%s%08X-*%s", kBesidePrefix, static_cast<unsigned>(hash), kTemporarySuffix);
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA(folder + pattern, &found));
    if (!search) return;
    do {
        BesideName parts;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!ParseBesideName(found.cFileName, parts) || parts.aside || parts.targetHash != hash) continue;
        if (parts.processId == GetCurrentProcessId() || ProcessRuns(parts.processId)) continue;
        DeleteFileA(folder + found.cFileName);
    } while (FindNextFileA(search.Get(), &found));
}

// Throws unless target could be written in its place now: no file yet, or
// a disk file that is not read-only and that no other program holds open.
void CheckReplaceable(const char* target)
{
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) return;
    // Checked here as well, since Wine lets its superuser write a read-only
    // file. A device has no attributes; the open below tells what it is.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        CFileException::ThrowOsError(ERROR_ACCESS_DENIED, target);
    UniqueFileHandle file(CreateFileA(target, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) ThrowLastError(target);
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) CFileException::ThrowOsError(ERROR_BAD_DEVICE, target);
}

void RemoveQuietly(const char* path)
{
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

bool ParseHex(const char*& text, size_t digits, char end, uint32_t& value)
{
    value = 0;
    for (size_t i = 0; i < digits; ++i, ++text) {
        const char c = *text;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return *text++ == end;
}

}  // namespace

uint32_t TargetNameHash(const char* fileName)
{
    // FNV-1a over the upper-case name.
    const int length = static_cast<int>(std::strlen(fileName));
    CString upper;
    if (length > 0) {
        char* buffer = upper.GetBuffer(length);
        const int mapped = LCMapStringA(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, fileName, length, buffer, length);
        upper.ReleaseBuffer(mapped == length ? length : 0);
        if (mapped != length) upper = fileName;
    }
    uint32_t hash = 2166136261u;
    for (int i = 0; i < upper.GetLength(); ++i) {
        hash ^= static_cast<uint8_t>(upper[i]);
        hash *= 16777619u;
    }
    return hash;
}

bool ParseBesideName(const char* fileName, BesideName& parts)
{
    const size_t prefix = sizeof kBesidePrefix - 1;
    if (_strnicmp(fileName, kBesidePrefix, prefix) != 0) return false;
    const char* text = fileName + prefix;
    uint32_t processId = 0;
    if (!ParseHex(text, 8, '-', parts.targetHash) || !ParseHex(text, 8, '-', processId)) return false;
    parts.processId = processId;
    size_t digits = 0;
    while (text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 4) return false;
    text += digits;
    if (lstrcmpiA(text, kTemporarySuffix) == 0) parts.aside = false;
    else if (lstrcmpiA(text, kAsideSuffix) == 0) parts.aside = true;
    else return false;
    return true;
}

CReplacingFile::CReplacingFile(const char* targetPath, Durability durability)
    : m_strTarget(targetPath), m_durability(durability)
{
    const SplitTarget target = SplitTargetPath(targetPath);
    m_strFolder = FolderToWriteIn(target.folder, targetPath);
    CheckReplaceable(targetPath);
    RemoveLeftTemporaries(m_strFolder, target.name);
    m_strTemporary = CreateFileBeside(m_strFolder, target.name, kTemporarySuffix, targetPath);
    CFileException error;
    if (!m_file.Open(m_strTemporary, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
        RemoveQuietly(m_strTemporary);
        CFileException::ThrowOsError(error.m_lOsError, targetPath);
    }
}

CReplacingFile::~CReplacingFile()
{
    if (m_bReplaced) return;
    m_file.Abort();
    RemoveQuietly(m_strTemporary);
}

void CReplacingFile::Close()
{
    if (m_durability == Durability::kOnDisk) m_file.Flush();
    m_file.Close();
}

void CReplacingFile::Replace()
{
    CheckReplaceable(m_strTarget);  // another program may have opened it meanwhile
    MoveReplacing(m_strTemporary, m_strTarget);
    m_bReplaced = true;
}

int WriteFileBeside(const char* targetPath, const std::function<void(CArchive&)>& write, const CFileStatus* status,
                    CFileException* error, int bufferSize)
{
    try {
        CReplacingFile file(targetPath);
        {
            CArchive archive(&file.File(), CArchive::store, bufferSize);
            try {
                write(archive);
                archive.Close();
            } catch (...) {
                archive.Abort();  // what is still buffered goes nowhere
                throw;
            }
        }
        file.Close();
        if (status) CFile::SetStatus(file.TemporaryPath(), *status);
        file.Replace();
    } catch (const CFileException& failure) {
        if (error) {
            error->m_cause = failure.m_cause;
            error->m_lOsError = failure.m_lOsError;
            // The temporary name means nothing to the caller; the name the
            // old file is kept under does.
            const bool keptAside = !OldTargetKeptAs(failure, targetPath).IsEmpty();
            error->m_strFileName = keptAside ? failure.m_strFileName : CString(targetPath);
        }
        return 0;
    }
    return 1;
}

CString OldTargetKeptAs(const CFileException& error, const char* targetPath)
{
    const CString& path = error.m_strFileName;
    if (path.IsEmpty() || lstrcmpiA(path, targetPath) == 0) return CString();
    const char* name = path.c_str();
    for (const char* p = name; *p; p += IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] ? 2 : 1)
        if (*p == '\\') name = p + 1;
    BesideName parts;
    if (!ParseBesideName(name, parts) || !parts.aside) return CString();
    return path;
}

namespace {

// A move that failed right after the target was found free to replace:
// ERROR_LOCK_VIOLATION there is the file system refusing to replace it (a
// mount point, which Wine reports so), and ERROR_ACCESS_DENIED onto a file
// that is neither read-only nor a folder is a file open elsewhere that
// moment (a rename never replaces an open file), such as a second writer's
// check of the same target.
[[noreturn]] void ThrowMoveFailure(DWORD failure, const char* target)
{
    if (failure == ERROR_LOCK_VIOLATION) failure = ERROR_NOT_SAME_DEVICE;
    else if (failure == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesA(target);
        const DWORD refusing = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & refusing)) failure = ERROR_SHARING_VIOLATION;
    }
    CFileException::ThrowOsError(static_cast<LONG>(failure), target);
}

}  // namespace

void MoveReplacing(const char* source, const char* target)
{
    using MoveFileExFunction = BOOL(WINAPI*)(const char*, const char*, DWORD);
    const OptionalFunction<MoveFileExFunction> moveFileEx("KERNEL32.DLL", "MoveFileExA");
    MoveReplacing(source, target, {moveFileEx.Get(), MoveFileA});
}

void MoveReplacing(const char* source, const char* target, const MoveFunctions& functions)
{
    if (functions.moveFileEx) {
        if (functions.moveFileEx(source, target, MOVEFILE_REPLACE_EXISTING)) return;
        const DWORD failure = GetLastError();
        // Windows 95 exports it as a stub that does nothing.
        if (failure != ERROR_CALL_NOT_IMPLEMENTED) ThrowMoveFailure(failure, target);
    }
    MoveReplacingByRenames(source, target, functions);
}

void MoveReplacingByRenames(const char* source, const char* target)
{
    MoveReplacingByRenames(source, target, {nullptr, MoveFileA});
}

void MoveReplacingByRenames(const char* source, const char* target, const MoveFunctions& functions)
{
    if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
        if (!functions.moveFile(source, target)) ThrowMoveFailure(GetLastError(), target);
        return;
    }
    // MoveFileA does not replace: the old file steps aside under a free name
    // first, and goes only once the new one is in place.
    const SplitTarget split = SplitTargetPath(target);
    const CString aside = CreateFileBeside(FolderToWriteIn(split.folder, target), split.name, kAsideSuffix, target);
    if (!DeleteFileA(aside)) ThrowLastError(target);
    if (!functions.moveFile(target, aside)) ThrowMoveFailure(GetLastError(), target);
    if (!functions.moveFile(source, target)) {
        const DWORD failure = GetLastError();
        // The old file back in its place; failing that, the message says
        // where it is now.
        const bool back = functions.moveFile(aside, target) != FALSE;
        CFileException::ThrowOsError(static_cast<LONG>(failure), back ? target : aside.c_str());
    }
    RemoveQuietly(aside);
}
