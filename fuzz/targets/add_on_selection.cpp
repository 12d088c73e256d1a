// Add-on flags against every emulated Windows: the answer of the selection
// code is the answer of the table below, written as data from the
// keywords' meaning (a keyword counts where it starts on a character).
#include <cstdint>
#include <cstring>
#include <string>

#include <windows.h>

#include "cfgfile/add_on_selection.h"
#include "fuzz/fuzz_support.h"

namespace {

enum Windows { k95, k98, kMe, kNT3, kNT4, k2000, kXP, k2003, kVista, kWindowsCount };

VersionAnswers Answers(int windows)
{
    VersionAnswers a;
    switch (windows) {
    case k95: a.win9x = a.win95 = true; break;
    case k98: a.win9x = a.win98 = true; break;
    case kMe: a.win9x = a.winMe = true; break;
    case kNT3: a.winNT = a.nt3 = true; break;
    case kNT4: a.winNT = a.nt4 = true; break;
    case k2000: a.winNT = a.nt5 = true; break;
    case kXP: a.winNT = a.nt5 = a.nt51Client = true; break;
    case k2003: a.winNT = a.nt5 = a.server2003 = true; break;
    case kVista: a.winNT = a.nt51Client = true; break;
    }
    return a;
}

constexpr unsigned Bit(int windows) { return 1u << windows; }
constexpr unsigned kEvery = (1u << kWindowsCount) - 1;
constexpr unsigned kFamilyNT = Bit(kNT3) | Bit(kNT4) | Bit(k2000) | Bit(kXP) | Bit(k2003) | Bit(kVista);
constexpr unsigned kNT51Client = Bit(kXP) | Bit(kVista);

// Each keyword and the Windows it holds on.
const struct {
    const char* keyword;
    unsigned holdsOn;
} kSelectionTable[] = {
    {"ALL", kEvery},
    {"9X", Bit(k95) | Bit(k98) | Bit(kMe)},
    {"95", Bit(k95)},
    {"98", Bit(k98)},
    {"ME", Bit(kMe)},
    {"NT3", Bit(kNT3)},
    {"NT4", Bit(kNT4)},
    {"NT5", Bit(k2000) | Bit(kXP) | Bit(k2003)},
    {"BNT51C", kEvery & ~kNT51Client},
    {"NT51C", kNT51Client},
    {"BNT51", kEvery & ~kNT51Client},
    {"NT51", kNT51Client},
    {"NT", kFamilyNT},
    {"WS2003", Bit(k2003)},
};

// Whether word starts on a character of text (lead bytes of code page 932
// take the next byte along).
bool HoldsWord(const std::string& text, const char* word)
{
    const size_t length = std::strlen(word);
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, length, word) == 0) return true;
        i += (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string flags = fuzz::SplitAtNul(data, size, 1)[0];
    fuzz::ExactText exact(flags);

    unsigned takenOn = 0;
    bool selecting = false;
    for (const auto& row : kSelectionTable) {
        if (!HoldsWord(flags, row.keyword)) continue;
        selecting = true;
        takenOn |= row.holdsOn;
    }
    const CfgFileKind kind = HoldsWord(flags, "BIN")       ? kCfgFileBinary
                             : HoldsWord(flags, "UNICODE") ? kCfgFileUnicode
                                                           : kCfgFileText;
    FUZZ_CHECK(HasSelectingKeyword(exact.get()) == selecting);
    for (int windows = 0; windows < kWindowsCount; ++windows) {
        const AddOnSelection selection = SelectAddOn(exact.get(), Answers(windows));
        FUZZ_CHECK(selection.taken == ((takenOn & Bit(windows)) != 0));
        FUZZ_CHECK(selection.kind == kind);
        FUZZ_CHECK(selection.onlyIfReadable == HoldsWord(flags, "EXIST"));
    }
    return 0;
}
