// The module carries no thread-local-storage directory: Windows 95 refuses
// to load a DLL that has one (error 1114), and NT 4.0 loads it without
// setting the storage up. The directory would come from the runtime's TLS
// support, which the DLL start-up code pulls in only for this callback;
// defining it here keeps that support out. The module has no static TLS
// and starts no threads, so the callback has nothing to do, and the
// runtime's thread-exit callbacks never run, as on NT 4.0 for any DLL
// loaded at run time.
#include <windows.h>

namespace {

void WINAPI NoThreadStorage(PVOID, DWORD, PVOID) {}

}  // namespace

extern "C" {
extern const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback;
const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = NoThreadStorage;
}
