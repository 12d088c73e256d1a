// A client of VESKARO.DLL as the product's host drives it: the module
// loaded by its full path, its four exports resolved, StartDLL and StopDLL
// paired. The host, the tests and the benchmarks all load it through here.
#pragma once

#include <string>

#include "classlib/unique_resource.h"
#include "extdll/exports.h"

class VeskaroClient {
public:
    VeskaroClient() = default;
    ~VeskaroClient() { Unload(); }
    VeskaroClient(const VeskaroClient&) = delete;
    VeskaroClient& operator=(const VeskaroClient&) = delete;

    // Loads the module at path (never through the search path) and resolves
    // the exports. False with a message when either fails.
    bool Load(const std::string& path, std::string& error);
    // Stops the module when it was started, then frees it.
    void Unload();

    void Start();
    void Stop();
    const char* Version() const { return getVersion_(); }
    CFGINFO_HEADER* GetCfgFileInfo() const { return getCfgFileInfo_(); }

private:
    UniqueLibrary module_;
    StartDLLFunction start_ = nullptr;
    StopDLLFunction stop_ = nullptr;
    GetExtDLLVersionFunction getVersion_ = nullptr;
    GetCfgFileInfoFunction getCfgFileInfo_ = nullptr;
    bool started_ = false;
};

class CCfgFileList;

// The host's words for a null GetCfgFileInfo, from the last error the
// module set: "GetCfgFileInfo returned no result: the module ran out of
// memory".
std::string NoResultMessage(DWORD lastError);

// The host's session: the module beside the host program, loaded and
// started; then one GetCfgFileInfo, its header checked as a host checks it.
// Null with a message on failure. The list lives until the client's next
// capture or its unload.
const CCfgFileList* CaptureThroughModule(VeskaroClient& client, std::string& error);
