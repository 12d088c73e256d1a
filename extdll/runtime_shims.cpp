// The compiler's runtime, linked in statically, calls a few kernel32
// functions that Windows 95 or NT 4 lack, or that Windows 95 has only as
// stubs that fail. A static import of a missing one would keep the module
// from loading there, so the runtime's import slots are filled here: each
// looks the function up by name on first use and falls back to what the
// old releases can do.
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
using DebuggerPresentFunction = BOOL(WINAPI*)(void);
using ProcessAffinityFunction = BOOL(WINAPI*)(HANDLE, DWORD_PTR);

TickCount64Function g_tickCount64;
AddHandlerFunction g_addHandler;
RemoveHandlerFunction g_removeHandler;
TryEnterFunction g_tryEnter;
HandleInformationFunction g_handleInformation;
DebuggerPresentFunction g_debuggerPresent;
ProcessAffinityFunction g_processAffinity;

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

// The thread runtime names threads only for a debugger; none can be asked
// for on Windows 95.
BOOL WINAPI DebuggerPresentShim()
{
    return Resolve(g_debuggerPresent, "IsDebuggerPresent") ? g_debuggerPresent() : FALSE;
}

// Only the thread runtime's affinity call uses it; the module makes none.
BOOL WINAPI ProcessAffinityShim(HANDLE process, DWORD_PTR mask)
{
    if (Resolve(g_processAffinity, "SetProcessAffinityMask")) return g_processAffinity(process, mask);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

// The C runtime's glue asks for modules by wide name (msvcrt.dll, for the
// code page and random-number functions). Windows 95 has only failing stubs
// of the wide functions, so the name goes through the ANSI ones, which every
// release has; module names are plain ASCII.
bool NarrowModuleName(LPCWSTR wide, char (&narrow)[MAX_PATH])
{
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, MAX_PATH, nullptr, nullptr) > 0) return true;
    SetLastError(ERROR_INVALID_NAME);
    return false;
}

HMODULE WINAPI ModuleHandleWideShim(LPCWSTR name)
{
    if (!name) return GetModuleHandleA(nullptr);
    char narrow[MAX_PATH];
    return NarrowModuleName(name, narrow) ? GetModuleHandleA(narrow) : nullptr;
}

HMODULE WINAPI LoadLibraryWideShim(LPCWSTR name)
{
    char narrow[MAX_PATH];
    return name && NarrowModuleName(name, narrow) ? LoadLibraryA(narrow) : nullptr;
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
void* g_impDebuggerPresent __asm__("__imp__IsDebuggerPresent@0") = reinterpret_cast<void*>(&DebuggerPresentShim);
void* g_impProcessAffinity __asm__("__imp__SetProcessAffinityMask@8") = reinterpret_cast<void*>(&ProcessAffinityShim);
void* g_impModuleHandleWide __asm__("__imp__GetModuleHandleW@4") = reinterpret_cast<void*>(&ModuleHandleWideShim);
void* g_impLoadLibraryWide __asm__("__imp__LoadLibraryW@4") = reinterpret_cast<void*>(&LoadLibraryWideShim);
}
