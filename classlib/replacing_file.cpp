#include "classlib/replacing_file.h"

#include <cstring>

#include "classlib/module_function.h"
#include "classlib/unique_resource.h"

namespace {

[[noreturn]] void ThrowLastError(const char* path) { CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path); }

// The folder of path, with its backslash. Windows names a device (NUL,
// COM1, also c:\x\aux.txt) as \\.\NAME: it has no folder to write beside,
// and a folder named with a trailing backslash has no file part.
CString FolderOf(const char* path)
{
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(path, sizeof full, full, &filePart);
    if (length == 0) ThrowLastError(path);
    if (length >= sizeof full) CFileException::ThrowOsError(ERROR_FILENAME_EXCED_RANGE, path);
    if (std::strncmp(full, "\\\\.\\", 4) == 0) CFileException::ThrowOsError(ERROR_BAD_DEVICE, path);
    if (!filePart || !*filePart) CFileException::ThrowOsError(ERROR_ACCESS_DENIED, path);
    return CString(full, static_cast<int>(filePart - full));
}

// A new empty file of a unique name in folder; its name.
CString CreateFileBeside(const CString& folder, const char* target)
{
    char name[MAX_PATH];
    if (!GetTempFileNameA(folder, "vsk", 0, name)) ThrowLastError(target);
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

}  // namespace

CReplacingFile::CReplacingFile(const char* targetPath) : m_strTarget(targetPath), m_strFolder(FolderOf(targetPath))
{
    CheckReplaceable(targetPath);
    m_strTemporary = CreateFileBeside(m_strFolder, targetPath);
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
    m_file.Flush();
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
            error->m_strFileName = targetPath;  // the temporary name means nothing to the caller
        }
        return 0;
    }
    return 1;
}

void MoveReplacing(const char* source, const char* target)
{
    using MoveFileExFunction = BOOL(WINAPI*)(const char*, const char*, DWORD);
    const OptionalFunction<MoveFileExFunction> moveFileEx("KERNEL32.DLL", "MoveFileExA");
    if (moveFileEx.Get()) {
        if (moveFileEx.Get()(source, target, MOVEFILE_REPLACE_EXISTING)) return;
        const DWORD failure = GetLastError();
        // Windows 95 exports it as a stub that does nothing.
        if (failure != ERROR_CALL_NOT_IMPLEMENTED) CFileException::ThrowOsError(static_cast<LONG>(failure), target);
    }
    MoveReplacingByRenames(source, target);
}

void MoveReplacingByRenames(const char* source, const char* target)
{
    if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
        if (!MoveFileA(source, target)) ThrowLastError(target);
        return;
    }
    // MoveFileA does not replace: the old file steps aside under a free name
    // first, and goes only once the new one is in place.
    const CString aside = CreateFileBeside(FolderOf(target), target);
    if (!DeleteFileA(aside)) ThrowLastError(target);
    if (!MoveFileA(target, aside)) ThrowLastError(target);
    if (!MoveFileA(source, target)) {
        const DWORD failure = GetLastError();
        MoveFileA(aside, target);
        CFileException::ThrowOsError(static_cast<LONG>(failure), target);
    }
    RemoveQuietly(aside);
}
