/*
 * Loads a DLL, looks up four of its exports, starts it, and stops it when the session object dies.
 * CaptureThroughModule runs the whole path: open, one capture, header check, then the list inside
 * the header. Version and CaptureCfgFiles call through pointers that are null before Open, so call
 * them after it has returned true.
 */
#include "host/extdll_session.h"

#include "cfgfile/cfg_file_list.h"
#include "util/module_path.h"

namespace {

template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& function, std::string& error)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!function) error = std::string("VESKARO.DLL does not export ") + name;
    return function != nullptr;
}

}  // namespace

ExtDllSession::~ExtDllSession()
{
    // Members are destroyed after this body, so StopDLL still runs with the library held by
    // module_.
    if (stop_) stop_();
}

bool ExtDllSession::Open(std::string& error)
{
    // By full path beside the host, never through the search path.
    const std::string path = std::string(GetModuleFolder(nullptr).c_str()) + "VESKARO.DLL";
    module_.Reset(LoadLibraryA(path.c_str()));
    if (!module_) {
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    if (!Resolve(module_.Get(), "StartDLL", start_, error) || !Resolve(module_.Get(), "StopDLL", stop_, error) ||
        !Resolve(module_.Get(), "GetExtDLLVersion", getVersion_, error) ||
        !Resolve(module_.Get(), "GetCfgFileInfo", getCfgFileInfo_, error)) {
        // StartDLL has not run yet; clearing stop_ keeps the destructor from calling StopDLL.
        stop_ = nullptr;
        return false;
    }
    start_();
    return true;
}

// The result of one GetCfgFileInfo call, checked as a host checks it.
const CCfgFileList* CaptureThroughModule(ExtDllSession& session, std::string& error)
{
    if (!session.Open(error)) return nullptr;
    const CFGINFO_HEADER* header = session.CaptureCfgFiles();
    if (!header) {
        error = "GetCfgFileInfo returned no result";
        return nullptr;
    }
    if (header->size != sizeof(CFGINFO_HEADER) || header->kind != kCfgInfoHeaderKind || !header->list) {
        error = "GetCfgFileInfo returned a header of another kind";
        return nullptr;
    }
    return header->list;
}
