// The Win32 the readers use, for a native 32-bit build of them under the
// sanitizers. Types have the sizes of the Windows ABI (32-bit long, as on
// i386 Linux); the functions are the pure ones the readers call, plus the
// few memory calls of the string pool, answered from the C library.
//
// Lead bytes are those of code page 932, the code page the tests run
// under; the Wine test "native_lead_bytes" checks the rule here against
// IsDBCSLeadByteEx(932, b) for every byte, so it cannot drift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Code page 932: lead bytes 0x81 to 0x9F and 0xE0 to 0xFC.
inline BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte)
{
    if (codePage != 932 && codePage != CP_ACP) return FALSE;
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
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
