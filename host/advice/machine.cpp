// What the engine asks of the running machine: its language, its files
// and the rules built into the program.
#include <windows.h>

#include "classlib/module_function.h"
#include "host/advice/advice.h"
#include "platform/windows_dir.h"

namespace advice {

namespace {

class MachineProbe final : public FileProbe {
public:
    MachineProbe()
    {
        char folder[MAX_PATH + 1];
        const int length = GetWindowsDir(folder, sizeof folder);
        if (length > 0 && length < static_cast<int>(sizeof folder)) windows_.assign(folder, static_cast<size_t>(length));
        const UINT systemLength = GetSystemDirectoryA(folder, sizeof folder);
        if (systemLength > 0 && systemLength < sizeof folder) system_.assign(folder, systemLength);
    }

    bool Exists(const std::string& path) const override
    {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    std::string WindowsFolder() const override { return windows_; }
    std::string SystemFolder() const override { return system_; }

private:
    std::string windows_, system_;
};

}  // namespace

Language UserInterfaceLanguage()
{
    // The language of the menus and dialogs where Windows has one apart
    // from the user's locale (2000 on); before that the locale's.
    using UiLanguage = LANGID(WINAPI*)();
    static const UiLanguage uiLanguage = LoadProcessFunction<UiLanguage>("kernel32.dll", "GetUserDefaultUILanguage");
    const LANGID language = uiLanguage ? uiLanguage() : GetUserDefaultLangID();
    return PRIMARYLANGID(language) == LANG_JAPANESE ? Language::kJapanese : Language::kEnglish;
}

std::unique_ptr<FileProbe> MachineFileProbe() { return std::make_unique<MachineProbe>(); }

bool ReadShippedRules(RuleSet& rules, FileError& error)
{
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, "ADVICE_RULES", RT_RCDATA);
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        error = {"shipped", 0, 0, "the program holds no rules (its ADVICE_RULES resource is missing)"};
        return false;
    }
    const std::string_view text(static_cast<const char*>(data), SizeofResource(module, found));
    return ReadRuleSet(text, "shipped", rules, error);
}

}  // namespace advice
