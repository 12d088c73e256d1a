/*
 * Turns the registers of a CPUID snapshot into a maker, a name and a qualifier.
 * DecideCpuDisplayName decodes the signature, starts from a plain text of vendor, family, model
 * and step, and for family 4 and up passes the CpuDisplayName to the vendor's rules, which
 * overwrite the fields they know better. Later steps refine earlier ones and a null in a table row
 * leaves a field standing, so the order of assignments decides the result. KbdataNames builds the
 * names under which a caller can look up overrides.
 */
#include "hardware/cpu_name_rules.h"

#include <cstdio>
#include <cstring>

#include "util/dbcs_string.h"

namespace {

// Both are compared with the whole of leaf 1 EAX, not with decoded fields: 0xF13 is family 15,
// model 1, stepping 3, and 0x6B1 is family 6, model 11, stepping 1. Type bits therefore count as
// well.
constexpr uint32_t kSignatureF13 = 0xF13;
constexpr uint32_t kSignature6B1 = 0x6B1;
constexpr int kAny = -1;

// The bytes in memory order, low byte first on x86: 0x756E6547 gives "Genu". The length is fixed
// at 4, so NUL bytes are kept and the joined registers stay aligned.
std::string RegisterText(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// Guarded form, plain use: the name becomes the brand string as read.
void BrandStringAsName(const CpuidSnapshot& s, CpuDisplayName& d)
{
    if (HasCpuBrandString(s)) d.name = CpuBrandString(s);
}

// A row of a model table: conditions (kAny matches all) and the texts it
// sets (null keeps the current one).
struct ModelRow {
    int type;     // kAny, a type, or -2 for "0 or 2"
    int model;
    int stepping;
    const char* name;
    const char* qualifier;
};

constexpr int kType0or2 = -2;

bool Matches(int condition, int value)
{
    if (condition == kAny) return true;
    if (condition == kType0or2) return value == 0 || value == 2;
    return condition == value;
}

// Applies the first matching row; false when none matched.
template <size_t N>
bool ApplyFirstRow(const ModelRow (&rows)[N], const CpuSignature& sig, CpuDisplayName& d)
{
    for (const ModelRow& row : rows) {
        if (!Matches(row.type, sig.type) || !Matches(row.model, sig.model) || !Matches(row.stepping, sig.stepping))
            continue;
        if (row.name) d.name = row.name;
        if (row.qualifier) d.qualifier = row.qualifier;
        return true;
    }
    return false;
}

// A model without a row, such as 6, keeps the plain "GenuineIntel Family 4 Model 6 ..." text set
// before the dispatch.
constexpr ModelRow kIntelFamily4[] = {
    {kAny, 0, kAny, "486(TM)DX", "25/33"},
    {kAny, 1, kAny, "486(TM)", "50"},
    {kAny, 2, kAny, "486SX", nullptr},
    {kAny, 3, kAny, "DX2(TM)", nullptr},
    {kAny, 4, kAny, "486 SL", nullptr},
    {kAny, 5, kAny, "SX2(TM)", nullptr},
    {kAny, 7, kAny, "DX2(TM)", "Writeback Enhanced"},
    {kAny, 8, kAny, "DX4(TM) or DX4(TM) OverDrive(R)", nullptr},
};

// The first match wins, so rows for one stepping must stand ahead of the kAny row of the same type
// and model. Type 0, model 4, stepping 3 gives "Model 4 (Step 3)"; stepping 1 falls through to
// plain "Model 4". Rows with a null name rely on Intel having set "Pentium(R)" beforehand.
constexpr ModelRow kIntelFamily5[] = {
    {kType0or2, 2, 1, nullptr, "(Step 1)"},
    {kType0or2, 2, 2, nullptr, "(Step 2)"},
    {kType0or2, 2, 4, nullptr, "(Step 4)"},
    {kType0or2, 2, 5, nullptr, "(Step 5)"},
    {kType0or2, 2, 6, nullptr, "(Step 6)"},
    {kType0or2, 2, 11, nullptr, "(Step B)"},
    {kType0or2, 2, 12, nullptr, "(Step C)"},
    {kType0or2, 7, 0, nullptr, "(Step 0)"},
    {kType0or2, 2, kAny, nullptr, nullptr},
    {1, 2, kAny, "Pentium(R) OverDrive(R) Processor for Pentium", nullptr},
    {1, 3, kAny, "Pentium(R) OverDrive(R) Processor for Intel(R) 486(TM) Based System", nullptr},
    {kType0or2, 4, 4, "Pentium(R) Processor with MMX(TM)", "Model 4 (Step 4)"},
    {kType0or2, 4, 3, "Pentium(R) Processor with MMX(TM)", "Model 4 (Step 3)"},
    {kType0or2, 4, kAny, "Pentium(R) Processor with MMX(TM)", "Model 4"},
    {kType0or2, 8, kAny, "Pentium(R) Processor with MMX(TM)", "Model 8"},
};

// Family 6 rows ahead of the descriptor tables.
constexpr ModelRow kIntelFamily6[] = {
    {kType0or2, 1, 1, nullptr, "150 (Step 1/2)"},
    {kType0or2, 1, 2, nullptr, "150 (Step 1/2)"},
    {kType0or2, 1, 6, nullptr, "180/200 (Step 6 )"},
    {kType0or2, 1, 7, nullptr, "166/180/200 (Step 7/9)"},
    {kType0or2, 1, 9, nullptr, "166/180/200 (Step 7/9)"},
    {kType0or2, 1, kAny, nullptr, nullptr},
    {kAny, 3, kAny, "Pentium(R) II", nullptr},
    {kAny, 9, kAny, "Pentium(R) M", nullptr},
    {kAny, 10, kAny, "Pentium(R) III Xeon(TM)", nullptr},
    {kAny, 11, kAny, "Pentium(R) III", nullptr},
    {kAny, 12, kAny, "Pentium(R) III or Pentium(R) III Based CPU", nullptr},
    {kAny, 13, kAny, "Pentium(R) III or Pentium(R) III Based CPU", nullptr},
    {kAny, 14, kAny, "Pentium(R) III or Pentium(R) III Based CPU", nullptr},
    {kAny, 15, kAny, "Pentium(R) III or Pentium(R) III Based CPU", nullptr},
};

// Names by cache descriptor for family 6 models 5/6, 7 and 8; null keeps.
struct DescriptorRow {
    int descriptor;  // kAny for the last row
    const char* d5;
    const char* d7;
    const char* d8;
};

constexpr DescriptorRow kDescriptorNames[] = {
    {0x40, "Celeron(R)", "Pentium(R) III Based Celeron(R)", "Pentium(R) III Based Celeron(R)"},
    {0x41, "Celeron(R)", "Pentium(R) III Based Celeron(R)", "Pentium(R) III Based Celeron(R)"},
    {0x42, "Pentium(R) II", "Pentium(R) III", "Pentium(R) III"},
    {0x43, "Pentium(R) II or Pentium(R) II Xeon(TM)", "Pentium(R) III or Pentium(R) III Xeon(TM)",
     "Pentium(R) III or Pentium(R) III Xeon(TM)"},
    {0x44, "Pentium(R) II Xeon(TM)", "Pentium(R) III Xeon(TM)", "Pentium(R) III Xeon(TM)"},
    {0x45, "Pentium(R) II Xeon(TM)", "Pentium(R) III Xeon(TM)", "Pentium(R) III Xeon(TM)"},
    {0x81, "Pentium(R) II Based CPU", nullptr, "Celeron(R)"},
    {0x82, "Pentium(R) II Based CPU", nullptr, "Pentium(R) III or Pentium(R) III Xeon(TM)"},
    {0x83, "Pentium(R) II Based CPU", nullptr, "Pentium(R) III or Pentium(R) III Xeon(TM)"},
    {0x84, "Pentium(R) II Based CPU", nullptr, "Pentium(R) III Xeon(TM)"},
    {0x85, "Pentium(R) II Based CPU", nullptr, "Pentium(R) III Xeon(TM)"},
    {kAny, "Pentium(R) II Based CPU", nullptr, nullptr},
};

// The kAny row at the end takes descriptors the others do not list, such as 0, so there is a row
// for every byte.
const DescriptorRow& DescriptorNames(BYTE descriptor)
{
    for (const DescriptorRow& row : kDescriptorNames)
        if (row.descriptor == kAny || row.descriptor == descriptor) return row;
    return kDescriptorNames[std::size(kDescriptorNames) - 1];
}

// Models 5 to 8 are named by the cache descriptor, because products of one model differ in their
// cache; the other models go through the table, with "Pentium(R) Pro" as the name where no row
// sets one. Model 8 with descriptor 0x82 becomes "Pentium(R) III or Pentium(R) III Xeon(TM)" with
// the qualifier " 256KB L2 Cache".
void IntelFamily6(const CpuSignature& sig, BYTE descriptor, CpuDisplayName& d)
{
    d.name = "Pentium(R) Pro";
    const DescriptorRow& names = DescriptorNames(descriptor);
    // d5 is assigned without a null check, so every descriptor row must give one; d7 and d8 may be
    // null and then leave the broad name set just before.
    if (sig.model == 5 || sig.model == 6) {
        d.name = names.d5;
    } else if (sig.model == 7) {
        d.name = "Pentium(R) III or Pentium(R) III Based CPU";
        if (names.d7) d.name = names.d7;
    } else if (sig.model == 8) {
        d.name = "Celeron(R), Pentium(R) III or Pentium(R) III Xeon(TM)";
        if (names.d8) d.name = names.d8;
    } else {
        ApplyFirstRow(kIntelFamily6, sig, d);
    }
    // Appended, since the model row may already have set a stepping text; the cache texts start
    // with a blank for this. Type 0, model 1, stepping 9 with descriptor 0x42 gives "166/180/200
    // (Step 7/9) 256KB L2 Cache".
    d.qualifier += L2CacheText(descriptor);
}

// Brand index rows: maker and name (null keeps), and whether the brand
// string is to decide. Signature-dependent rows are handled in code.
struct BrandRow {
    int index;
    const char* maker;
    const char* name;
    bool generic;
};

// Each index may stand here only once: the loop in IntelBrandIndex does not stop at a match, so a
// second row would overwrite the first. An index listed here also never reaches the switch that
// looks at the signature.
constexpr BrandRow kBrandIndex[] = {
    {0, nullptr, nullptr, true},
    {1, nullptr, "Celeron(R)", false},
    {2, nullptr, "Pentium(R) III", false},
    {4, nullptr, "Pentium(R) III", false},
    {6, "Mobile Intel(R)", "Pentium(R) III -M", false},
    {7, "Mobile Intel(R)", "Celeron(R)", false},
    {9, nullptr, "Pentium(R) 4", false},
    {10, nullptr, "Celeron(R)", false},
    {12, nullptr, "Xeon(TM) Processor MP", false},
    {15, "Mobile Intel(R)", "Celeron(R)", false},
    {17, "Mobile Genuine Intel(R)", "processor", true},
    {18, nullptr, "Celeron(R) M", false},
    {19, "Mobile Intel(R)", "Celeron(R)", false},
    {20, nullptr, "Celeron(R)", false},
    {21, "Mobile Genuine Intel(R)", "processor", true},
    {22, nullptr, "Pentium(R) M", false},
    {23, "Mobile Intel(R)", "Celeron(R)", false},
};

// Runs after the family and model rules and overrides them. A specific index sets the name
// outright, so index 9 gives "Pentium(R) 4" whatever the tables said; a generic one lets the brand
// string decide, and where the snapshot has none the name found so far stays.
void IntelBrandIndex(const CpuidSnapshot& s, CpuDisplayName& d)
{
    const int index = static_cast<int>(s.leaf1.ebx & 0xFF);
    const uint32_t signature = s.leaf1.eax;
    bool generic = true;  // 5, 13, 16 and 24 up
    bool known = false;
    for (const BrandRow& row : kBrandIndex) {
        if (row.index != index) continue;
        if (row.maker) d.maker = row.maker;
        if (row.name) d.name = row.name;
        generic = row.generic;
        known = true;
    }
    if (!known) {
        switch (index) {
        case 3:
            d.name = signature == kSignature6B1 ? "Celeron(R)" : "Pentium(R) III Xeon(TM)";
            generic = false;
            break;
        case 8:
            // Signature 0xF12 is below the limit and gives "Pentium(R) 4"; 0xF24 gives "Genuine
            // processor", which is generic and so yields to a brand string if there is one.
            d.name = signature < kSignatureF13 ? "Pentium(R) 4" : "Genuine processor";
            generic = signature >= kSignatureF13;
            break;
        case 11:
            d.name = signature < kSignatureF13 ? "Xeon(TM) Processor MP" : "Xeon(TM)";
            generic = false;
            break;
        case 14:
            // Here the signature changes the maker too: 0xF24 becomes "Mobile Intel(R)" with
            // "Pentium(R) 4 -M", while 0xF12 becomes "Xeon(TM)" and keeps the maker "Intel(R)".
            if (signature >= kSignatureF13) {
                d.maker = "Mobile Intel(R)";
                d.name = "Pentium(R) 4 -M";
            } else {
                d.name = "Xeon(TM)";
            }
            generic = false;
            break;
        default: break;
        }
    }
    if (d.name.empty()) generic = true;
    if (!generic || !HasCpuBrandString(s)) return;

    std::string brand = DbcsTrim(CpuBrandString(s));
    // The maker has a field of its own, so a brand string that opens with it loses that part:
    // "Intel(R) Pentium(R) 4 CPU 1.80GHz" leaves "Pentium(R) 4 CPU 1.80GHz". The match must be
    // exact from the first byte; otherwise the string is kept whole.
    if (!d.maker.empty() && brand.compare(0, d.maker.size(), d.maker) == 0) brand = DbcsTrim(brand.substr(d.maker.size()));
    // A brand string that is blank, or holds nothing but the maker, must not wipe out the name
    // already found.
    if (!brand.empty()) d.name = brand;
}

// The family gives a first name and the brand index, applied last, may replace it. Families other
// than 4, 5, 6 and 15 bring only the maker, leaving the plain text for the brand index to improve.
void Intel(const CpuidSnapshot& s, const CpuSignature& sig, CpuDisplayName& d)
{
    d.maker = "Intel(R)";
    switch (sig.family) {
    case 4: ApplyFirstRow(kIntelFamily4, sig, d); break;
    case 5:
        if (sig.type == 0 && sig.model == 1) {
            d.name = "Pentium(R)/Pentium(R) OverDrive(R)";
            d.qualifier = "60/66";
        } else {
            d.name = "Pentium(R)";
            ApplyFirstRow(kIntelFamily5, sig, d);
        }
        break;
    case 6: IntelFamily6(sig, CacheDescriptor(s), d); break;
    case 15: d.name = "Pentium(R) 4"; break;
    default: break;
    }
    IntelBrandIndex(s, d);
}

struct FamilyModelRow {
    int family;
    int model;
    const char* name;
    const char* qualifier;
};

// Each pair of family and model stands once, so the order of rows does not matter. A null
// qualifier leaves the field empty, as nothing sets it earlier on this path.
constexpr FamilyModelRow kAmdRows[] = {
    {5, 0, "AMD-K5(TM)", "(Model 0)"},
    {5, 1, "AMD-K5(TM)", "(Model 1)"},
    {5, 2, "AMD-K5(TM)", "(Model 2)"},
    {5, 3, "AMD-K5(TM)", "(Model 3)"},
    {5, 6, "AMD-K6(TM)", "(Model6)"},
    {5, 7, "AMD-K6(TM)", "(Model7)"},
    {5, 8, "AMD-K6(TM)-2", "(Model8)"},
    {5, 9, "AMD-K6(TM)-III", "(Model9)"},
    {6, 1, "AMD Athlon(TM)", nullptr},
    {6, 2, "AMD Athlon(TM)", nullptr},
    {6, 4, "AMD Athlon(TM)", nullptr},
    {6, 3, "AMD Duron(TM)", nullptr},
    {4, 1, "Am486(R)DX", nullptr},
    {4, 3, "Am486(R)DX2", "Write through"},
    {4, 7, "Am486(R)DX2", "Write back"},
    {4, 8, "Am486(R)DX4 or Am5x86(R)", "Write through"},
    {4, 9, "Am(R)486DX4", "Write back"},
    {4, 14, "Am5x86(R)", "Write through"},
    {4, 15, "Am5x86(R)", "Write back"},
};

// The table goes before the brand string, so a listed processor keeps its fixed name even when it
// reports a string. Family 6, model 6 has no row and takes its brand string; without one the plain
// vendor, family, model and step text remains.
void Amd(const CpuidSnapshot& s, const CpuSignature& sig, CpuDisplayName& d)
{
    d.maker = "Advanced Micro Devices";
    if (sig.family == 5 && sig.model == 13) {
        // K6-2+ and K6-III+ share the model; the stepping tells them apart.
        d.name = sig.stepping <= 3 ? "AMD-K6(TM)-III+" : sig.stepping <= 7 ? "AMD-K6(TM)-2+" : "AMD-K6(TM)-2+/AMD-K6(TM)-III+";
        d.qualifier.clear();
        return;
    }
    for (const FamilyModelRow& row : kAmdRows) {
        if (row.family != sig.family || row.model != sig.model) continue;
        d.name = row.name;
        if (row.qualifier) d.qualifier = row.qualifier;
        return;
    }
    BrandStringAsName(s, d);
}

// The brand string is consulted only outside families 4, 5 and 6. An unlisted model of family 4 or
// 5 keeps the plain text under the maker "Cyrix", while family 6 has one name for all its models.
void Cyrix(const CpuidSnapshot& s, const CpuSignature& sig, CpuDisplayName& d)
{
    d.maker = "Cyrix";
    if (sig.family == 4) {
        if (sig.model == 4) d.name = "MediaGX";
        if (sig.model == 9) d.name = "5x86";
    } else if (sig.family == 5) {
        if (sig.model == 2) d.name = "6x86";
        if (sig.model == 4) d.name = "GXm";
        if (sig.model == 5) {
            d.maker = "VIA";
            d.name = "Cyrix III";
        }
    } else if (sig.family == 6) {
        d.name = "6x86MX/MII";
    } else {
        BrandStringAsName(s, d);
    }
}

void Idt(const CpuidSnapshot& s, const CpuSignature& sig, CpuDisplayName& d)
{
    d.maker = "IDT";
    if (sig.family == 5 && sig.model == 4) d.name = "WinChip C6";
    else if (sig.family == 5 && sig.model == 8) d.name = "WinChip 2";
    else if (sig.family == 5 && sig.model == 9) d.name = "WinChip C3";
    else BrandStringAsName(s, d);
}

void Transmeta(const CpuidSnapshot& s, CpuDisplayName& d)
{
    // "Crusoe(TM)" gives way to the brand string, read unguarded: the
    // leaves are read whatever leaf 0x80000000 says.
    d.maker = "Transmeta";
    d.qualifier.clear();
    d.name = CpuBrandString(s);
}

// The vendor is compared whole and with case, so the blank that ends "UMC UMC UMC " is part of the
// match.
void VendorDispatch(const CpuidSnapshot& s, const CpuSignature& sig, CpuDisplayName& d)
{
    const std::string vendor = sig.vendor;
    if (vendor == "GenuineIntel") return Intel(s, sig, d);
    if (vendor == "AuthenticAMD") return Amd(s, sig, d);
    if (vendor == "CyrixInstead") return Cyrix(s, sig, d);
    if (vendor == "NexGenDriven") {
        d.maker = "NextGen";
        d.name = "Nx586";
        return;
    }
    if (vendor == "UMC UMC UMC ") {
        d.maker = "UMC";
        d.name = "U486/U5";
        return;
    }
    if (vendor == "CentaurHauls") return Idt(s, sig, d);
    if (vendor == "RiseRiseRise") {
        d.maker = "Rise(TM)";
        if (sig.family == 5 && (sig.model == 0 || sig.model == 2)) d.name = "mP6(TM)";
        return;
    }
    if (vendor == "GenuineTMx86") return Transmeta(s, d);
    const std::string extended = RegisterText(s.extended0.ebx) + RegisterText(s.extended0.ecx) + RegisterText(s.extended0.edx);
    if (extended == "TransmetaCPU") Transmeta(s, d);
}

}  // namespace

// Tests run from the oldest class up, and the early returns leave vendor, features and the other
// fields at zero. With CPUID, leaf 1 EAX is cut into nibbles: 0x683 gives stepping 3, model 8,
// family 6 and type 0. Type has only two bits, 12 and 13.
CpuSignature DecodeCpuSignature(const CpuidSnapshot& s)
{
    CpuSignature sig;
    if (!s.alignmentCheckToggles) {
        sig.family = 1;
        return sig;
    }
    if (!s.idToggles) {
        sig.family = 2;
        return sig;
    }
    sig.hasCpuid = true;
    // Leaf 0 spells the vendor in the order EBX, EDX, ECX: "Genu", "ineI", "ntel". Joining in
    // register order would scramble it and no vendor would match.
    const std::string vendor = RegisterText(s.leaf0.ebx) + RegisterText(s.leaf0.edx) + RegisterText(s.leaf0.ecx);
    std::memcpy(sig.vendor, vendor.data(), 12);  // then four zero bytes and the NUL
    sig.stepping = static_cast<WORD>(s.leaf1.eax & 0xF);
    sig.model = static_cast<WORD>((s.leaf1.eax >> 4) & 0xF);
    sig.family = static_cast<WORD>((s.leaf1.eax >> 8) & 0xF);
    sig.type = static_cast<WORD>((s.leaf1.eax >> 12) & 0x3);
    // Classes 1 and 2 are taken by processors without CPUID, and from 4 up VendorDispatch is
    // called; 3 stays clear of both.
    if (sig.family == 0) sig.family = 3;
    sig.features = s.leaf1.edx;
    return sig;
}

std::string CpuBrandString(const CpuidSnapshot& s)
{
    // One byte more than the 48 copied, all zeroed, so the text ends even when the processor fills
    // every byte.
    char bytes[49] = {};
    for (int i = 0; i < 3; ++i) {
        const uint32_t regs[] = {s.brand[i].eax, s.brand[i].ebx, s.brand[i].ecx, s.brand[i].edx};
        std::memcpy(bytes + 16 * i, regs, 16);
    }
    return std::string(bytes);
}

bool HasCpuBrandString(const CpuidSnapshot& s) { return s.extended0.eax >= 0x80000004; }

BYTE CacheDescriptor(const CpuidSnapshot& snapshot) { return static_cast<BYTE>(snapshot.leaf2.edx & 0xFF); }

const char* L2CacheText(int descriptor)
{
    switch (descriptor) {
    case 0x40: case 0x80: return " No L2 Cache";
    case 0x41: case 0x81: return " 128KB L2 Cache";
    case 0x42: case 0x82: return " 256KB L2 Cache";
    case 0x43: case 0x83: return " 512KB L2 Cache";
    case 0x44: case 0x84: return " 1MB L2 Cache";
    case 0x45: case 0x85: return " 2MB L2 Cache";
    default: return "";
    }
}

// Classes 1 and 2 have no vendor to go by and get fixed names. Class 3 has CPUID but is not
// dispatched, so it keeps the vendor as maker and a name such as "GenuineIntel Family 3 Model 0
// Step 0".
CpuDisplayName DecideCpuDisplayName(const CpuidSnapshot& s)
{
    CpuDisplayName d;
    const CpuSignature sig = DecodeCpuSignature(s);
    if (sig.hasCpuid) {
        d.maker = sig.vendor;
        char name[96];
        std::snprintf(name, sizeof name, "%s Family %d Model %d Step %d", sig.vendor, sig.family, sig.model, sig.stepping);
        d.name = name;
    }
    if (sig.family == 1 || sig.family == 2) {
        d.maker = "Intel(R)";
        d.name = sig.family == 1 ? "i80386" : "i80486";
        d.qualifier = "(or Compatible)";
    } else if (sig.family >= 4) {
        VendorDispatch(s, sig, d);
    }
    return d;
}

// Numbers are in upper-case hexadecimal without padding. Family 6, model 8, descriptor 0x82 of
// "GenuineIntel" gives "GenuineIntel 6 8 82 N" and "GenuineIntel 6 8 N" for the name, and the same
// with A for the qualifier; the maker's value name is the vendor alone. Changing a format here
// would stop existing registry values from being found.
KbdataValueNames KbdataNames(const CpuSignature& sig, BYTE descriptor)
{
    KbdataValueNames names;
    char text[64];
    names.maker = sig.vendor;
    std::snprintf(text, sizeof text, "%s %X %X %X N", sig.vendor, sig.family, sig.model, descriptor);
    names.name4 = text;
    std::snprintf(text, sizeof text, "%s %X %X N", sig.vendor, sig.family, sig.model);
    names.name3 = text;
    std::snprintf(text, sizeof text, "%s %X %X %X A", sig.vendor, sig.family, sig.model, descriptor);
    names.qualifier4 = text;
    std::snprintf(text, sizeof text, "%s %X %X A", sig.vendor, sig.family, sig.model);
    names.qualifier3 = text;
    return names;
}
