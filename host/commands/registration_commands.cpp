// expand, register and unregister: path macros and the AddOnCfgFiles
// registrations that feed the capture.
#include <string>

#include "cfgfile/add_on_selection.h"
#include "cfgfile/cfg_file_candidates.h"
#include "classlib/unique_resource.h"
#include "host/commands/command.h"
#include "host/client/file_access.h"
#include "host/output/json_writer.h"
#include "host/commands/registration_paths.h"
#include "host/output/text_output.h"
#include "pathmacro/path_macro.h"
#include "util/product_keys.h"

namespace {

const std::string kAddOnKey = kAddOnKeyPath;

std::string ErrorText(LONG status) { return FileErrorReason(static_cast<DWORD>(status)); }

void PrintRegistrationJson(const std::string& pattern, const std::string* flags)
{
    JsonWriter json;
    json.BeginObject().Key("key").Ansi("HKEY_LOCAL_MACHINE\\" + kAddOnKey).Key("pattern").Ansi(pattern);
    json.Key("flags");
    if (flags) json.Ansi(*flags);
    else json.Null();  // unregistered
    json.EndObject();
    PrintJson(json);
}

// The capture reads full Windows paths: a Linux path or a relative one is
// refused with the Windows form that means it here. A pattern that starts
// with a macro is left to the macro, which may name a folder only later.
bool CheckPatternForm(const std::string& pattern, std::string& refusal)
{
    if (StartsWithMacro(pattern)) return true;
    const PatternForm form = ClassifyPattern(pattern);
    if (form == PatternForm::kFull) return true;
    refusal = pattern + (form == PatternForm::kUnix ? " is a Linux path" : " is a relative path") +
              ": a registration needs a full Windows path (C:\\... or \\\\server\\share\\...)";
    const std::string windows = WindowsFormOf(pattern, form);
    if (!windows.empty()) refusal += "; here that is " + windows;
    return false;
}

// Registered all the same: the files, or the macro's folder, may come
// later.
void WarnWhenNothingMatches(const std::string& pattern)
{
    const std::string expanded = ExpandedPattern(pattern);
    switch (JudgeRegistrationPath(expanded.c_str())) {
    case RegistrationPath::kNotAbsolute:
        StandardError().LineAnsi(ShowControlBytes("MERIDAN: warning: " + pattern + " stands for \"" + expanded +
                                                  "\" now, which is no full path: a capture skips it while it does"));
        return;
    case RegistrationPath::kTooLong:
        StandardError().LineAnsi(ShowControlBytes("MERIDAN: warning: " + pattern + " stands for a path of " +
                                                  std::to_string(expanded.size()) + " bytes now, longer than the " +
                                                  std::to_string(kLongestCandidatePath) +
                                                  " a capture opens: a capture skips it while it does"));
        return;
    case RegistrationPath::kUsable: break;
    }
    if (CountMatches(expanded) > 0) return;
    std::string warning = "MERIDAN: warning: " + pattern + " matches no file now";
    if (expanded != pattern) warning += " (it stands for " + expanded + ")";
    StandardError().LineAnsi(ShowControlBytes(warning + "; a capture takes nothing from it until one exists"));
}

}  // namespace

int RunExpand(const Arguments& args, const GlobalOptions& options)
{
    const CString expanded = ExpandPathMacro(CString(args[0].c_str()));
    if (options.json) {
        JsonWriter json;
        json.BeginObject().Key("text").Ansi(args[0]).Key("expanded").Ansi(expanded.c_str()).EndObject();
        PrintJson(json);
    } else {
        StandardOutput().LineAnsi(ShowControlBytes(expanded.c_str()));
    }
    return kExitOk;
}

int RunRegister(const Arguments& args, const GlobalOptions& options)
{
    const std::string& pattern = args[0];
    const std::string& flags = args[1];
    if (pattern.empty()) return FailUsage(args, "the pattern is empty");
    const std::string keywords = std::string(SelectingKeywords().c_str()) + " (upper case), with " +
                                 KindKeywords().c_str() + " if wanted";
    // Keywords are case-sensitive: "all" would be stored and never match,
    // and a misspelt "BINN" would capture as text.
    const CString unknown = FirstUnknownFlagWord(flags.c_str());
    if (!unknown.IsEmpty())
        return FailUsage(args,
                         "\"" + std::string(unknown.c_str()) + "\" in the flags is not a keyword; give " + keywords);
    if (!HasSelectingKeyword(flags.c_str()))
        return FailUsage(args, (flags.empty() ? std::string("the flags are empty")
                                              : "the flags \"" + flags + "\" name no Windows") +
                                   "; give one of " + keywords);
    // The capture reads no more than this: a longer registration is skipped.
    const size_t most = kRegistrationTextBuffer - 1;
    if (pattern.size() > most)
        return FailUsage(args, "the pattern is " + std::to_string(pattern.size()) + " bytes, at most " +
                                   std::to_string(most) + " can be captured");
    if (flags.size() > most)
        return FailUsage(args, "the flags are " + std::to_string(flags.size()) + " bytes, at most " +
                                   std::to_string(most) + " can be captured");
    std::string refusal;
    if (!CheckPatternForm(pattern, refusal)) return FailUsage(args, refusal);
    // Without a macro the path never changes: one too long is never taken.
    const std::string expanded = ExpandedPattern(pattern);
    if (pattern.find("$(") == std::string::npos && JudgeRegistrationPath(expanded.c_str()) == RegistrationPath::kTooLong)
        return FailUsage(args, "the pattern stands for a path of " + std::to_string(expanded.size()) + " bytes, at most " +
                                   std::to_string(kLongestCandidatePath) + " can be opened");
    UniqueRegKey key;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAddOnKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                  nullptr, key.Put(), nullptr);
    if (status != ERROR_SUCCESS) return Fail(kExitFailed, "cannot create " + kAddOnKey + ": " + ErrorText(status));
    status = RegSetValueExA(key.Get(), pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(flags.c_str()),
                            static_cast<DWORD>(flags.size() + 1));
    if (status != ERROR_SUCCESS) return Fail(kExitFailed, "cannot register " + pattern + ": " + ErrorText(status));
    WarnWhenNothingMatches(pattern);
    if (options.json) PrintRegistrationJson(pattern, &flags);
    return kExitOk;
}

int RunUnregister(const Arguments& args, const GlobalOptions& options)
{
    const std::string& pattern = args[0];
    if (pattern.empty()) return FailUsage(args, "the pattern is empty");
    UniqueRegKey key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAddOnKey.c_str(), 0, KEY_WRITE, key.Put());
    if (status == ERROR_SUCCESS) status = RegDeleteValueA(key.Get(), pattern.c_str());
    if (status == ERROR_FILE_NOT_FOUND) return Fail(kExitFailed, pattern + " is not registered");
    if (status != ERROR_SUCCESS) return Fail(kExitFailed, "cannot unregister " + pattern + ": " + ErrorText(status));
    if (options.json) PrintRegistrationJson(pattern, nullptr);
    return kExitOk;
}
