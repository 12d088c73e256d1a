#include "extdll/exports.h"

#include <cstdio>
#include <memory>
#include <new>

#include "cfgfile/capture_buffers.h"
#include "cfgfile/cfg_file_capture.h"
#include "classlib/string_pool.h"
#include "extdll/result_slot.h"
#include "extdll/veskaro_app.h"
#include "util/log_bridge.h"
#include "util/resource_ids.h"

namespace {

CVeskaroApp g_application;
char g_versionText[256];

// The memory kept for the next capture goes back when the module unloads.
struct PoolsAtUnload {
    ~PoolsAtUnload()
    {
        ReleaseKeptByteBuffers();
        ReleaseStringPool();
    }
} g_poolsAtUnload;

void FreeResultKeepingBuffers()
{
    const CFGINFO_HEADER* previous = GetResult();
    if (previous && previous->kind == kCfgInfoHeaderKind && previous->list) KeepByteBuffers(*previous->list);
    FreeResult();
}

}  // namespace

// Nothing may escape to the host. GetCfgFileInfo ends every exception of
// the capture and answers null. StartDLL and StopDLL log through the bridge,
// whose folder texts can throw std::bad_alloc when memory runs out: the log
// line is then dropped. Clearing and freeing the result, and
// GetExtDLLVersion's bounded format into a static buffer, do not throw.

namespace {

void LogQuietly(const char* text)
{
    try {
        WriteDebugLog(text);
    } catch (...) {
    }
}

}  // namespace

extern "C" void __cdecl StartDLL(void)
{
    ClearResult();  // whatever it held belongs to an earlier life of the host
    LogQuietly("VESKARO.DLL Start DLL");
}

extern "C" void __cdecl StopDLL(void)
{
    LogQuietly("VESKARO.DLL Stop DLL");
    FreeResult();
    // The pages kept for the next capture are given back.
    ReleaseKeptByteBuffers();
    TrimStringPool();
}

extern "C" const char* __cdecl GetExtDLLVersion(void)
{
    std::snprintf(g_versionText, 255, "%d.%d.%d.%d", VESKARO_VERSION_MAJOR, VESKARO_VERSION_MINOR,
                  VESKARO_VERSION_BUILD, VESKARO_VERSION_REVISION);
    return g_versionText;
}

extern "C" CFGINFO_HEADER* __cdecl GetCfgFileInfo(void)
{
    FreeResultKeepingBuffers();
    try {
        std::unique_ptr<CCfgFileList> list(new (std::nothrow) CCfgFileList);
        if (!list) return nullptr;
        CaptureCfgFiles(*list);
        if (!StoreResult(list.get())) return nullptr;
        list.release();
        return GetResult();
    } catch (...) {
        FreeResult();
        return nullptr;
    }
}
