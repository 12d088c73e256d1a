#include "util/log_bridge.h"

#include "classlib/cstring.h"
#include "classlib/module_function.h"
#include "classlib/unique_resource.h"
#include "util/module_path.h"

namespace {

constexpr char kCoreLibrary[] = "TIRVANE.DLL";
constexpr char kHostProgram[] = "MERIDAN.EXE";

using LogFunction = void(__cdecl*)(DWORD);

enum class ModuleKind { Library, Program };

// A product module, found without letting the DLL search path (which takes
// the current folder first on older Windows) choose which file it is.
class ProductModule {
public:
    ProductModule(const char* name, ModuleKind kind)
    {
        // Already in the process: use it as it is, and do not release it.
        module_ = GetModuleHandleA(name);
        // A program that is not running here is never loaded: its runtime
        // would not be started, and calling into it crashes.
        if (module_ || kind == ModuleKind::Program) return;
        // Else by full path: beside the program, then beside this module.
        loaded_.Reset(LoadFrom(GetModuleFolder(nullptr), name));
        if (!loaded_) loaded_.Reset(LoadFrom(GetModuleFolder(GetCurrentModule()), name));
        module_ = loaded_.Get();
    }

    bool Found() const { return module_ != nullptr; }

    LogFunction Lookup(const char* exportName) const
    {
        return GetProcAddressAs<LogFunction>(module_, exportName);
    }

    // The release result for a module we loaded; nonzero for one we borrowed.
    int Release() { return loaded_ ? (loaded_.Close() ? 1 : 0) : 1; }

private:
    static HMODULE LoadFrom(const CString& folder, const char* name)
    {
        if (folder.IsEmpty()) return nullptr;
        return LoadLibraryA(folder + name);
    }

    HMODULE module_ = nullptr;
    UniqueLibrary loaded_;
};

int CallAndRelease(ProductModule& module, const char* exportName, DWORD argument)
{
    if (LogFunction log = module.Lookup(exportName)) log(argument);
    return module.Release();
}

}  // namespace

// The debug-log target of an open scope: the module that decides, and its
// export (which may be missing).
struct LogBridgeScope::Target {
    ProductModule core{kCoreLibrary, ModuleKind::Library};
    ProductModule host{kHostProgram, ModuleKind::Program};
    LogFunction log = nullptr;
    bool found = false;

    Target()
    {
        if (core.Found()) {
            found = true;
            log = core.Lookup("TIRVOutputLogDebug");
        } else if (host.Found()) {
            found = true;
            log = host.Lookup("OutputLogDebug");
        }
    }
    ~Target()
    {
        core.Release();
        host.Release();
    }
};

namespace {
LogBridgeScope::Target* g_scopeTarget = nullptr;
}

LogBridgeScope::LogBridgeScope()
{
    if (g_scopeTarget) return;
    owned_ = std::make_unique<Target>();
    g_scopeTarget = owned_.get();
}

LogBridgeScope::~LogBridgeScope()
{
    if (owned_) g_scopeTarget = nullptr;
}

int WriteDebugLog(const char* text)
{
    const DWORD argument = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(text));
    if (LogBridgeScope::Target* scoped = g_scopeTarget) {
        if (scoped->log) scoped->log(argument);
        return scoped->found ? 1 : 0;
    }
    ProductModule core(kCoreLibrary, ModuleKind::Library);
    // The core library decides alone, even when it lacks the export.
    if (core.Found()) return CallAndRelease(core, "TIRVOutputLogDebug", argument);

    ProductModule host(kHostProgram, ModuleKind::Program);
    if (!host.Found()) return 0;
    return CallAndRelease(host, "OutputLogDebug", argument);
}

int WriteMessageLog(DWORD value)
{
    ProductModule host(kHostProgram, ModuleKind::Program);
    if (!host.Found()) return 0;
    return CallAndRelease(host, "MessageLog", value);
}
