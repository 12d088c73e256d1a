// expand, register and unregister: path macros and the AddOnCfgFiles
// registrations that feed the capture.
#include <string>

#include "cfgfile/cfg_file_candidates.h"
#include "host/command.h"
#include "host/json_writer.h"
#include "host/text_output.h"
#include "pathmacro/path_macro.h"
#include "util/unique_resource.h"

namespace {

// The one key that register and unregister both use, under HKEY_LOCAL_MACHINE. Each registration
// is a value in it: the pattern is the value's name, the flags its data.
const std::string kAddOnKey = std::string(kProductKeyPath) + "\\" + kAddOnSubkey;

// Reads exactly count positionals. On false the message has been reported through Fail and code
// holds what the command must return; on true code is left as the caller set it.
bool TakeArguments(CommandArgs& args, size_t count, const char* usage, std::vector<std::string>& positionals, int& code)
{
    std::string error;
    if (!args.Positionals(positionals, error)) {
        code = Fail(kExitUsage, error);
        return false;
    }
    if (positionals.size() != count) {
        code = Fail(kExitUsage, std::string("usage: ") + usage);
        return false;
    }
    return true;
}

std::string ErrorText(LONG status) { return "registry error " + std::to_string(status); }

}  // namespace

int RunExpand(CommandArgs& args, const GlobalOptions& options)
{
    std::vector<std::string> positionals;
    int code = kExitOk;
    if (!TakeArguments(args, 1, "expand TEXT", positionals, code)) return code;
    const CString expanded = ExpandPathMacro(CString(positionals[0].c_str()));
    // JSON output gives the input beside its expansion; plain output is the expansion alone.
    if (options.json) {
        JsonWriter json;
        json.BeginObject().Key("text").Ansi(positionals[0]).Key("expanded").Ansi(expanded.c_str()).EndObject();
        StandardOutput().WriteUtf8(json.Text() + "\n");
    } else {
        StandardOutput().LineAnsi(expanded.c_str());
    }
    return kExitOk;
}

int RunRegister(CommandArgs& args, const GlobalOptions&)
{
    std::vector<std::string> positionals;
    int code = kExitOk;
    if (!TakeArguments(args, 2, "register PATTERN FLAGS", positionals, code)) return code;
    UniqueRegKey key;
    // Opens the key if it exists and creates it otherwise, so the first registration needs no
    // setup.
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAddOnKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                  nullptr, key.Put(), nullptr);
    if (status != ERROR_SUCCESS) return Fail(kExitFailed, "cannot create " + kAddOnKey + ": " + ErrorText(status));
    const std::string& flags = positionals[1];
    // Registering the same pattern again replaces its flags, as a key holds one value of a name.
    // The size counts the terminating null, which REG_SZ data should include: flags of 3
    // characters are stored as 4 bytes.
    status = RegSetValueExA(key.Get(), positionals[0].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(flags.c_str()),
                            static_cast<DWORD>(flags.size() + 1));
    if (status != ERROR_SUCCESS) return Fail(kExitFailed, "cannot register " + positionals[0] + ": " + ErrorText(status));
    return kExitOk;
}

int RunUnregister(CommandArgs& args, const GlobalOptions&)
{
    std::vector<std::string> positionals;
    int code = kExitOk;
    if (!TakeArguments(args, 1, "unregister PATTERN", positionals, code)) return code;
    UniqueRegKey key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAddOnKey.c_str(), 0, KEY_WRITE, key.Put());
    // Runs only if the key opened, so status holds the first failure of the two calls, and the
    // tests below serve both.
    if (status == ERROR_SUCCESS) status = RegDeleteValueA(key.Get(), positionals[0].c_str());
    // Either the key or the value is absent. Both mean that the pattern is not registered, so this
    // is tested before the general registry error.
    if (status == ERROR_FILE_NOT_FOUND) return Fail(kExitFailed, positionals[0] + " is not registered");
    if (status != ERROR_SUCCESS) return Fail(kExitFailed, "cannot unregister " + positionals[0] + ": " + ErrorText(status));
    return kExitOk;
}
