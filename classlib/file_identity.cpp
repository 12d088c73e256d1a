#include "classlib/file_identity.h"

#include "classlib/module_function.h"
#include "classlib/unique_resource.h"

namespace {

UniqueFileHandle OpenForFacts(const char* path)
{
    return UniqueFileHandle(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The two names agree, letter case aside, as the file system compares them.
bool SameName(const CString& a, const CString& b) { return lstrcmpiA(a, b) == 0; }

}  // namespace

bool IdentityOf(HANDLE file, FileIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return false;
    identity.volume = information.dwVolumeSerialNumber;
    identity.indexHigh = information.nFileIndexHigh;
    identity.indexLow = information.nFileIndexLow;
    return true;
}

bool IdentityOf(const char* path, FileIdentity& identity)
{
    const UniqueFileHandle file = OpenForFacts(path);
    return file && IdentityOf(file.Get(), identity);
}

bool NameOnVolume(HANDLE file, CString& name)
{
    struct IoStatus {
        LONG status;
        ULONG_PTR information;
    };
    using QueryFunction = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    constexpr int kFileNameInformation = 9;
    // NT 3.1 on: looked up once, as ntdll stays loaded.
    static const QueryFunction query = [] {
        const HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
        return ntdll ? GetProcAddressAs<QueryFunction>(ntdll, "NtQueryInformationFile") : nullptr;
    }();
    if (!query) return false;
    struct {
        ULONG length;
        WCHAR name[MAX_PATH * 2];
    } information;
    IoStatus io = {};
    if (query(file, &io, &information, sizeof information, kFileNameInformation) < 0) return false;
    const int characters = static_cast<int>(information.length / sizeof(WCHAR));
    char text[MAX_PATH * 4];
    const int length =
        characters > 0 ? WideCharToMultiByte(CP_ACP, 0, information.name, characters, text, sizeof text, nullptr, nullptr) : 0;
    if (characters > 0 && length == 0) return false;
    name = CString(text, length);
    return true;
}

EntryReaches WhatEntryReaches(const CString& folder, const char* leaf, FileIdentity& identity)
{
    const UniqueFileHandle file = OpenForFacts(folder + leaf);
    if (!file || !IdentityOf(file.Get(), identity)) return EntryReaches::nothing;
    // The file's own name is the folder's and the entry's: anything else is
    // a link (Wine shows a Unix link to a file as the plain file it leads
    // to, and keeps the name the link resolves to).
    CString fileName, folderName;
    const UniqueFileHandle folderHandle = OpenForFacts(folder);
    if (!NameOnVolume(file.Get(), fileName)) return EntryReaches::itself;
    if (!folderHandle || !NameOnVolume(folderHandle.Get(), folderName)) return EntryReaches::throughLink;
    if (folderName.IsEmpty() || folderName[folderName.GetLength() - 1] != '\\') folderName += "\\";
    return SameName(fileName, folderName + leaf) ? EntryReaches::itself : EntryReaches::throughLink;
}
