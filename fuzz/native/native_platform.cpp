// The platform calls the natively built readers link against that are not
// pure enough to live in windows.h: memory files, times without a time
// zone, and modules, texts and wide conversions that are never there.
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cwchar>

#include "memory_files.h"

namespace {

using Bytes = std::shared_ptr<std::vector<uint8_t>>;

// Built on first use, so a call made during another translation unit's static initialisation still
// finds a constructed map. Names are keys compared byte for byte: case counts, and no path is
// normalised.
std::map<std::string, Bytes>& Files()
{
    static std::map<std::string, Bytes> files;
    return files;
}

// What a HANDLE points to. The handle shares ownership of the bytes with the map, so erasing or
// replacing the name leaves an open handle with its block. Each handle has its own position, but
// two handles on one block see each other's writes.
struct OpenFile {
    Bytes bytes;
    size_t position = 0;
    bool writable = false;
};

OpenFile* Open(HANDLE handle) { return static_cast<OpenFile*>(handle); }

// Sets the error and returns FALSE, so a failing call can do both in one return statement. Callers
// whose result is not a BOOL put their own failure value after a comma.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace

namespace memory_files {

void Put(const std::string& name, const uint8_t* bytes, size_t size)
{
    // A new block rather than new contents in the old one: handles already open go on reading the
    // bytes they were opened on.
    Files()[name] = std::make_shared<std::vector<uint8_t>>(bytes, bytes + size);
}

bool Get(const std::string& name, std::vector<uint8_t>& bytes)
{
    const auto found = Files().find(name);
    if (found == Files().end()) return false;
    // A copy, so later writes to the file do not reach the caller's vector. When the name is
    // missing, the vector is left as it was.
    bytes = *found->second;
    return true;
}

void Clear() { Files().clear(); }

}  // namespace memory_files

// Share mode, security and attributes are ignored, so a file can be opened any number of times at
// once. The caller owns the returned OpenFile and releases it with CloseHandle.
HANDLE CreateFileA(const char* name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE)
{
    auto& files = Files();
    auto found = files.find(name);
    const bool exists = found != files.end();
    if (!exists && (disposition == OPEN_EXISTING)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists) found = files.emplace(name, std::make_shared<std::vector<uint8_t>>()).first;
    // Truncates the shared block in place, unlike Put, so other handles open on the file see it
    // become empty too.
    if (disposition == CREATE_ALWAYS) found->second->clear();
    auto* file = new OpenFile;
    file->bytes = found->second;
    file->writable = (access & GENERIC_WRITE) != 0;
    // As on the platform, the two "always" dispositions succeed on an existing file and still
    // report ERROR_ALREADY_EXISTS, which is how a caller tells an opened file from a created one.
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : 0);
    return file;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read, void*)
{
    OpenFile* file = Open(handle);
    const size_t size = file->bytes->size();
    // The comparison comes first because the position may lie past the end, where the unsigned
    // subtraction would wrap. With 10 bytes, position 8 and count 5, part is 2. At the end it is
    // 0, and the call still succeeds, which is the platform's sign of end of file.
    const size_t part = file->position < size ? std::min<size_t>(count, size - file->position) : 0;
    if (part > 0) std::memcpy(buffer, file->bytes->data() + file->position, part);
    file->position += part;
    if (read) *read = static_cast<DWORD>(part);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* written, void*)
{
    OpenFile* file = Open(handle);
    if (!file->writable) return Fail(ERROR_ACCESS_DENIED);
    std::vector<uint8_t>& bytes = *file->bytes;
    // Writing after a seek past the end fills the gap with zeros: with 4 bytes, position 10 and
    // count 2, the file grows to 12 and bytes 4 to 9 are 0.
    if (bytes.size() < file->position + count) bytes.resize(file->position + count);
    if (count > 0) std::memcpy(bytes.data() + file->position, buffer, count);
    file->position += count;
    if (written) *written = count;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method)
{
    OpenFile* file = Open(handle);
    // With a high part, the low part must be taken as unsigned, or its sign would spread over the
    // high half. High -1 and low -4 join to the 64-bit value -4. Without a high part, the distance
    // is a signed 32-bit number.
    int64_t move = distanceHigh ? (static_cast<int64_t>(*distanceHigh) << 32) | static_cast<DWORD>(distance) : distance;
    const int64_t base = method == FILE_BEGIN ? 0 : method == FILE_CURRENT ? static_cast<int64_t>(file->position)
                                                                           : static_cast<int64_t>(file->bytes->size());
    const int64_t target = base + move;
    if (target < 0) {
        Fail(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    file->position = static_cast<size_t>(target);
    if (distanceHigh) *distanceHigh = static_cast<LONG>(target >> 32);
    // A position whose low half is 0xFFFFFFFF looks the same as INVALID_SET_FILE_POINTER, so the
    // caller can tell success from failure only by a cleared last error.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh)
{
    if (sizeHigh) *sizeHigh = 0;
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(Open(handle)->bytes->size());
}

DWORD GetFileType(HANDLE) { return FILE_TYPE_DISK; }
BOOL FlushFileBuffers(HANDLE) { return TRUE; }

BOOL CloseHandle(HANDLE handle)
{
    // Drops this handle's share of the bytes. They live on while the map or another handle holds
    // them, and are freed here when the file was deleted and this was the last handle.
    delete Open(handle);
    return TRUE;
}

BOOL GetFileTime(HANDLE, FILETIME* created, FILETIME* accessed, FILETIME* written)
{
    for (FILETIME* time : {created, accessed, written})
        if (time) *time = FILETIME{0, 0};
    return TRUE;
}

// Accepts the times and drops them, so a caller that carries times over succeeds, while
// GetFileTime goes on giving zeros.
BOOL SetFileTime(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*) { return TRUE; }

DWORD GetFileAttributesA(const char* name)
{
    if (Files().count(name) == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return FILE_ATTRIBUTE_ARCHIVE;
}

BOOL SetFileAttributesA(const char* name, DWORD) { return Files().count(name) ? TRUE : Fail(ERROR_FILE_NOT_FOUND); }

BOOL DeleteFileA(const char* name) { return Files().erase(name) ? TRUE : Fail(ERROR_FILE_NOT_FOUND); }

BOOL MoveFileA(const char* from, const char* to)
{
    auto& files = Files();
    const auto found = files.find(from);
    if (found == files.end()) return Fail(ERROR_FILE_NOT_FOUND);
    if (files.count(to)) return Fail(ERROR_ALREADY_EXISTS);
    // Takes a share before the erase, which invalidates the iterator and could otherwise free the
    // block. Moving the block itself, not a copy, keeps the identity that
    // GetFileInformationByHandle reports.
    Bytes bytes = found->second;
    files.erase(found);
    files[to] = bytes;
    return TRUE;
}

UINT GetTempFileNameA(const char* folder, const char* prefix, UINT, char* name)
{
    // The unique number runs from 1 to 0xFFFF: 0 is the platform's failure.
    static unsigned unique = 0;
    // Tries numbers until a name is free. Folder "C:\T", prefix "ab" and number 1 give
    // "C:\T\ab0001.tmp". The caller's buffer must hold MAX_PATH characters.
    do {
        unique = unique % 0xFFFF + 1;
        const size_t length = std::strlen(folder);
        const char* slash = length > 0 && folder[length - 1] == '\\' ? "" : "\\";
        std::snprintf(name, MAX_PATH, "%s%s%s%04X.tmp", folder, slash, prefix, unique);
    } while (Files().count(name) != 0);
    // The empty file reserves the name, so the next call cannot hand it out again while the file
    // exists.
    Files()[name] = std::make_shared<std::vector<uint8_t>>();
    return unique;
}

DWORD GetFullPathNameA(const char* name, DWORD size, char* buffer, char** filePart)
{
    const size_t length = std::strlen(name);
    // Two meanings of the result: too small a buffer gives the size needed with the NUL, a success
    // gives the length without it. For "a.txt", size 5 returns 6 and writes nothing, while size 6
    // returns 5.
    if (length + 1 > size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, name, length + 1);
    if (filePart) {
        const char* slash = std::strrchr(buffer, '\\');
        *filePart = slash ? const_cast<char*>(slash + 1) : buffer;
    }
    return static_cast<DWORD>(length);
}

HANDLE FindFirstFileA(const char*, WIN32_FIND_DATAA*)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}
BOOL FindNextFileA(HANDLE, WIN32_FIND_DATAA*) { return Fail(ERROR_NO_MORE_FILES); }
HANDLE FindFirstFileW(const wchar_t*, WIN32_FIND_DATAW*)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}
int lstrcmpiW(const wchar_t* a, const wchar_t* b) { return wcscmp(a, b) < 0 ? -1 : wcscmp(a, b) > 0 ? 1 : 0; }
BOOL FindClose(HANDLE) { return TRUE; }
DWORD GetShortPathNameA(const char*, char* shortPath, DWORD size)
{
    if (size > 0) shortPath[0] = '\0';
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}

BOOL GetFileInformationByHandle(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information)
{
    OpenFile* file = Open(handle);
    *information = BY_HANDLE_FILE_INFORMATION{};
    information->dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    information->nNumberOfLinks = 1;
    information->nFileSizeLow = static_cast<DWORD>(file->bytes->size());
    // The block's address serves as the file's index, which tells files apart only while both
    // blocks are alive: a freed address may be used again. Keep both handles open when comparing.
    information->nFileIndexLow = static_cast<DWORD>(reinterpret_cast<uintptr_t>(file->bytes.get()));
    return TRUE;
}
const wchar_t* GetCommandLineW() { return L""; }
DWORD GetShortPathNameW(const wchar_t*, wchar_t* shortPath, DWORD size)
{
    if (size > 0) shortPath[0] = L'\0';
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}

int lstrcmpiA(const char* a, const char* b)
{
    const int order = strcasecmp(a, b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
int LCMapStringA(LCID, DWORD flags, const char* source, int sourceLength, char* target, int targetLength)
{
    // Only upper-casing with an explicit length is served. A length of -1 for a NUL-terminated
    // text is refused, as is a size query for a non-empty text. No NUL is added unless the source
    // length counts it.
    if (flags != LCMAP_UPPERCASE || sourceLength < 0 || targetLength < sourceLength) return Fail(ERROR_INVALID_PARAMETER), 0;
    for (int i = 0; i < sourceLength; ++i)
        target[i] = source[i] >= 'a' && source[i] <= 'z' ? static_cast<char>(source[i] - 'a' + 'A') : source[i];
    return sourceLength;
}

DWORD GetCurrentProcessId() { return 1; }
HANDLE OpenProcess(DWORD, BOOL, DWORD processId)
{
    // ERROR_INVALID_PARAMETER is what the platform gives for an id that no process has, so a
    // caller probing another process finds it gone.
    if (processId != GetCurrentProcessId()) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    return GetCurrentProcess();
}
BOOL GetExitCodeProcess(HANDLE, DWORD* exitCode)
{
    *exitCode = STILL_ACTIVE;
    return TRUE;
}

HMODULE GetModuleHandleA(const char*) { return nullptr; }
HMODULE LoadLibraryA(const char*)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}
BOOL FreeLibrary(HMODULE) { return TRUE; }
FARPROC GetProcAddress(HMODULE, const char*) { return nullptr; }
DWORD GetModuleFileNameA(HMODULE, char* buffer, DWORD size)
{
    if (size > 0) buffer[0] = '\0';
    return 0;
}
int LoadStringA(HINSTANCE, UINT, char* buffer, int size)
{
    if (size > 0) buffer[0] = '\0';
    return 0;
}
DWORD FormatMessageA(DWORD, const void*, DWORD, DWORD, char*, DWORD, va_list*) { return 0; }

LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }
PVOID FreeSid(PSID) { return nullptr; }
HLOCAL LocalFree(HLOCAL block)
{
    // The block must come from the C library's allocator; null is allowed. A null result means
    // success.
    std::free(block);
    return nullptr;
}

namespace {

// 86,400 seconds of 10,000,000 intervals of 100 nanoseconds each.
constexpr int64_t kIntervalsPerDay = 864000000000LL;

// Days from 1601-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFrom1601(int64_t year, unsigned month, unsigned day)
{
    // Counts years from March, so that the leap day is the last day of its year; January and
    // February belong to the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    // Numbers months from March as 0; the 153/5 term gives the days before each: 0 for March, 31
    // for April, 61 for May. Adding -3 to the unsigned month wraps round to the right value.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t fromEpoch0 = era * 146097 + static_cast<int64_t>(doe);  // from 0000-03-01
    // Traced for 1601-01-01: the shifted year is 1600, era 4, day of year 306, so 4 * 146097 + 306
    // = 584694 and the result is 0.
    return fromEpoch0 - 584694;  // 1601-01-01 is day 584694 of that count
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* t, FILETIME* time)
{
    // From 1601 on, the day count cannot be negative; 30827 is the last whole year whose intervals
    // fit a signed 64-bit value. The given day of the week is ignored.
    if (t->wMonth < 1 || t->wMonth > 12 || t->wDay < 1 || t->wDay > 31 || t->wHour > 23 || t->wMinute > 59 ||
        t->wSecond > 59 || t->wMilliseconds > 999 || t->wYear < 1601 || t->wYear > 30827)
        return Fail(ERROR_INVALID_PARAMETER);
    const int64_t days = DaysFrom1601(t->wYear, t->wMonth, t->wDay);
    const int64_t value = days * kIntervalsPerDay +
                          ((t->wHour * 3600LL + t->wMinute * 60LL + t->wSecond) * 1000LL + t->wMilliseconds) * 10000LL;
    time->dwLowDateTime = static_cast<DWORD>(value);
    time->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* t)
{
    const uint64_t value = (static_cast<uint64_t>(time->dwHighDateTime) << 32) | time->dwLowDateTime;
    // Times with the top bit set are refused, as on the platform.
    if (value >= 0x8000000000000000ULL) return Fail(ERROR_INVALID_PARAMETER);
    int64_t days = static_cast<int64_t>(value / kIntervalsPerDay);
    const uint64_t rest = value % kIntervalsPerDay;
    t->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    // Back from the day count (inverse of DaysFrom1601).
    const int64_t z = days + 584694;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: for 146096 the sum is 145999, giving year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
    t->wYear = static_cast<WORD>(year);
    t->wMonth = static_cast<WORD>(month);
    t->wDay = static_cast<WORD>(day);
    // The rest is less than a day, so hours need no remainder. Anything below a millisecond is
    // dropped, so converting back may give a slightly earlier time.
    t->wHour = static_cast<WORD>(rest / 36000000000ULL);
    t->wMinute = static_cast<WORD>(rest / 600000000ULL % 60);
    t->wSecond = static_cast<WORD>(rest / 10000000ULL % 60);
    t->wMilliseconds = static_cast<WORD>(rest / 10000ULL % 1000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    *local = *utc;
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    *utc = *local;
    return TRUE;
}

BOOL FileTimeToDosDateTime(const FILETIME* time, WORD* date, WORD* dosTime)
{
    SYSTEMTIME t;
    // The DOS date has seven bits for the year, counted from 1980, hence 2107 as the last.
    // 2000-03-15 packs to 0x286F. Seconds are stored halved, so an odd second loses one.
    if (!FileTimeToSystemTime(time, &t) || t.wYear < 1980 || t.wYear > 2107) return Fail(ERROR_INVALID_PARAMETER);
    *date = static_cast<WORD>(((t.wYear - 1980) << 9) | (t.wMonth << 5) | t.wDay);
    *dosTime = static_cast<WORD>((t.wHour << 11) | (t.wMinute << 5) | (t.wSecond / 2));
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* time)
{
    // 11644473600 is the number of seconds from 1601-01-01 to 1970-01-01. The clock is read in
    // whole seconds.
    const uint64_t value = (static_cast<uint64_t>(std::time(nullptr)) + 11644473600ULL) * 10000000ULL;
    time->dwLowDateTime = static_cast<DWORD>(value);
    time->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(-1); }
BOOL GetProcessWorkingSetSize(HANDLE, PSIZE_T, PSIZE_T) { return Fail(ERROR_CALL_NOT_IMPLEMENTED); }
size_t _msize(void*) { return static_cast<size_t>(-1); }
SIZE_T VirtualQuery(const void*, MEMORY_BASIC_INFORMATION*, SIZE_T) { return 0; }

DWORD GetFileVersionInfoSizeA(const char*, DWORD* handle)
{
    // Reports what a file without a version resource would, so callers take their no-version path.
    if (handle) *handle = 0;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}
BOOL GetFileVersionInfoA(const char*, DWORD, DWORD, void*) { return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND); }
BOOL VerQueryValueA(const void*, const char*, void**, UINT*) { return FALSE; }

int WideCharToMultiByte(UINT, DWORD, const wchar_t*, int, char*, int, const char*, BOOL*)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

int MultiByteToWideChar(UINT, DWORD, const char*, int, wchar_t*, int)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

HANDLE GetStdHandle(DWORD which)
{
    const char* name = which == STD_OUTPUT_HANDLE ? "<standard output>" : "<standard error>";
    // Each call opens a new handle at position 0 that the caller must close. Successive writes
    // belong on one handle, since a second one starts at the beginning of the same file.
    // OPEN_ALWAYS keeps what is already there.
    return CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
}
// Failing here is how a caller learns that the handle is not a console.
BOOL GetConsoleMode(HANDLE, DWORD*) { return Fail(ERROR_INVALID_HANDLE); }
BOOL WriteConsoleW(HANDLE, const void*, DWORD, DWORD*, void*) { return Fail(ERROR_INVALID_HANDLE); }
