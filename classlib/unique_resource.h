// Move-only owners for Win32 handles, so that every path releases them.
#pragma once

#include <windows.h>

#include <utility>

// Policy: Type, Invalid(), IsValid(Type), Close(Type) returning the
// platform's success flag.
template <typename Policy>
class UniqueResource {
public:
    using Type = typename Policy::Type;

    UniqueResource() noexcept : value_(Policy::Invalid()) {}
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
    bool IsValid() const noexcept { return Policy::IsValid(value_); }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives up ownership without closing.
    Type Release() noexcept { return std::exchange(value_, Policy::Invalid()); }

    void Reset(Type value = Policy::Invalid()) noexcept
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
        const bool closed = Policy::Close(Release()) != 0;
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

struct FileHandlePolicy {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static BOOL Close(Type h) noexcept { return CloseHandle(h); }
};

struct FindHandlePolicy {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static BOOL Close(Type h) noexcept { return FindClose(h); }
};

struct RegKeyPolicy {
    using Type = HKEY;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static BOOL Close(Type h) noexcept { return RegCloseKey(h) == ERROR_SUCCESS; }
};

struct LibraryPolicy {
    using Type = HMODULE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static BOOL Close(Type h) noexcept { return FreeLibrary(h); }
};

using UniqueFileHandle = UniqueResource<FileHandlePolicy>;
using UniqueFindHandle = UniqueResource<FindHandlePolicy>;
using UniqueRegKey = UniqueResource<RegKeyPolicy>;
using UniqueLibrary = UniqueResource<LibraryPolicy>;
