// VESKARO.DLL loaded from the host's own folder, started on open and
// stopped when the session ends, as the product's host drives it.
#pragma once

#include <string>

#include "extdll/exports.h"
#include "util/unique_resource.h"

class ExtDllSession {
public:
    ExtDllSession() = default;
    ~ExtDllSession();

    // Loads the module and calls StartDLL. False with a message on failure.
    bool Open(std::string& error);

    const char* Version() const { return getVersion_(); }
    CFGINFO_HEADER* CaptureCfgFiles() const { return getCfgFileInfo_(); }

private:
    UniqueLibrary module_;
    StartDLLFunction start_ = nullptr;
    StopDLLFunction stop_ = nullptr;
    GetExtDLLVersionFunction getVersion_ = nullptr;
    GetCfgFileInfoFunction getCfgFileInfo_ = nullptr;
};

class CCfgFileList;

// Opens the session and runs one GetCfgFileInfo, checking the header as a
// host does; null with a message on failure. The list lives as long as the
// session (until its next capture).
const CCfgFileList* CaptureThroughModule(ExtDllSession& session, std::string& error);
