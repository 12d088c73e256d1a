// version (and --version): the host's own version and the module's, as
// the module answers GetExtDLLVersion.
#include <string>

#include "host/commands/command.h"
#include "host/output/json_writer.h"
#include "host/output/text_output.h"
#include "host/client/veskaro_client.h"
#include "util/module_path.h"
#include "util/resource_ids.h"

namespace {

#define VESKARO_TEXT2(x) #x
#define VESKARO_TEXT(x) VESKARO_TEXT2(x)
// The host is built with the module, from the same version numbers.
constexpr char kHostVersion[] = VESKARO_TEXT(VESKARO_VERSION_MAJOR) "." VESKARO_TEXT(VESKARO_VERSION_MINOR) "." VESKARO_TEXT(
    VESKARO_VERSION_BUILD) "." VESKARO_TEXT(VESKARO_VERSION_REVISION);

}  // namespace

int RunVersion(const Arguments&, const GlobalOptions& options)
{
    // Beside the host, never through the search path, as a capture loads it.
    const std::string modulePath = std::string(GetModuleFolder(nullptr).c_str()) + "VESKARO.DLL";
    VeskaroClient client;
    std::string error;
    const bool loaded = client.Load(modulePath, error);
    std::string moduleVersion;
    if (loaded) {
        client.Start();
        moduleVersion = client.Version();
    }
    if (options.json) {
        JsonWriter json;
        json.BeginObject().Key("host").Utf8(kHostVersion).Key("module");
        if (loaded) json.Ansi(moduleVersion);
        else json.Null();
        json.Key("module_path").Ansi(modulePath).EndObject();
        PrintJson(json);
    } else {
        StandardOutput().LineAnsi(std::string("MERIDAN.EXE ") + kHostVersion);
        if (loaded) StandardOutput().LineAnsi("VESKARO.DLL " + ShowControlBytes(moduleVersion) + " (" + modulePath + ")");
    }
    // The host's version is shown even when the module cannot be loaded.
    return loaded ? kExitOk : Fail(kExitFailed, error);
}
