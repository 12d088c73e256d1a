#include "host/client/veskaro_client.h"

#include "cfgfile/cfg_file_list.h"
#include "classlib/module_function.h"
#include "host/client/file_access.h"
#include "util/module_path.h"

namespace {

// Why LoadLibraryA refused the module, in words.
std::string LoadFailureReason(DWORD error, const std::string& path)
{
    switch (error) {
    case ERROR_MOD_NOT_FOUND:
        // Also the answer when a DLL that the module imports is missing.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return "a DLL it needs is missing";
        return "the file does not exist";
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_BAD_FORMAT: return "it is not a 32-bit Windows DLL, or it is damaged";
    case ERROR_PROC_NOT_FOUND: return "a function it imports is missing from a DLL it needs";
    case ERROR_DLL_INIT_FAILED: return "its start-up code failed";
    }
    return FileErrorReason(error);
}

template <typename Function>
bool Resolve(HMODULE module, const char* name, Function& function, std::string& error)
{
    function = GetProcAddressAs<Function>(module, name);
    if (!function) error = std::string("VESKARO.DLL does not export ") + name;
    return function != nullptr;
}

}  // namespace

bool VeskaroClient::Load(const std::string& path, std::string& error)
{
    Unload();
    module_.Reset(LoadLibraryA(path.c_str()));
    if (!module_) {
        const DWORD failure = GetLastError();
        error = "cannot load " + path + ": " + LoadFailureReason(failure, path);
        return false;
    }
    if (Resolve(module_.Get(), "StartDLL", start_, error) && Resolve(module_.Get(), "StopDLL", stop_, error) &&
        Resolve(module_.Get(), "GetExtDLLVersion", getVersion_, error) &&
        Resolve(module_.Get(), "GetCfgFileInfo", getCfgFileInfo_, error))
        return true;
    module_.Reset();
    return false;
}

void VeskaroClient::Unload()
{
    if (started_) Stop();
    module_.Reset();
    start_ = nullptr;
    stop_ = nullptr;
    getVersion_ = nullptr;
    getCfgFileInfo_ = nullptr;
}

void VeskaroClient::Start()
{
    start_();
    started_ = true;
}

void VeskaroClient::Stop()
{
    stop_();
    started_ = false;
}

std::string NoResultMessage(DWORD lastError)
{
    std::string message = "GetCfgFileInfo returned no result";
    if (lastError == ERROR_NOT_ENOUGH_MEMORY || lastError == ERROR_OUTOFMEMORY) message += ": the module ran out of memory";
    else if (lastError != ERROR_SUCCESS) message += ": " + FileErrorReason(lastError);
    return message;
}

const CCfgFileList* CaptureThroughModule(VeskaroClient& client, std::string& error)
{
    // By full path beside the host, never through the search path.
    if (!client.Load(std::string(GetModuleFolder(nullptr).c_str()) + "VESKARO.DLL", error)) return nullptr;
    client.Start();
    // The module sets the last error when it answers null; an older one
    // may not, and then there is no reason to give.
    SetLastError(ERROR_SUCCESS);
    const CFGINFO_HEADER* header = client.GetCfgFileInfo();
    if (!header) {
        error = NoResultMessage(GetLastError());
        return nullptr;
    }
    if (header->size != sizeof(CFGINFO_HEADER) || header->kind != kCfgInfoHeaderKind || !header->list) {
        error = "GetCfgFileInfo returned a header of another kind";
        return nullptr;
    }
    return header->list;
}
