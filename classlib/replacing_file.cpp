#include "classlib/replacing_file.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "classlib/file_names.h"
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
    if (strnlen(fileName, prefix) < prefix || !SameFileName(std::string_view(fileName, prefix), kBesidePrefix)) return false;
    const char* text = fileName + prefix;
    uint32_t processId = 0;
    if (!ParseHex(text, 8, '-', parts.targetHash) || !ParseHex(text, 8, '-', processId)) return false;
    parts.processId = processId;
    size_t digits = 0;
    while (text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 4) return false;
    text += digits;
    if (SameFileName(text, kTemporarySuffix)) parts.aside = false;
    else if (SameFileName(text, kAsideSuffix)) parts.aside = true;
    else return false;
    return true;
}

namespace {

// The information classes of NtSetInformationFile a replace takes.
constexpr int kFileBasicInformation = 4;
constexpr int kFileRenameInformation = 10;
constexpr int kFileDispositionInformation = 13;

struct IoStatus {
    LONG status;
    ULONG_PTR information;
};

// Whether the entry leaf of folder is the file of that identity itself,
// not a link to it nor another file put in its place.
bool EntryIsFile(const CString& folder, const char* leaf, const FileIdentity& file)
{
    FileIdentity found;
    return WhatEntryReaches(folder, leaf, found) == EntryReaches::itself && found == file;
}

// Throws unless the path names that file itself, right before it moves.
void CheckStillNames(const char* path, const FileIdentity& file, const char* target)
{
    const SplitTarget split = SplitTargetPath(path);
    if (!EntryIsFile(split.folder, split.name, file)) CFileException::ThrowOsError(ERROR_FILE_INVALID, target);
}

}  // namespace

ReplaceFunctions PlatformReplaceFunctions()
{
    ReplaceFunctions functions = {};
    // Both stay loaded with KERNEL32 and NTDLL for the process's life.
    const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    using MoveFileExFunction = BOOL(WINAPI*)(const char*, const char*, DWORD);
    functions.moves = {kernel ? GetProcAddressAs<MoveFileExFunction>(kernel, "MoveFileExA") : nullptr, MoveFileA};
    // The high bit of the version marks Windows 95, 98 and Me.
    if (GetVersion() & 0x80000000u) return functions;
    const HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
    if (!ntdll) return functions;
    functions.setInformation = GetProcAddressAs<decltype(functions.setInformation)>(ntdll, "NtSetInformationFile");
    functions.statusToError = GetProcAddressAs<decltype(functions.statusToError)>(ntdll, "RtlNtStatusToDosError");
    if (!functions.statusToError) functions.setInformation = nullptr;
    return functions;
}

CReplacingFile::CReplacingFile(const char* targetPath, Durability durability)
    : CReplacingFile(targetPath, durability, PlatformReplaceFunctions())
{
}

CReplacingFile::CReplacingFile(const char* targetPath, Durability durability, const ReplaceFunctions& functions)
    : m_strTarget(targetPath), m_functions(functions), m_durability(durability)
{
    const SplitTarget target = SplitTargetPath(targetPath);
    m_strFolder = FolderToWriteIn(target.folder, targetPath);
    CheckReplaceable(targetPath);
    m_bThroughHandle = m_functions.setInformation != nullptr;
    // Made here and never opened again by its name: CREATE_NEW never
    // follows a link, and no other program may open it while it is written.
    const uint32_t hash = TargetNameHash(target.name);
    const DWORD access = GENERIC_READ | GENERIC_WRITE | (m_bThroughHandle ? DELETE : 0);
    for (unsigned sequence = 0;; ++sequence) {
        if (sequence > kMaxSequence) CFileException::ThrowOsError(ERROR_FILE_EXISTS, targetPath);
        const CString leaf = MakeBesideName(hash, GetCurrentProcessId(), sequence, kTemporarySuffix);
        const CString path = m_strFolder + leaf;
        UniqueFileHandle file(CreateFileA(path, access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            m_strLeaf = leaf;
            m_strTemporary = path;
            m_file.Attach(std::move(file), path);
            break;
        }
        const DWORD failure = GetLastError();
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS)
            CFileException::ThrowOsError(static_cast<LONG>(failure), targetPath);
    }
    if (!IdentityOf(m_file.GetHandle(), m_identity)) {
        const DWORD failure = GetLastError();
        // Nothing could ever show the file is this one: it is removed now,
        // while it surely is.
        if (!m_bThroughHandle || !SetDeleteOnClose(true)) {
            m_file.Abort();
            RemoveQuietly(m_strTemporary);
        }
        m_bReplaced = true;
        CFileException::ThrowOsError(static_cast<LONG>(failure ? failure : ERROR_FILE_INVALID), targetPath);
    }
    // A file system that cannot delete it on close gets the way by name.
    if (m_bThroughHandle && !SetDeleteOnClose(true)) m_bThroughHandle = false;
}

CReplacingFile::~CReplacingFile()
{
    if (m_bReplaced) return;
    if (m_bThroughHandle) {
        // Unmarked first: a file marked for deletion cannot be opened to be
        // looked at. Marked again only when the path still names it.
        SetDeleteOnClose(false);
        if (TemporaryIsOurs()) SetDeleteOnClose(true);
        m_file.Abort();
        return;
    }
    m_file.Abort();
    if (TemporaryIsOurs()) RemoveQuietly(m_strTemporary);
}

bool CReplacingFile::SetDeleteOnClose(bool remove)
{
    BOOLEAN disposition = remove ? TRUE : FALSE;
    IoStatus io = {};
    return m_functions.setInformation(m_file.GetHandle(), &io, &disposition, sizeof disposition,
                                      kFileDispositionInformation) >= 0;
}

bool CReplacingFile::TemporaryIsOurs() const { return EntryIsFile(m_strFolder, m_strLeaf, m_identity); }

void CReplacingFile::CheckTemporaryIsOurs() const
{
    if (!TemporaryIsOurs()) CFileException::ThrowOsError(ERROR_FILE_INVALID, m_strTarget);
}

void CReplacingFile::SetStatus(const CFileStatus& status)
{
    if (status.m_mtime.GetTime() != 0) m_file.SetTimes(status);
    // No attribute at all is said as FILE_ATTRIBUTE_NORMAL, as Windows asks.
    const DWORD attributes = status.m_attribute ? status.m_attribute : FILE_ATTRIBUTE_NORMAL;
    if (!m_bThroughHandle) {
        // Windows 95, 98 and Me set them only by name, once it is closed.
        m_bAttributes = true;
        m_dwAttributes = attributes;
        return;
    }
    struct {
        LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;  // 0: as they are
        ULONG fileAttributes;
    } basic = {};
    basic.fileAttributes = attributes;
    IoStatus io = {};
    const LONG result = m_functions.setInformation(m_file.GetHandle(), &io, &basic, sizeof basic, kFileBasicInformation);
    if (result < 0) CFileException::ThrowOsError(static_cast<LONG>(m_functions.statusToError(result)), m_strTarget);
}

void CReplacingFile::Replace()
{
    if (m_durability == Durability::kOnDisk) m_file.Flush();
    CheckReplaceable(m_strTarget);  // another program may have opened it meanwhile
    if (m_bThroughHandle) ReplaceThroughHandle();
    else ReplaceByName();
}

void CReplacingFile::ReplaceThroughHandle()
{
    // Unmarked before the rename, so that what is renamed into place is never
    // deleted on close; the destructor marks it again if the rename fails.
    if (!SetDeleteOnClose(false)) ThrowLastError(m_strTarget);
    // Wine renames by the name the file was made under: a link or a file
    // put under that name would be what takes the target's place.
    CheckTemporaryIsOurs();

    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(m_strTarget, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) CFileException::ThrowOsError(ERROR_FILENAME_EXCED_RANGE, m_strTarget);
    struct {
        BOOLEAN replaceIfExists;
        HANDLE rootDirectory;
        ULONG fileNameLength;
        WCHAR fileName[MAX_PATH + 8];
    } rename = {};
    rename.replaceIfExists = TRUE;
    const WCHAR prefix[] = L"\\??\\";
    const int prefixLength = static_cast<int>(sizeof prefix / sizeof prefix[0]) - 1;
    for (int i = 0; i < prefixLength; ++i) rename.fileName[i] = prefix[i];
    const int characters = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, full, static_cast<int>(length),
                                               rename.fileName + prefixLength, MAX_PATH);
    if (characters <= 0) CFileException::ThrowOsError(ERROR_INVALID_NAME, m_strTarget);
    rename.fileNameLength = static_cast<ULONG>((prefixLength + characters) * sizeof(WCHAR));
    IoStatus io = {};
    const LONG result = m_functions.setInformation(m_file.GetHandle(), &io, &rename, sizeof rename, kFileRenameInformation);
    if (result < 0) ThrowMoveFailure(m_functions.statusToError(result), m_strTarget);
    m_bReplaced = true;

    // A file put in the target's place in the moment between the check
    // and the rename: said, since the target does not hold what was written.
    const SplitTarget split = SplitTargetPath(m_strTarget);
    const bool inPlace = EntryIsFile(split.folder, split.name, m_identity);
    m_file.Close();
    if (!inPlace) CFileException::ThrowOsError(ERROR_CANT_ACCESS_FILE, m_strTarget);
}

void CReplacingFile::ReplaceByName()
{
    m_file.Close();  // no rename moves an open file
    if (m_bAttributes) {
        CheckTemporaryIsOurs();
        if (!SetFileAttributesA(m_strTemporary, m_dwAttributes)) ThrowLastError(m_strTarget);
    }
    MoveReplacing(m_strTemporary, m_strTarget, m_functions.moves, &m_identity);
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
        if (status) file.SetStatus(*status);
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
    if (path.IsEmpty() || SameFileName(path.c_str(), targetPath)) return CString();
    const char* name = path.c_str();
    for (const char* p = name; *p; p += IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] ? 2 : 1)
        if (*p == '\\') name = p + 1;
    BesideName parts;
    if (!ParseBesideName(name, parts) || !parts.aside) return CString();
    return path;
}


void MoveReplacing(const char* source, const char* target)
{
    MoveReplacing(source, target, PlatformReplaceFunctions().moves);
}

void MoveReplacing(const char* source, const char* target, const MoveFunctions& functions, const FileIdentity* sourceIs)
{
    if (functions.moveFileEx) {
        if (sourceIs) CheckStillNames(source, *sourceIs, target);
        if (functions.moveFileEx(source, target, MOVEFILE_REPLACE_EXISTING)) return;
        const DWORD failure = GetLastError();
        // Windows 95 exports it as a stub that does nothing.
        if (failure != ERROR_CALL_NOT_IMPLEMENTED) ThrowMoveFailure(failure, target);
    }
    MoveReplacingByRenames(source, target, functions, sourceIs);
}

void MoveReplacingByRenames(const char* source, const char* target)
{
    MoveReplacingByRenames(source, target, {nullptr, MoveFileA});
}

void MoveReplacingByRenames(const char* source, const char* target, const MoveFunctions& functions,
                            const FileIdentity* sourceIs)
{
    if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
        if (sourceIs) CheckStillNames(source, *sourceIs, target);
        if (!functions.moveFile(source, target)) ThrowMoveFailure(GetLastError(), target);
        return;
    }
    // MoveFileA does not replace: the old file steps aside first, and goes
    // only once the new one is in place. It is removed by its name, which
    // through a link would remove the file the link leads to.
    const SplitTarget split = SplitTargetPath(target);
    FileIdentity old;
    if (WhatEntryReaches(split.folder, split.name, old) != EntryReaches::itself)
        CFileException::ThrowOsError(ERROR_CANT_RESOLVE_FILENAME, target);
    if (sourceIs) CheckStillNames(source, *sourceIs, target);

    // The rename itself takes a free aside name: nothing is made there first.
    const CString folder = FolderToWriteIn(split.folder, target);
    const uint32_t hash = TargetNameHash(split.name);
    CString asideLeaf;
    for (unsigned sequence = 0;; ++sequence) {
        if (sequence > kMaxSequence) CFileException::ThrowOsError(ERROR_FILE_EXISTS, target);
        asideLeaf = MakeBesideName(hash, GetCurrentProcessId(), sequence, kAsideSuffix);
        if (functions.moveFile(target, folder + asideLeaf)) break;
        const DWORD failure = GetLastError();
        if (failure != ERROR_ALREADY_EXISTS && failure != ERROR_FILE_EXISTS) ThrowMoveFailure(failure, target);
    }
    const CString aside = folder + asideLeaf;
    if (!functions.moveFile(source, target)) {
        const DWORD failure = GetLastError();
        // The old file back in its place; failing that, the message says
        // where it is now.
        const bool back = functions.moveFile(aside, target) != FALSE;
        CFileException::ThrowOsError(static_cast<LONG>(failure), back ? target : aside.c_str());
    }
    // Only the old file itself goes; whatever else stands under the aside
    // name now stays where it is.
    if (EntryIsFile(folder, asideLeaf, old)) RemoveQuietly(aside);
}
