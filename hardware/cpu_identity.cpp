/*
 * Answers questions about the processor it runs on by pairing live CPUID and registry reads with
 * the decoding and naming rules of cpu_name_rules. The direct CPUID wrappers give FALSE where the
 * instruction is missing. The display name path takes one snapshot, has DecideCpuDisplayName name
 * it, then asks a CpuNameRegistry for a missing maker and for overriding texts.
 * ResolveCpuDisplayName gets both as arguments, so it works the same on a recorded snapshot as on
 * a live one.
 */
#include "hardware/cpu_identity.h"

#include <cstring>
#include <string>

#include "util/dbcs_string.h"
#include "util/registry.h"

namespace {

constexpr char kProcessorKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr char kKbdataKey[] = "SOFTWARE\\Marbrook\\KBDATA";
constexpr DWORD kKbdataBuffer = 512;
// Far above the 48 bytes CPUID gives the name.
constexpr DWORD kProcessorNameBuffer = 4096;

class PlatformRegistry : public CpuNameRegistry {
public:
    bool ProcessorNameString(std::string& text) const override
    {
        // Read into a local first, so text keeps its old value when the read fails or the type is
        // not REG_SZ.
        std::string name;
        DWORD type = REG_NONE;
        if (!RegistryKey(HKEY_LOCAL_MACHINE, kProcessorKey).ReadText("ProcessorNameString", kProcessorNameBuffer, name,
                                                                    &type) ||
            type != REG_SZ)
            return false;
        text = name;
        return true;
    }

    bool KbdataValue(const std::string& name, std::string& text) const override
    {
        return RegistryKey(HKEY_LOCAL_MACHINE, kKbdataKey).ReadText(name.c_str(), kKbdataBuffer, text);
    }
};

}  // namespace

const CpuNameRegistry& PlatformCpuNameRegistry()
{
    static const PlatformRegistry registry;
    return registry;
}

BOOL IsCpuidSupported(DWORD* highestLeaf)
{
    if (highestLeaf) *highestLeaf = 0;
    if (!CpuidAvailable()) return FALSE;
    if (highestLeaf) *highestLeaf = ExecuteCpuid(0).eax;
    return TRUE;
}

// The leaf goes in and its EAX comes out through the same pointer; on FALSE the caller's value is
// untouched.
BOOL GetCpuidEax(DWORD* leaf)
{
    if (!leaf || !CpuidAvailable()) return FALSE;
    *leaf = ExecuteCpuid(*leaf).eax;
    return TRUE;
}

BOOL GetCpuidRegs(DWORD leaf, DWORD* eax, DWORD* ebx, DWORD* ecx, DWORD* edx)
{
    if (!CpuidAvailable()) return FALSE;
    const CpuidRegisters r = ExecuteCpuid(leaf);
    if (eax) *eax = r.eax;
    if (ebx) *ebx = r.ebx;
    if (ecx) *ecx = r.ecx;
    if (edx) *edx = r.edx;
    return TRUE;
}

// Without CPUID the outputs are still written: family holds class code 1 or 2, the rest is zero,
// and the result is FALSE. vendor needs room for 17 bytes, since the whole field is copied with
// its NUL.
BOOL GetCpuSignature(WORD* type, WORD* family, WORD* model, WORD* stepping, char* vendor, DWORD* features)
{
    const CpuSignature sig = DecodeCpuSignature(ReadCpuidSnapshot());
    if (type) *type = sig.type;
    if (family) *family = sig.family;
    if (model) *model = sig.model;
    if (stepping) *stepping = sig.stepping;
    if (vendor) std::memcpy(vendor, sig.vendor, sizeof sig.vendor);
    if (features) *features = sig.features;
    return sig.hasCpuid ? TRUE : FALSE;
}

// text needs 17 bytes, 16 for the registers and one for the NUL.
BOOL GetCpuBrandHead(char* text)
{
    if (!CpuidAvailable()) return FALSE;
    const CpuidRegisters r = ExecuteCpuid(0x80000002);
    const uint32_t regs[] = {r.eax, r.ebx, r.ecx, r.edx};
    std::memcpy(text, regs, 16);
    text[16] = '\0';
    return TRUE;
}

const char* GetL2CacheText(int descriptor) { return L2CacheText(descriptor); }

CpuDisplayName ResolveCpuDisplayName(const CpuidSnapshot& snapshot, const CpuNameRegistry& registry)
{
    CpuDisplayName d = DecideCpuDisplayName(snapshot);
    if (d.maker.empty()) {
        std::string fromRegistry;
        if (registry.ProcessorNameString(fromRegistry)) d.maker = fromRegistry;
    }
    if (d.maker.empty()) d.maker = "Unknown";

    const CpuSignature sig = DecodeCpuSignature(snapshot);
    // The value names begin with the vendor text, which is empty without CPUID, so no override
    // could be meant for this processor.
    if (!sig.hasCpuid) return d;
    // Later values win: the three-field forms over the four-field ones.
    const KbdataValueNames names = KbdataNames(sig, CacheDescriptor(snapshot));
    const struct {
        const std::string* name;
        std::string* target;
    } overrides[] = {{&names.maker, &d.maker},
                     {&names.name4, &d.name},
                     {&names.name3, &d.name},
                     {&names.qualifier4, &d.qualifier},
                     {&names.qualifier3, &d.qualifier}};
    for (const auto& entry : overrides) {
        // A new text for each entry, so that a failed read leaves the target as it was.
        std::string text;
        if (registry.KbdataValue(*entry.name, text)) *entry.target = text;
    }
    return d;
}

BOOL GetCpuDisplayName(char* maker, int makerCapacity, char* name, int nameCapacity, char* qualifier,
                       int qualifierCapacity)
{
    const CpuDisplayName d = ResolveCpuDisplayName(ReadCpuidSnapshot(), PlatformCpuNameRegistry());
    DbcsCopy(d.maker.c_str(), maker, makerCapacity);
    DbcsCopy(d.name.c_str(), name, nameCapacity);
    DbcsCopy(d.qualifier.c_str(), qualifier, qualifierCapacity);
    return TRUE;
}
