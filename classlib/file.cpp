#include "classlib/file.h"

#include <cstring>
#include <utility>

#include "classlib/module_function.h"

namespace {

CString FullPathOf(const char* fileName)
{
    char full[MAX_PATH];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(fileName, sizeof full, full, &filePart);
    // For a path that is too long the call returns the size it needs, which is not below the
    // buffer's; the name is then kept as given.
    if (length == 0 || length >= sizeof full) return CString(fileName);
    return CString(full);
}

void CopyPath(char (&target)[MAX_PATH], const char* path)
{
    // strncpy writes no NUL when the path has 259 bytes or more, so the last byte is set by hand
    // and a longer path is cut.
    std::strncpy(target, path, MAX_PATH - 1);
    target[MAX_PATH - 1] = '\0';
}

// Times and attributes of an open file in one call, where the platform has
// it (Windows Vista on, and Wine, which answers from the open file): a
// tenth of the cost of reading the attributes by the path.
bool BasicInformationOf(HANDLE file, FILETIME& created, FILETIME& accessed, FILETIME& written, DWORD& attributes)
{
    // changeTime is not passed on but must keep its place, or the attributes would be read from
    // the wrong offset.
    struct BasicInformation {  // FILE_BASIC_INFO
        LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
        DWORD fileAttributes;
    };
    using QueryFunction = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    constexpr int kFileBasicInfo = 0;
    // Looked up once: KERNEL32 stays loaded, and a capture asks per file.
    static const QueryFunction query = [] {
        const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        return kernel ? GetProcAddressAs<QueryFunction>(kernel, "GetFileInformationByHandleEx") : nullptr;
    }();
    BasicInformation info;
    // On false the outputs are untouched, and GetStatus turns to the older calls.
    if (!query || !query(file, kFileBasicInfo, &info, sizeof info)) return false;
    const auto toFileTime = [](const LARGE_INTEGER& value) {
        return FILETIME{value.LowPart, static_cast<DWORD>(value.HighPart)};
    };
    created = toFileTime(info.creationTime);
    accessed = toFileTime(info.lastAccessTime);
    written = toFileTime(info.lastWriteTime);
    attributes = info.fileAttributes;
    return true;
}

DWORD AccessOf(UINT flags)
{
    switch (flags & 3) {
    case CFile::modeWrite: return GENERIC_WRITE;
    case CFile::modeReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

DWORD ShareOf(UINT flags)
{
    // The flags say what others are denied, the result what they may still do. shareDenyRead is
    // 0x30, the bits of shareExclusive and shareDenyWrite together, so the whole field is
    // compared, not single bits.
    switch (flags & 0x70) {
    case CFile::shareDenyWrite: return FILE_SHARE_READ;
    case CFile::shareDenyRead: return FILE_SHARE_WRITE;
    case CFile::shareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;  // compatibility and exclusive both refuse sharing
    }
}

DWORD DispositionOf(UINT flags)
{
    // modeNoTruncate counts only together with modeCreate: it keeps an existing file's contents,
    // where modeCreate alone empties them.
    if (flags & CFile::modeCreate) return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    return OPEN_EXISTING;
}

}  // namespace

CFile::CFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

bool CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    // The earlier file is given up first, so after a failed open the object holds no file, though
    // it already has the new path.
    m_hFile.Reset();
    m_strFileName = FullPathOf(fileName);

    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, (openFlags & modeNoInherit) ? FALSE : TRUE};
    HANDLE handle = CreateFileA(fileName, AccessOf(openFlags), ShareOf(openFlags), &security,
                                DispositionOf(openFlags), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD osError = GetLastError();
        if (error) {
            error->m_lOsError = static_cast<LONG>(osError);
            error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(osError));
            error->m_strFileName = fileName;
        }
        return false;
    }
    m_hFile.Reset(handle);
    return true;
}

void CFile::Attach(UniqueFileHandle file, const char* fileName)
{
    m_hFile = std::move(file);
    m_strFileName = fileName;
}

void CFile::ThrowLastError() const
{
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close()
{
    if (!m_hFile.IsValid()) return;
    if (!m_hFile.Close()) ThrowLastError();
}

void CFile::Abort() noexcept { m_hFile.Reset(); }

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0) return 0;
    DWORD got = 0;
    if (!ReadFile(m_hFile.Get(), buffer, count, &got, nullptr)) ThrowLastError();
    // Fewer bytes than asked for, or 0, mean the end of a disk file and are not an error.
    return got;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    DWORD written = 0;
    if (!WriteFile(m_hFile.Get(), buffer, count, &written, nullptr)) ThrowLastError();
    // The call can succeed and still write less, which is taken as a full disk; -1 is passed
    // because there is no Win32 error code to report.
    if (written != count) CFileException::Throw(CFileException::diskFull, -1, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile.IsValid() && !FlushFileBuffers(m_hFile.Get())) ThrowLastError();
}

LONG CFile::Seek(LONG offset, UINT from)
{
    const DWORD position = SetFilePointer(m_hFile.Get(), offset, nullptr, from);
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) ThrowLastError();
    return static_cast<LONG>(position);
}

DWORD CFile::GetLength() const
{
    const DWORD size = GetFileSize(m_hFile.Get(), nullptr);
    // INVALID_FILE_SIZE is also the low half of a possible size, so only the last error tells a
    // failure from a result.
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) ThrowLastError();
    return size;
}

bool CFile::GetStatus(CFileStatus& status) const
{
    status = CFileStatus{};
    CopyPath(status.m_szFullName, m_strFileName);
    if (!m_hFile.IsValid()) return false;

    // Wine answers these far faster than GetFileInformationByHandle.
    FILETIME created, accessed, written;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    const bool haveBasic = BasicInformationOf(m_hFile.Get(), created, accessed, written, attributes);
    if (!haveBasic && !GetFileTime(m_hFile.Get(), &created, &accessed, &written)) return false;
    status.m_mtime = CTime(written);
    status.m_ctime = CTime(created);
    status.m_atime = CTime(accessed);
    // A time the file system does not keep reads as the write time.
    if (status.m_ctime.GetTime() == 0) status.m_ctime = status.m_mtime;
    if (status.m_atime.GetTime() == 0) status.m_atime = status.m_mtime;

    const DWORD size = GetFileSize(m_hFile.Get(), nullptr);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    status.m_size = static_cast<LONG>(size);

    if (!haveBasic) attributes = GetFileAttributesA(m_strFileName);
    // The field takes the low byte: 0x820 is stored as 0x20. Attributes that cannot be read become
    // 0, and the status still counts as obtained.
    status.m_attribute = attributes == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<BYTE>(attributes);
    return true;
}

bool CFile::GetStatus(const char* fileName, CFileStatus& status)
{
    status = CFileStatus{};
    const CString full = FullPathOf(fileName);
    CopyPath(status.m_szFullName, full);

    WIN32_FIND_DATAA found;
    // Reads the directory entry without opening the file, so a file that another program holds
    // exclusively can still be queried.
    UniqueFindHandle search(FindFirstFileA(fileName, &found));
    if (!search) return false;
    status.m_attribute = static_cast<BYTE>(found.dwFileAttributes);
    status.m_size = static_cast<LONG>(found.nFileSizeLow);
    status.m_mtime = CTime(found.ftLastWriteTime);
    status.m_ctime = CTime(found.ftCreationTime);
    status.m_atime = CTime(found.ftLastAccessTime);
    if (status.m_ctime.GetTime() == 0) status.m_ctime = status.m_mtime;
    if (status.m_atime.GetTime() == 0) status.m_atime = status.m_mtime;
    return true;
}

namespace {

void SetAttributes(const char* fileName, DWORD attributes)
{
    // No attribute at all is said as FILE_ATTRIBUTE_NORMAL, as the function asks.
    if (!SetFileAttributesA(fileName, attributes ? attributes : FILE_ATTRIBUTE_NORMAL))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

void PutTimes(HANDLE file, const CFileStatus& status, const char* fileName)
{
    FILETIME written, created, accessed;
    status.m_mtime.ToFileTime(written);
    status.m_ctime.ToFileTime(created);
    status.m_atime.ToFileTime(accessed);
    if (!SetFileTime(file, status.m_ctime.GetTime() ? &created : nullptr, status.m_atime.GetTime() ? &accessed : nullptr,
                     &written))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

void SetTimesByName(const char* fileName, const CFileStatus& status)
{
    UniqueFileHandle file(CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
    PutTimes(file.Get(), status, fileName);
}

}  // namespace

void CFile::SetStatus(const char* fileName, const CFileStatus& status)
{
    const DWORD current = GetFileAttributesA(fileName);
    if (current == INVALID_FILE_ATTRIBUTES) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);

    if (status.m_mtime.GetTime() != 0) {
        // The times are set through a handle open for writing, which a
        // read-only file refuses: read-only comes off first, whatever the
        // new attributes are, and goes back on if the times cannot be set.
        const bool readOnly = (current & FILE_ATTRIBUTE_READONLY) != 0;
        if (readOnly) SetAttributes(fileName, current & ~FILE_ATTRIBUTE_READONLY);
        try {
            SetTimesByName(fileName, status);
        } catch (const CFileException&) {
            if (readOnly) SetFileAttributesA(fileName, current);
            throw;
        }
    }
    SetAttributes(fileName, status.m_attribute);
}

void CFile::SetTimes(const CFileStatus& status) { PutTimes(m_hFile.Get(), status, m_strFileName); }

void CFile::Remove(const char* fileName)
{
    if (!DeleteFileA(fileName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}
