// The compiler's thread runtime, linked in statically, calls a few kernel32
// functions that Windows 95 and NT 4 lack. A static import of them would
// keep the module from loading there, so the runtime's import slots are
// filled here: each looks the function up by name on first use and falls
// back to what the old releases can do.
#include <windows.h>

namespace {

FARPROC Lookup(const char* name)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? GetProcAddress(kernel, name) : nullptr;
}

template <typename Function>
Function Resolve(Function& cache, const char* name)
{
    if (!cache) cache = reinterpret_cast<Function>(reinterpret_cast<void*>(Lookup(name)));
    return cache;
}

using TickCount64Function = ULONGLONG(WINAPI*)(void);
using AddHandlerFunction = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
using RemoveHandlerFunction = ULONG(WINAPI*)(PVOID);
using TryEnterFunction = BOOL(WINAPI*)(LPCRITICAL_SECTION);
using HandleInformationFunction = BOOL(WINAPI*)(HANDLE, LPDWORD);

TickCount64Function g_tickCount64;
AddHandlerFunction g_addHandler;
RemoveHandlerFunction g_removeHandler;
TryEnterFunction g_tryEnter;
HandleInformationFunction g_handleInformation;

ULONGLONG WINAPI TickCount64Shim()
{
    if (Resolve(g_tickCount64, "GetTickCount64")) return g_tickCount64();
    return GetTickCount();  // wraps after 49 days, as the old releases do
}

PVOID WINAPI AddHandlerShim(ULONG first, PVECTORED_EXCEPTION_HANDLER handler)
{
    return Resolve(g_addHandler, "AddVectoredExceptionHandler") ? g_addHandler(first, handler) : nullptr;
}

ULONG WINAPI RemoveHandlerShim(PVOID handle)
{
    return Resolve(g_removeHandler, "RemoveVectoredExceptionHandler") ? g_removeHandler(handle) : 0;
}

BOOL WINAPI TryEnterShim(LPCRITICAL_SECTION section)
{
    // Without the function a try never succeeds, which a caller must allow.
    return Resolve(g_tryEnter, "TryEnterCriticalSection") ? g_tryEnter(section) : FALSE;
}

BOOL WINAPI HandleInformationShim(HANDLE handle, LPDWORD flags)
{
    if (Resolve(g_handleInformation, "GetHandleInformation")) return g_handleInformation(handle, flags);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

}  // namespace

// The slots the runtime calls through, under the names the linker gives
// them.
extern "C" {
void* g_impTickCount64 __asm__("__imp__GetTickCount64@0") = reinterpret_cast<void*>(&TickCount64Shim);
void* g_impAddHandler __asm__("__imp__AddVectoredExceptionHandler@8") = reinterpret_cast<void*>(&AddHandlerShim);
void* g_impRemoveHandler __asm__("__imp__RemoveVectoredExceptionHandler@4") = reinterpret_cast<void*>(&RemoveHandlerShim);
void* g_impTryEnter __asm__("__imp__TryEnterCriticalSection@4") = reinterpret_cast<void*>(&TryEnterShim);
void* g_impHandleInformation __asm__("__imp__GetHandleInformation@8") = reinterpret_cast<void*>(&HandleInformationShim);
}
