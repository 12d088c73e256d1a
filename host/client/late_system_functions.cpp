// The host's calls into USER32, ADVAPI32 and VERSION, bound on the first
// call of each function: a command that needs none of them starts without
// loading those libraries (ADVAPI32 alone brings two more).
//
// A caller, the module's own code among them, calls through the import
// slot __imp__NAME@BYTES where the Windows headers declare the function an
// import, and the entry _NAME@BYTES where they do not (winver.h). This unit
// defines both for the host, the entry a jump through the slot as an
// import library's own is, so the linker takes nothing from the import
// libraries and the host has no static import of the three; each slot
// starts at a function that binds it and then makes the call.
#include <windows.h>

#include <cstddef>

#include "classlib/module_function.h"
#include "host/commands/command.h"

namespace {

// The one line a host that cannot bind a system function says, written
// with nothing that could need another late function.
[[noreturn]] void EndUnbound(const char* library, const char* name)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    for (const char* piece : {"MERIDAN: this Windows has no ", name, " in ", library, "\n"}) {
        DWORD written = 0;
        WriteFile(error, piece, static_cast<DWORD>(lstrlenA(piece)), &written, nullptr);
    }
    ExitProcess(kExitFailed);
}

template <typename Function>
struct LateFunction;

template <typename Result, typename... Args>
struct LateFunction<Result(WINAPI*)(Args...)> {
    using Pointer = Result(WINAPI*)(Args...);

    // What the caller pushes, each argument in whole 4-byte slots: the
    // number in the slot's decorated name.
    static constexpr size_t kArgumentBytes = (0 + ... + ((sizeof(Args) + 3) / 4 * 4));

    template <Pointer* slot, const char* library, const char* name>
    static Result WINAPI FirstCall(Args... args)
    {
        const Pointer bound = LoadProcessFunction<Pointer>(library, name);
        if (!bound) EndUnbound(library, name);
        // Threads that race here store the same address.
        __atomic_store_n(slot, bound, __ATOMIC_RELEASE);
        return bound(args...);
    }
};

constexpr char kUser32[] = "USER32.DLL";
constexpr char kAdvapi32[] = "ADVAPI32.DLL";
constexpr char kVersion[] = "VERSION.DLL";

}  // namespace

// LATE_FUNCTION(library, name, bytes) defines the slot __imp__name@bytes,
// bound on first call, and the entry _name@bytes; the byte count is
// checked against the declaration.
#define LATE_FUNCTION(library, function, bytes)                                                                    \
    namespace {                                                                                                    \
    constexpr char kName_##function[] = #function;                                                                 \
    using Late_##function = LateFunction<decltype(&::function)>;                                                   \
    static_assert(Late_##function::kArgumentBytes == bytes, #function " takes " #bytes " bytes of arguments");    \
    }                                                                                                              \
    extern "C" decltype(&::function) late_slot_##function __asm__("__imp__" #function "@" #bytes);                 \
    decltype(&::function) late_slot_##function =                                                                   \
        Late_##function::FirstCall<&late_slot_##function, library, kName_##function>;                             \
    __asm__(".text\n.globl _" #function "@" #bytes "\n_" #function "@" #bytes ":\n\tjmp *__imp__" #function "@" #bytes "\n");

// Every function of the three that the host's code calls; a call to one
// not listed here shows as a static import, which host_imports refuses.
LATE_FUNCTION(kUser32, CharUpperBuffA, 8)
LATE_FUNCTION(kUser32, GetSystemMetrics, 4)
LATE_FUNCTION(kUser32, LoadStringA, 16)

LATE_FUNCTION(kAdvapi32, AllocateAndInitializeSid, 44)
LATE_FUNCTION(kAdvapi32, EqualSid, 8)
LATE_FUNCTION(kAdvapi32, FreeSid, 4)
LATE_FUNCTION(kAdvapi32, GetTokenInformation, 20)
LATE_FUNCTION(kAdvapi32, OpenProcessToken, 12)
LATE_FUNCTION(kAdvapi32, RegCloseKey, 4)
LATE_FUNCTION(kAdvapi32, RegCreateKeyExA, 36)
LATE_FUNCTION(kAdvapi32, RegDeleteValueA, 8)
LATE_FUNCTION(kAdvapi32, RegEnumValueA, 32)
LATE_FUNCTION(kAdvapi32, RegOpenKeyExA, 20)
LATE_FUNCTION(kAdvapi32, RegQueryValueExA, 24)
LATE_FUNCTION(kAdvapi32, RegSetValueExA, 24)

LATE_FUNCTION(kVersion, GetFileVersionInfoA, 16)
LATE_FUNCTION(kVersion, GetFileVersionInfoSizeA, 8)
LATE_FUNCTION(kVersion, VerQueryValueA, 16)
