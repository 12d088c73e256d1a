#include "host/veskaro_client.h"

#include "cfgfile/cfg_file_list.h"
#include "classlib/module_function.h"
#include "util/module_path.h"

namespace {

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
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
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
    // StopDLL is code in the module, so it has to run before the library is freed.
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

const CCfgFileList* CaptureThroughModule(VeskaroClient& client, std::string& error)
{
    // By full path beside the host, never through the search path.
    if (!client.Load(std::string(GetModuleFolder(nullptr).c_str()) + "VESKARO.DLL", error)) return nullptr;
    client.Start();
    const CFGINFO_HEADER* header = client.GetCfgFileInfo();
    // From here on a failure leaves the module loaded and started; the client's Unload or
    // destructor stops it.
    if (!header) {
        error = "GetCfgFileInfo returned no result";
        return nullptr;
    }
    // A differing size means another header layout, so list is read only after size and kind
    // match.
    if (header->size != sizeof(CFGINFO_HEADER) || header->kind != kCfgInfoHeaderKind || !header->list) {
        error = "GetCfgFileInfo returned a header of another kind";
        return nullptr;
    }
    return header->list;
}
