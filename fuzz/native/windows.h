// The Win32 the readers use, for a native 32-bit build of them under the
// sanitizers. Types have the sizes of the Windows ABI (32-bit long, as on
// i386 Linux); the functions are the pure ones the readers call, plus the
// few memory calls of the string pool, answered from the C library.
//
// Lead bytes are those of code page 932, the code page the tests run
// under; the Wine test "native_lead_bytes" checks the rule here against
// IsDBCSLeadByteEx(932, b) for every byte, so it cannot drift.
#pragma once

#include <strings.h>

#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "code_page_932.h"

#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif

static_assert(sizeof(long) == 4 && sizeof(void*) == 4, "the readers are built as 32-bit code");

using BYTE = unsigned char;
using WORD = unsigned short;
using DWORD = unsigned long;
using LONG = long;
using ULONG = unsigned long;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using BOOLEAN = BYTE;
using CHAR = char;
using WCHAR = wchar_t;
using SHORT = short;
using USHORT = unsigned short;
using LONGLONG = long long;
using ULONGLONG = unsigned long long;
using DWORDLONG = unsigned long long;
using DWORD_PTR = unsigned long;
using UINT_PTR = unsigned int;
using INT_PTR = int;
using LONG_PTR = long;
using ULONG_PTR = unsigned long;
using SIZE_T = ULONG_PTR;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using HANDLE = void*;
using LRESULT = LONG_PTR;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using REGSAM = DWORD;

// Distinct handle types, as the platform's strict handles are.
#define VESKARO_NATIVE_HANDLE(name) \
    struct name##__ {               \
        int unused;                 \
    };                              \
    using name = name##__*
VESKARO_NATIVE_HANDLE(HKEY);
VESKARO_NATIVE_HANDLE(HINSTANCE);
VESKARO_NATIVE_HANDLE(HWND);
VESKARO_NATIVE_HANDLE(HRSRC);
VESKARO_NATIVE_HANDLE(HGLOBAL_NATIVE);
#undef VESKARO_NATIVE_HANDLE
using HMODULE = HINSTANCE;
using PHKEY = HKEY*;
using FARPROC = int (*)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(-1))
#define CP_ACP 0

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_BAD_FORMAT 11L
#define ERROR_INVALID_DATA 13L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_BAD_DEVICE 1200L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MORE_DATA 234L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_CURRENT_DIRECTORY 16L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_BAD_UNIT 20L
#define ERROR_NOT_READY 21L
#define ERROR_BAD_COMMAND 22L
#define ERROR_CRC 23L
#define ERROR_BAD_LENGTH 24L
#define ERROR_SEEK 25L
#define ERROR_NOT_DOS_DISK 26L
#define ERROR_SECTOR_NOT_FOUND 27L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_WRONG_DISK 34L
#define ERROR_SHARING_BUFFER_EXCEEDED 36L
#define ERROR_BAD_NETPATH 53L
#define ERROR_NETWORK_ACCESS_DENIED 65L
#define ERROR_BAD_NET_NAME 67L
#define ERROR_FILE_EXISTS 80L
#define ERROR_CANNOT_MAKE 82L
#define ERROR_INVALID_PASSWORD 86L
#define ERROR_NET_WRITE_FAULT 88L
#define ERROR_DRIVE_LOCKED 108L
#define ERROR_OPEN_FAILED 110L
#define ERROR_INVALID_NAME 123L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_SEEK_ON_DEVICE 132L
#define ERROR_NOT_LOCKED 158L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_LOCK_FAILED 167L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILE_INVALID 1006L
#define ERROR_CANT_ACCESS_FILE 1920L
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_NO_DATA 232L
#define ERROR_PIPE_NOT_CONNECTED 233L

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003)))

#define MEM_COMMIT 0x1000
#define MEM_RESERVE 0x2000
#define MEM_RELEASE 0x8000
#define PAGE_READWRITE 0x04

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};

inline LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    const ULONGLONG x = (static_cast<ULONGLONG>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
    const ULONGLONG y = (static_cast<ULONGLONG>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
    return x < y ? -1 : x > y ? 1 : 0;
}

// Code page 932 is the ANSI code page natively; no other has lead bytes.
inline BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte)
{
    if (codePage != 932 && codePage != CP_ACP) return FALSE;
    return native_code_page::IsLeadByte932(byte) ? TRUE : FALSE;
}
inline BOOL IsDBCSLeadByte(BYTE byte) { return IsDBCSLeadByteEx(CP_ACP, byte); }
inline UINT GetACP() { return 932; }

// Upper case of the ASCII letters, stepping over double-byte characters
// whole, as the platform does for code page 932.
inline DWORD CharUpperBuffA(char* text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i) {
        const BYTE byte = static_cast<BYTE>(text[i]);
        if (IsDBCSLeadByte(byte) && i + 1 < length) {
            ++i;
        } else if (byte >= 'a' && byte <= 'z') {
            text[i] = static_cast<char>(byte - 'a' + 'A');
        }
    }
    return length;
}

inline char* CharNextA(const char* text)
{
    if (*text == '\0') return const_cast<char*>(text);
    if (IsDBCSLeadByte(static_cast<BYTE>(*text)) && text[1] != '\0') return const_cast<char*>(text + 2);
    return const_cast<char*>(text + 1);
}

inline int lstrlenA(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// The thread's last error: the readers keep it across handle closes.
inline DWORD& NativeLastError()
{
    static thread_local DWORD error = 0;
    return error;
}
inline DWORD GetLastError() { return NativeLastError(); }
inline void SetLastError(DWORD error) { NativeLastError() = error; }

// The string pool's chunks: the platform's 64 KiB allocation granularity
// kept, so that a chunk found from a block's address is the one allocated.
inline void* VirtualAlloc(void*, SIZE_T size, DWORD, DWORD)
{
    const SIZE_T rounded = (size + 0xFFFF) & ~static_cast<SIZE_T>(0xFFFF);
    void* memory = std::aligned_alloc(0x10000, rounded);
    if (memory) std::memset(memory, 0, rounded);
    return memory;
}
inline BOOL VirtualFree(void* memory, SIZE_T, DWORD)
{
    std::free(memory);
    return TRUE;
}
// No locking natively: the callers then bring pages in by touching them.
inline BOOL VirtualLock(void*, SIZE_T) { return FALSE; }
inline void YieldProcessor() { __builtin_ia32_pause(); }
inline BOOL VirtualUnlock(void*, SIZE_T) { return FALSE; }

inline LONG InterlockedExchange(LONG* target, LONG value) { return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST); }
inline LONG InterlockedIncrement(LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline void Sleep(DWORD) {}

// Wide text is not converted natively (the code page's tables are the
// platform's): both fail with ERROR_CALL_NOT_IMPLEMENTED, so no target
// runs a made-up conversion. No fuzzed reader calls them.
#define ERROR_CALL_NOT_IMPLEMENTED 120L
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* wide, int wideLength, char* text, int size,
                        const char* fallback, BOOL* usedFallback);
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, wchar_t* wide, int size);
#define MB_ERR_INVALID_CHARS 0x8

// Files natively are memory files (fuzz/native/memory_files.h puts them in
// place): the class library's file and its replacing writes run as shipped
// over them. Names are taken as they are given.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define DELETE 0x00010000UL
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_TYPE_DISK 1
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(-1))
#define INVALID_FILE_SIZE (static_cast<DWORD>(-1))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define MOVEFILE_REPLACE_EXISTING 0x1
#define NO_ERROR 0L

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
    DWORD nFileSizeHigh, nFileSizeLow, dwReserved0, dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

HANDLE CreateFileA(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD attributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
DWORD GetFileType(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE handle);
BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written);
BOOL SetFileTime(HANDLE file, const FILETIME* created, const FILETIME* accessed, const FILETIME* written);
DWORD GetFileAttributesA(const char* name);
BOOL SetFileAttributesA(const char* name, DWORD attributes);
BOOL DeleteFileA(const char* name);
BOOL MoveFileA(const char* from, const char* to);
UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* name);
DWORD GetFullPathNameA(const char* name, DWORD size, char* buffer, char** filePart);
HANDLE FindFirstFileA(const char* name, WIN32_FIND_DATAA* found);
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
    DWORD nFileSizeHigh, nFileSizeLow, dwReserved0, dwReserved1;
    wchar_t cFileName[MAX_PATH];
    wchar_t cAlternateFileName[14];
};
// Memory files are listed by no search; wide names are never compared.
HANDLE FindFirstFileW(const wchar_t* name, WIN32_FIND_DATAW* found);
int lstrcmpiW(const wchar_t* a, const wchar_t* b);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
    DWORD dwVolumeSerialNumber, nFileSizeHigh, nFileSizeLow, nNumberOfLinks, nFileIndexHigh, nFileIndexLow;
};
// A memory file's identity is its block of bytes: the same under every name
// it is moved to, another for a file made again under the same name.
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
BOOL FindClose(HANDLE search);
// Memory files have no short names.
DWORD GetShortPathNameA(const char* longPath, char* shortPath, DWORD size);

// Names compared and upper-cased as the platform does for ASCII; the
// memory files' names are ASCII.
using LCID = DWORD;
#define LOCALE_SYSTEM_DEFAULT 0x800
#define LCMAP_UPPERCASE 0x200
int lstrcmpiA(const char* a, const char* b);
int LCMapStringA(LCID locale, DWORD flags, const char* source, int sourceLength, char* target, int targetLength);
inline int _strnicmp(const char* a, const char* b, size_t count) { return strncasecmp(a, b, count); }

// One process natively, which is always running.
#define STILL_ACTIVE 259
#define PROCESS_QUERY_INFORMATION 0x400
DWORD GetCurrentProcessId();
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// No modules natively: every look-up fails, so the callers take the way
// they take where the platform lacks a function.
HMODULE GetModuleHandleA(const char* name);
// An NT version: which way a replace takes is then decided by the modules,
// none of which is there.
inline DWORD GetVersion() { return 0x0A280105; }
HMODULE LoadLibraryA(const char* name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const char* name);
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
// No string table natively: every text id loads as missing (0).
int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size);
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x1000
#define LANG_USER_DEFAULT 0x400
DWORD FormatMessageA(DWORD flags, const void* source, DWORD id, DWORD language, char* buffer, DWORD size, va_list* arguments);

// Handle owners the class library names; natively nothing ever holds one.
using PSID = void*;
using HLOCAL = void*;
LONG RegCloseKey(HKEY key);
PVOID FreeSid(PSID sid);
HLOCAL LocalFree(HLOCAL block);

// Times: UTC is the local time natively (the targets run with TZ unset).
BOOL SystemTimeToFileTime(const SYSTEMTIME* fields, FILETIME* time);
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* fields);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
BOOL FileTimeToDosDateTime(const FILETIME* time, WORD* date, WORD* dosTime);
void GetSystemTimeAsFileTime(FILETIME* time);

// The capture buffers' working-set figure and block sizes.
HANDLE GetCurrentProcess();
using PSIZE_T = SIZE_T*;
BOOL GetProcessWorkingSetSize(HANDLE process, PSIZE_T minimum, PSIZE_T maximum);
size_t _msize(void* block);
struct MEMORY_BASIC_INFORMATION {
    void* BaseAddress;
    void* AllocationBase;
    DWORD AllocationProtect;
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
};
SIZE_T VirtualQuery(const void* address, MEMORY_BASIC_INFORMATION* information, SIZE_T size);

// The version predicates' token check takes the groups by reference only.
struct TOKEN_GROUPS;

#define WC_COMPOSITECHECK 0x200
#define WC_NO_BEST_FIT_CHARS 0x400

struct VS_FIXEDFILEINFO {
    DWORD dwSignature, dwStrucVersion;
    DWORD dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS;
    DWORD dwFileFlagsMask, dwFileFlags, dwFileOS, dwFileType, dwFileSubtype;
    DWORD dwFileDateMS, dwFileDateLS;
};
// No version library natively: the version block's own check is fuzzed
// directly, over the bytes as GetFileVersionInfoA would deliver them.
DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle);
BOOL GetFileVersionInfoA(const char* path, DWORD handle, DWORD size, void* block);
BOOL VerQueryValueA(const void* block, const char* subBlock, void** value, UINT* length);

// The host's standard output and error are memory files natively
// ("<standard output>", "<standard error>"), never a console.
#define CP_UTF8 65001
#define IS_HIGH_SURROGATE(c) ((c) >= 0xD800 && (c) <= 0xDBFF)
#define IS_LOW_SURROGATE(c) ((c) >= 0xDC00 && (c) <= 0xDFFF)
// The host's own command line and short names: natively there is none.
const wchar_t* GetCommandLineW();
DWORD GetShortPathNameW(const wchar_t* longPath, wchar_t* shortPath, DWORD size);
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))
HANDLE GetStdHandle(DWORD which);
BOOL GetConsoleMode(HANDLE console, DWORD* mode);
BOOL WriteConsoleW(HANDLE console, const void* text, DWORD count, DWORD* written, void* reserved);
