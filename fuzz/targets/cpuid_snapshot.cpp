// A CPUID snapshot as any text: what parses is formatted and parsed back
// to the same registers, and the decoder and the naming rules run on it.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "hardware/cpu_name_rules.h"
#include "hardware/cpuid_snapshot.h"

namespace {

bool SameRegisters(const CpuidRegisters& a, const CpuidRegisters& b)
{
    return a.eax == b.eax && a.ebx == b.ebx && a.ecx == b.ecx && a.edx == b.edx;
}

// Compares field by field, so a field added to CpuidSnapshot must be added here too, or the round
// trip below could lose it unnoticed.
bool SameSnapshot(const CpuidSnapshot& a, const CpuidSnapshot& b)
{
    bool same = a.alignmentCheckToggles == b.alignmentCheckToggles && a.idToggles == b.idToggles &&
                SameRegisters(a.leaf0, b.leaf0) && SameRegisters(a.leaf1, b.leaf1) && SameRegisters(a.leaf2, b.leaf2) &&
                SameRegisters(a.extended0, b.extended0);
    // The three brand leaves hold four registers each; after the first difference, same stays
    // false and no further leaf is compared.
    for (int i = 0; i < 3; ++i) same = same && SameRegisters(a.brand[i], b.brand[i]);
    return same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CpuidSnapshot snapshot;
    SnapshotError error;
    if (!ParseCpuidSnapshot(text, snapshot, &error)) {
        // A refused text must come with a named fault and a line number that is not negative.
        FUZZ_CHECK(error.fault != SnapshotFault::kNone && error.line >= 0);
        return 0;
    }
    CpuidSnapshot again;
    // The registers are compared, not the texts, so the input may be spelled differently from the
    // formatter's output.
    FUZZ_CHECK(ParseCpuidSnapshot(FormatCpuidSnapshot(snapshot), again));
    FUZZ_CHECK(SameSnapshot(snapshot, again));

    const CpuSignature signature = DecodeCpuSignature(snapshot);
    // The terminator must lie inside the vendor array itself, or reading it as a C string would
    // run past its end.
    FUZZ_CHECK(std::memchr(signature.vendor, 0, sizeof signature.vendor) != nullptr);
    // Three leaves of four 4-byte registers give at most 3 * 16 = 48 characters.
    FUZZ_CHECK(CpuBrandString(snapshot).size() <= 48);
    HasCpuBrandString(snapshot);
    const BYTE descriptor = CacheDescriptor(snapshot);
    FUZZ_CHECK(L2CacheText(descriptor) != nullptr);
    const CpuDisplayName name = DecideCpuDisplayName(snapshot);
    (void)name;
    const KbdataValueNames names = KbdataNames(signature, descriptor);
    (void)names;
    return 0;
}
