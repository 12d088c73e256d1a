// Move-only owners for Win32 handles, so that every path releases them.
#pragma once

#include <windows.h>

#include <utility>

// How a handle type says that nothing is held.
template <typename T>
struct NullIsInvalid {
    static T Invalid() noexcept { return nullptr; }
    static bool IsValid(T h) noexcept { return h != nullptr; }
};

// CreateFile and FindFirstFile fail with INVALID_HANDLE_VALUE.
struct NullOrMinusOneIsInvalid {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
};

// Owns a T that CloseFunction releases, answering nonzero on success.
template <typename T, auto CloseFunction, typename Invalid = NullIsInvalid<T>>
class UniqueResource {
public:
    using Type = T;

    UniqueResource() noexcept : value_(Invalid::Invalid()) {}
    explicit UniqueResource(Type value) noexcept : value_(value) {}
    ~UniqueResource() { Close(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    Type Get() const noexcept { return value_; }
    bool IsValid() const noexcept { return Invalid::IsValid(value_); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives up ownership without closing.
    Type Release() noexcept { return std::exchange(value_, Invalid::Invalid()); }

    void Reset(Type value = Invalid::Invalid()) noexcept
    {
        Close();
        value_ = value;
    }

    // Closes now and answers the platform's result (true when nothing was
    // held). The last error survives, so callers can still report it.
    bool Close() noexcept
    {
        if (!IsValid()) return true;
        const DWORD lastError = GetLastError();
        const bool closed = CloseFunction(Release()) != 0;
        SetLastError(lastError);
        return closed;
    }

    // Out-parameter for the Win32 functions that open a handle.
    Type* Put() noexcept
    {
        Reset();
        return &value_;
    }

private:
    Type value_;
};

// The release functions whose success is not a nonzero BOOL.
inline BOOL CloseRegKey(HKEY key) noexcept { return RegCloseKey(key) == ERROR_SUCCESS; }
inline BOOL FreeSidChecked(PSID sid) noexcept { return FreeSid(sid) == nullptr; }
inline BOOL LocalFreeChecked(HLOCAL block) noexcept { return LocalFree(block) == nullptr; }

using UniqueFileHandle = UniqueResource<HANDLE, CloseHandle, NullOrMinusOneIsInvalid>;
using UniqueFindHandle = UniqueResource<HANDLE, FindClose, NullOrMinusOneIsInvalid>;
// Tokens, processes, threads, events: null when nothing is held.
using UniqueHandle = UniqueResource<HANDLE, CloseHandle>;
using UniqueRegKey = UniqueResource<HKEY, CloseRegKey>;
using UniqueLibrary = UniqueResource<HMODULE, FreeLibrary>;
using UniqueSid = UniqueResource<PSID, FreeSidChecked>;
// A block from LocalAlloc or from a system call that allocates with it.
template <typename T>
using UniqueLocal = UniqueResource<T*, LocalFreeChecked>;
