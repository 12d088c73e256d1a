#include "extdll/exports.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "cfgfile/capture_buffers.h"
#include "cfgfile/cfg_file_capture.h"
#include "classlib/file_exception.h"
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
// the capture and answers null, with a log line saying what it caught and
// the last error set, so that the host can say why. StartDLL and StopDLL log through the bridge,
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

// No result: nothing half made is kept, the cause goes to the log (in a
// fixed buffer, memory may have run out) and the last error, set last so
// that nothing on the way changes it.
CFGINFO_HEADER* NoResult(const char* cause, DWORD error)
{
    FreeResult();
    char line[320];
    std::snprintf(line, sizeof line, "VESKARO.DLL GetCfgFileInfo returned no result: %s", cause);
    LogQuietly(line);
    SetLastError(error);
    return nullptr;
}

CFGINFO_HEADER* NoResultForFileException(const CFileException& failure)
{
    char cause[256];
    std::snprintf(cause, sizeof cause, "a file exception (%s, error %ld) was caught",
                  CFileException::CauseName(failure.m_cause), static_cast<long>(failure.m_lOsError));
    const DWORD error = failure.m_lOsError > 0 ? static_cast<DWORD>(failure.m_lOsError) : ERROR_INTERNAL_ERROR;
    return NoResult(cause, error);
}

CFGINFO_HEADER* NoResultForException(const std::exception& failure)
{
    char cause[256];
    std::snprintf(cause, sizeof cause, "an exception (%s) was caught", failure.what());
    return NoResult(cause, ERROR_INTERNAL_ERROR);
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
        if (!list) return NoResult("out of memory for the record list", ERROR_NOT_ENOUGH_MEMORY);
        CaptureCfgFiles(*list);
        if (!StoreResult(list.get())) return NoResult("out of memory for the result header", ERROR_NOT_ENOUGH_MEMORY);
        list.release();
        return GetResult();
    } catch (const std::bad_alloc&) {
        return NoResult("out of memory (std::bad_alloc was caught)", ERROR_NOT_ENOUGH_MEMORY);
    } catch (const CFileException& failure) {
        return NoResultForFileException(failure);
    } catch (const std::exception& failure) {
        return NoResultForException(failure);
    } catch (...) {
        return NoResult("an exception of an unknown type was caught", ERROR_INTERNAL_ERROR);
    }
}
