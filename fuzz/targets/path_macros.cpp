// Path macros over any text and a made-up machine: the folders, registry,
// environment and INI answers all come from the input. Each pass grows the
// text by at most one bounded replacement, a failed look-up leaves
// %NOTFOUND% in the text (the folder look-ups only when their key is
// missing), and the passes end.
//
// Input: texts split at NUL bytes: the text to expand, the Windows,
// system and temporary folders, then answers; each answer's first byte
// says Ok, key missing or value missing, the rest is its text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pathmacro/path_macro.h"
#include "util/product_keys.h"

namespace {

constexpr int kMaxReplacement = 260;
constexpr int kAnswerCount = 6;

struct Answer {
    RegistryReadResult result = RegistryReadResult::KeyMissing;
    std::string text;
};

class FakeMachine : public MacroEnvironment {
public:
    FakeMachine(const std::vector<std::string>& pieces)
        : windows_(pieces[1]), system_(pieces[2]), temp_(pieces[3])
    {
        for (int i = 0; i < kAnswerCount; ++i) {
            const std::string& piece = pieces[4 + i];
            Answer answer;
            if (!piece.empty()) {
                answer.result = static_cast<RegistryReadResult>(static_cast<uint8_t>(piece[0]) % 3);
                answer.text = piece.substr(1, 300);  // past 260 bytes, cut by the macros
            }
            answers_.push_back(answer);
        }
    }

    CString WindowsDir() const override { return CString(windows_.c_str()); }
    CString SystemDir() const override { return CString(system_.c_str()); }
    CString TempPath() const override { return CString(temp_.c_str()); }

    RegistryReadResult ReadRegistry(HKEY, const char* subkey, const char* value, CString& text) const override
    {
        const Answer& answer = Lookup(std::string(subkey) + '\\' + value);
        if (answer.result == RegistryReadResult::Ok) {
            text = answer.text.c_str();
        } else if (!IsFolderLookup(subkey, value)) {
            failed_ = true;
        } else if (answer.result == RegistryReadResult::KeyMissing && std::strcmp(value, "InstallPath") != 0) {
            failed_ = true;
        }
        return answer.result;
    }

    bool ExpandEnvironment(const char* text, CString& expanded) const override
    {
        const Answer& answer = Lookup(text);
        if (answer.result != RegistryReadResult::Ok || answer.text.size() >= kMaxReplacement) {
            failed_ = true;
            return false;
        }
        expanded = answer.text.c_str();
        return true;
    }

    CString ReadIniEntry(const char* file, const char* section, const char* key, const char* fallback) const override
    {
        const Answer& answer = Lookup(std::string(file) + '|' + section + '|' + key);
        if (answer.result != RegistryReadResult::Ok) {
            failed_ = true;
            return CString(fallback);
        }
        return CString(answer.text.c_str());
    }

    // Whether a look-up that asks for %NOTFOUND% failed since the last call.
    bool TakeFailure() const
    {
        const bool failed = failed_;
        failed_ = false;
        return failed;
    }

private:
    // The install path and the two shell folders: a missing value is no
    // failure, and the install path never is one.
    static bool IsFolderLookup(const char* subkey, const char* value)
    {
        return (std::strcmp(subkey, kProductKeyPath) == 0 && std::strcmp(value, "InstallPath") == 0) ||
               std::strcmp(value, "Common Documents") == 0 || std::strcmp(value, "ProgramFilesDir") == 0;
    }

    // The same question always gets the same answer.
    const Answer& Lookup(const std::string& question) const
    {
        uint32_t hash = 2166136261u;
        for (unsigned char c : question) hash = (hash ^ c) * 16777619u;
        return answers_[hash % answers_.size()];
    }

    std::string windows_, system_, temp_;
    std::vector<Answer> answers_;
    mutable bool failed_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> pieces = fuzz::SplitAtNul(data, size, 4 + kAnswerCount);
    const FakeMachine machine(pieces);
    const CString text(pieces[0].c_str());

    CString current = text;
    int passes = 0;
    for (; passes < kMaxMacroPasses; ++passes) {
        machine.TakeFailure();
        const CString next = ExpandFirstPathMacro(current, machine);
        FUZZ_CHECK(next.GetLength() <= current.GetLength() + kMaxReplacement);
        if (machine.TakeFailure()) FUZZ_CHECK(next.Find("%NOTFOUND%") >= 0);
        if (next == current) break;
        current = next;
    }
    const CString expanded = ExpandPathMacro(text, machine);
    FUZZ_CHECK(expanded == current);
    FUZZ_CHECK(expanded.GetLength() <= text.GetLength() + kMaxMacroPasses * kMaxReplacement);
    return 0;
}
