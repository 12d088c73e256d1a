#include "classlib/file_identity.h"

#include "classlib/module_function.h"
#include "classlib/unique_resource.h"

namespace {

UniqueFileHandle OpenForFacts(const char* path)
{
    return UniqueFileHandle(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const
{
    if (indexHigh != other.indexHigh || indexLow != other.indexLow) return false;
    if (volumeKnown && other.volumeKnown) return volume == other.volume;
    return sizeHigh == other.sizeHigh && sizeLow == other.sizeLow && CompareFileTime(&written, &other.written) == 0;
}

namespace {

struct IoStatus {
    ULONG_PTR status;  // NTSTATUS, or a pointer
    ULONG_PTR information;
};
using QueryFunction = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);

// NT 3.1 on: looked up once, as ntdll stays loaded. Null on the 9x family.
QueryFunction QueryInformationFile()
{
    static const QueryFunction query = [] {
        const HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
        return ntdll ? GetProcAddressAs<QueryFunction>(ntdll, "NtQueryInformationFile") : nullptr;
    }();
    return query;
}

// The file index alone, from the system's own query, for a handle whose
// volume GetFileInformationByHandle cannot ask.
bool FileIndexOf(HANDLE file, ULARGE_INTEGER& index)
{
    constexpr int kFileInternalInformation = 6;
    const QueryFunction query = QueryInformationFile();
    IoStatus status = {};
    LARGE_INTEGER value = {};
    if (!query || query(file, &status, &value, sizeof value, kFileInternalInformation) != 0) return false;
    index.QuadPart = static_cast<ULONGLONG>(value.QuadPart);
    return true;
}

}  // namespace

bool IdentityOf(HANDLE file, FileIdentity& identity)
{
    if (file == nullptr || file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information)) {
        identity.volume = information.dwVolumeSerialNumber;
        identity.indexHigh = information.nFileIndexHigh;
        identity.indexLow = information.nFileIndexLow;
        identity.sizeHigh = information.nFileSizeHigh;
        identity.sizeLow = information.nFileSizeLow;
        identity.written = information.ftLastWriteTime;
        identity.volumeKnown = true;
        return true;
    }
    ULARGE_INTEGER index;
    FileIdentity found;
    if (!FileIndexOf(file, index) || !GetFileTime(file, nullptr, nullptr, &found.written)) return false;
    found.sizeLow = GetFileSize(file, &found.sizeHigh);
    if (found.sizeLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    found.indexHigh = index.HighPart;
    found.indexLow = index.LowPart;
    found.volumeKnown = false;
    identity = found;
    return true;
}

bool IdentityOf(const char* path, FileIdentity& identity)
{
    const UniqueFileHandle file = OpenForFacts(path);
    return file && IdentityOf(file.Get(), identity);
}

bool NameOnVolume(HANDLE file, std::wstring& name)
{
    constexpr int kFileNameInformation = 9;
    const QueryFunction query = QueryInformationFile();
    if (!query) return false;
    struct {
        ULONG length;
        WCHAR name[MAX_PATH * 2];
    } information;
    IoStatus io = {};
    // A name too long for the block fails too: it is not shown to be any.
    if (query(file, &io, &information, sizeof information, kFileNameInformation) < 0) return false;
    name.assign(information.name, information.length / sizeof(WCHAR));
    return true;
}

namespace {

bool SameName(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

std::wstring Wide(const char* text)
{
    WCHAR wide[MAX_PATH * 2];
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH * 2);
    return length > 0 ? std::wstring(wide) : std::wstring();
}

}  // namespace

EntryReaches WhatEntryReaches(const CString& folder, const char* leaf, FileIdentity& identity)
{
    const CString path = folder + leaf;
    const UniqueFileHandle file = OpenForFacts(path);
    if (!file || !IdentityOf(file.Get(), identity)) return EntryReaches::nothing;
    std::wstring fileName, folderName;
    if (!NameOnVolume(file.Get(), fileName)) return EntryReaches::itself;
    // Its own name is the folder's and the entry's; anything else is a link
    // (Wine shows a Unix link to a file as the plain file it leads to, and
    // names the handle by what the link resolves to).
    const UniqueFileHandle folderHandle = OpenForFacts(folder);
    if (!folderHandle || !NameOnVolume(folderHandle.Get(), folderName)) return EntryReaches::throughLink;
    if (folderName.empty() || folderName.back() != L'\\') folderName += L'\\';
    WIN32_FIND_DATAW entry;
    UniqueFindHandle search(FindFirstFileW(Wide(path).c_str(), &entry));
    if (!search) return EntryReaches::throughLink;
    const bool itself = SameName(fileName, folderName + entry.cFileName) ||
                        (entry.cAlternateFileName[0] && SameName(fileName, folderName + entry.cAlternateFileName));
    return itself ? EntryReaches::itself : EntryReaches::throughLink;
}
