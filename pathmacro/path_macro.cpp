/*
 * Expands path macros one per pass. A pass walks kTokens in order and takes the first occurrence
 * of the first kind found; PassBuilder works out the replacement and the length of text it stands
 * for, and ExpandFirstPathMacro joins the text before, the replacement and the text after.
 * ExpandPathMacro repeats this on the result, so macros inside the values read are expanded too.
 * Failures are not reported apart: they show in the text as %NOTFOUND% or as nothing.
 */
#include "pathmacro/path_macro.h"

#include <cstring>
#include <string>

#include "util/dbcs_string.h"
#include "util/product_keys.h"

namespace {

constexpr char kNotFound[] = "%NOTFOUND%";
// Handed to the INI read as its default, so that a missing entry can be told from an empty one; an
// entry holding this very text counts as missing.
constexpr char kIniFallback[] = "QLVEMPTY";
constexpr int kMaxReplacement = 260;

enum class MacroKind {
    WinDir, WinSys, WinTmp, Unknown, Quell, QuellDrive, CommonDocs, ProgramFiles, Reg, Reg2, RegEx, Env, IniEx,
};

// A token that ends in ")" is the whole macro. One that ends in "_" is only its beginning, and the
// arguments up to a closing parenthesis follow it.
struct MacroToken {
    const char* token;
    MacroKind kind;
};

// The order in which a pass looks for the kinds.
constexpr MacroToken kTokens[] = {
    {"$(WINDIR)", MacroKind::WinDir},
    {"$(WINSYS)", MacroKind::WinSys},
    {"$(WINTMP)", MacroKind::WinTmp},
    {"$(UNKNOWN)", MacroKind::Unknown},
    {"$(QUELL)", MacroKind::Quell},
    {"$(QLVEXECDRV)", MacroKind::QuellDrive},
    {"$(COMMONDOCS)", MacroKind::CommonDocs},
    {"$(PROGRAMFILES)", MacroKind::ProgramFiles},
    {"$(REG_", MacroKind::Reg},
    {"$(REG2_", MacroKind::Reg2},
    {"$(REGEX_", MacroKind::RegEx},
    {"$(ENV_", MacroKind::Env},
    {"$(INIEX_", MacroKind::IniEx},
};

// The replacement and how many characters of the text it stands for.
struct Expansion {
    CString replacement;
    int length;
};

// Cut to 260 characters, never inside a double-byte character.
CString Bounded(const CString& text)
{
    char buffer[kMaxReplacement + 1];
    DbcsCopy(text, buffer, sizeof buffer);
    return CString(buffer);
}

// A field ended by its separator; a missing separator leaves the field
// empty and the whole rest for the next field.
std::string TakeField(std::string& rest, const std::string& separator)
{
    const int at = DbcsFind(rest.c_str(), separator.c_str());
    if (at < 0) return std::string();
    std::string field = rest.substr(0, static_cast<size_t>(at));
    rest.erase(0, static_cast<size_t>(at) + separator.size());
    return field;
}

// The last required field: up to the separator, or the whole rest.
std::string TakeLastField(std::string& rest, const std::string& separator)
{
    const int at = DbcsFind(rest.c_str(), separator.c_str());
    std::string field = at < 0 ? rest : rest.substr(0, static_cast<size_t>(at));
    rest = at < 0 ? std::string() : rest.substr(static_cast<size_t>(at) + separator.size());
    return field;
}

HKEY RootKey(const std::string& root)
{
    if (root == "HKCU") return HKEY_CURRENT_USER;
    if (root == "HKCR") return HKEY_CLASSES_ROOT;
    if (root == "HKU") return HKEY_USERS;
    return HKEY_LOCAL_MACHINE;  // HKLM and every other text
}

// The removal, filled only by SplitExtended, is a text deleted from the value wherever it occurs;
// an empty one deletes nothing.
struct MacroArguments {
    std::string root, subkey, value, removal;
};

// "$(REGEX_" and "$(INIEX_": the separator first, "<US>" standing for "_".
MacroArguments SplitExtended(std::string arguments)
{
    // For example ";_HKLM;Software\App;Path;.exe" gives the separator ";", then root HKLM, subkey
    // Software\App, value Path and removal .exe. The first "_" ends the separator, so an
    // underscore as separator has to be written "<US>".
    std::string separator = TakeField(arguments, "_");
    if (separator == "<US>") separator = "_";
    MacroArguments parsed;
    parsed.root = TakeField(arguments, separator);
    parsed.subkey = TakeField(arguments, separator);
    parsed.value = TakeLastField(arguments, separator);
    parsed.removal = arguments == "<EMPTY>" ? std::string() : arguments;
    return parsed;
}

// The value is the whole rest, so its name may hold the separator but the subkey may not: split at
// "_", "HKLM_Software\App_My_Name" gives subkey Software\App and value My_Name.
MacroArguments SplitPlain(std::string arguments, const char* separator)
{
    MacroArguments parsed;
    parsed.root = TakeField(arguments, separator);
    parsed.subkey = TakeField(arguments, separator);
    parsed.value = arguments;
    return parsed;
}

// Holds references to the text and the environment, so it must not outlive them;
// ExpandFirstPathMacro uses it within a single expression.
class PassBuilder {
public:
    PassBuilder(const CString& text, const MacroEnvironment& environment) : text_(text), env_(environment) {}

    Expansion Expand(MacroKind kind, int at, int tokenLength) const
    {
        switch (kind) {
        case MacroKind::WinDir: return {Bounded(env_.WindowsDir()), tokenLength};
        case MacroKind::WinSys: return {Bounded(env_.SystemDir()), tokenLength};
        case MacroKind::WinTmp: {
            const CString temp = env_.TempPath();
            // The final backslash is dropped because the path after the macro brings its own:
            // "C:\Temp\" becomes "C:\Temp", and "$(WINTMP)\a" then has one backslash there.
            return {Bounded(temp.Left(temp.GetLength() - 1)), tokenLength};
        }
        case MacroKind::Unknown: return {CString(), tokenLength};
        case MacroKind::Quell: return {Bounded(InstallPath()), tokenLength};
        case MacroKind::QuellDrive: {
            const CString path = InstallPath();
            return {path.GetLength() >= 2 && path[1] == ':' ? Bounded(path) : CString("C:"), tokenLength};
        }
        case MacroKind::CommonDocs:
            return FolderValue(at, tokenLength, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                               "Common Documents");
        case MacroKind::ProgramFiles:
            return FolderValue(at, tokenLength, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
        case MacroKind::Reg:
        case MacroKind::Reg2:
        case MacroKind::RegEx:
        case MacroKind::IniEx: return WithArguments(kind, at, tokenLength);
        case MacroKind::Env: return Environment(at, tokenLength);
        }
        return {CString(), tokenLength};
    }

private:
    CString InstallPath() const
    {
        CString path;
        return env_.ReadRegistry(HKEY_LOCAL_MACHINE, kProductKeyPath, "InstallPath", path) == RegistryReadResult::Ok ? path
                                                                                                                : CString();
    }

    // A failed macro takes the backslash after it along.
    int WithFollowingBackslash(int at, int length) const { return text_[at + length] == '\\' ? length + 1 : length; }

    // A missing key shows as %NOTFOUND%, while a missing value only makes the macro vanish. In
    // "$(PROGRAMFILES)\App" without the value, the 15 characters of the macro and the backslash
    // go, which leaves "App".
    Expansion FolderValue(int at, int length, const char* key, const char* value) const
    {
        CString text;
        switch (env_.ReadRegistry(HKEY_LOCAL_MACHINE, key, value, text)) {
        case RegistryReadResult::Ok: return {Bounded(text), length};
        case RegistryReadResult::KeyMissing: return {CString(kNotFound), WithFollowingBackslash(at, length)};
        case RegistryReadResult::ValueMissing: break;
        }
        return {CString(), WithFollowingBackslash(at, length)};
    }

    Expansion WithArguments(MacroKind kind, int at, int tokenLength) const
    {
        // The first ")" ends these macros, so no argument can hold one; Environment counts
        // parentheses instead.
        const int close = DbcsFind(text_, ")", at + 2);
        // Unclosed: the macro takes the rest of the text, so the same
        // unclosed macro cannot come back.
        if (close < 0) return {CString(kNotFound), text_.GetLength() - at};
        const int length = close - at + 1;
        // For "$(REG_HKLM_A_B)" at 0, close is 14, the length is 15 and the arguments are the 8
        // characters "HKLM_A_B". The token holds no ")", so the count cannot be negative.
        const std::string arguments(text_.c_str() + at + tokenLength, static_cast<size_t>(close - at - tokenLength));

        if (kind == MacroKind::IniEx) {
            // Fields: the file, the section and the key.
            const MacroArguments ini = SplitExtended(arguments);
            CString entry = env_.ReadIniEntry(ini.root.c_str(), ini.subkey.c_str(), ini.value.c_str(), kIniFallback);
            // Unlike a failed registry macro, this leaves a following backslash in place.
            if (entry == kIniFallback) return {CString(kNotFound), length};
            // The removal comes before Bounded, so the 260 limit counts only what is left.
            if (!ini.removal.empty()) entry = ReplaceAll(entry, ini.removal.c_str(), "");
            return {Bounded(entry), length};
        }
        const MacroArguments parsed = kind == MacroKind::RegEx ? SplitExtended(arguments)
                                      : kind == MacroKind::Reg2 ? SplitPlain(arguments, ";")
                                                                : SplitPlain(arguments, "_");
        CString value;
        if (env_.ReadRegistry(RootKey(parsed.root), parsed.subkey.c_str(), parsed.value.c_str(), value) !=
            RegistryReadResult::Ok)
            return {CString(kNotFound), WithFollowingBackslash(at, length)};
        if (!parsed.removal.empty()) value = ReplaceAll(value, parsed.removal.c_str(), "");
        return {Bounded(value), length};
    }

    Expansion Environment(int at, int tokenLength) const
    {
        // Ends at the parenthesis that closes its own, so a name may hold
        // balanced ones: $(ENV_ProgramFiles(x86)).
        int depth = 0, end = -1;
        // Starts at the macro itself, so its own "(" makes the depth 1. In
        // "$(ENV_ProgramFiles(x86))" the depth goes 1, 2, 1, 0, and the second ")" ends the macro.
        for (int i = at; text_[i]; i += DbcsCharLength(text_.c_str() + i)) {
            if (text_[i] == '(') ++depth;
            if (text_[i] == ')' && --depth == 0) {
                end = i;
                break;
            }
        }
        // When unclosed, the name runs to the end of the text and is still looked up.
        const int nameEnd = end < 0 ? text_.GetLength() : end;
        const int length = (end < 0 ? text_.GetLength() : end + 1) - at;
        const CString name = text_.Mid(at + tokenLength, nameEnd - at - tokenLength);
        CString expanded;
        // Windows leaves an unset variable as "%name%" and reports success, so that text replaces
        // the macro. %NOTFOUND% stands for an expansion that failed or was too long.
        if (!env_.ExpandEnvironment("%" + name + "%", expanded)) return {CString(kNotFound), length};
        return {Bounded(expanded), length};
    }

    const CString& text_;
    const MacroEnvironment& env_;
};

}  // namespace

CString ExpandFirstPathMacro(const CString& text, const MacroEnvironment& environment)
{
    for (const MacroToken& token : kTokens) {
        // Kind goes before position: in "$(ENV_X)\$(WINDIR)" the second macro is replaced first.
        // This also expands a $(WINDIR) inside another macro's arguments before that macro is
        // read.
        const int at = DbcsFind(text, token.token);
        if (at < 0) continue;
        const int tokenLength = static_cast<int>(std::strlen(token.token));
        const Expansion expansion = PassBuilder(text, environment).Expand(token.kind, at, tokenLength);
        const CString before = text.Left(at);
        CString after = text.Mid(at + expansion.length);
        // A first macro that expands to nothing leaves no leading backslash.
        if (before.IsEmpty() && expansion.replacement.IsEmpty() && after.GetLength() > 0 && after[0] == '\\')
            after = after.Mid(1);
        return before + expansion.replacement + after;
    }
    return text;
}

CString ExpandFirstPathMacro(CString text) { return ExpandFirstPathMacro(text, PlatformMacroEnvironment()); }

CString ExpandPathMacro(const CString& text, const MacroEnvironment& environment)
{
    CString current = text;
    // A value that names its own macro would otherwise expand for ever.
    for (int pass = 0; pass < kMaxMacroPasses; ++pass) {
        CString next = ExpandFirstPathMacro(current, environment);
        // Either no macro is left, or one expanded to itself.
        if (next == current) break;
        current = std::move(next);
    }
    return current;
}

CString ExpandPathMacro(CString text) { return ExpandPathMacro(text, PlatformMacroEnvironment()); }
