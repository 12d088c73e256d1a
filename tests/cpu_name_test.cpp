// The processor's display name from recorded CPUID snapshots, through every
// branch of the decision tree, plus the registry's fallback and overrides
// and the live processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "classlib/unique_resource.h"
#include "hardware/cpu_identity.h"
#include "tests/support/test_support.h"
#include "util/registry_tree.h"

namespace {

// Packs four characters into a register value byte for byte. On little-endian x86 the first
// character lands in the lowest byte, as CPUID returns its texts: "Auth" becomes 0x68747541. Four
// bytes must be readable at the pointer, but no terminator is needed, and memcpy avoids any demand
// on alignment.
uint32_t Word(const char* four)
{
    uint32_t value = 0;
    std::memcpy(&value, four, 4);
    return value;
}

// The tests fill this by position, so the order of the members is part of each row's meaning:
// {"GenuineIntel", 6, 1, 9, 0, 0, 0x42} is family 6, model 1, stepping 9, type 0, brand index 0,
// descriptor 0x42. Swapping two members would still compile and quietly change the rows. The
// vendor needs at least 12 characters, because Snap reads it at offsets 0, 4 and 8.
struct Cpu {
    const char* vendor = "GenuineIntel";
    unsigned family = 6, model = 0, stepping = 0, type = 0;
    unsigned brandIndex = 0, descriptor = 0;
    const char* brand = nullptr;  // with extended leaves up to 0x80000004
    uint32_t signature = 0;       // leaf 1 EAX when it must differ from the fields
};

// Builds the registers such a processor would return. The two flag members keep their defaults, so
// the result counts as a processor with CPUID. Leaves the description doesn't mention keep the
// snapshot's own defaults.
CpuidSnapshot Snap(const Cpu& cpu)
{
    CpuidSnapshot s;
    // The registers are listed as EAX, EBX, ECX, EDX, but CPUID spells the vendor through EBX,
    // EDX, ECX. That is why the characters from offset 8 come before those from offset 4. EAX
    // gives 1 as the highest basic leaf.
    s.leaf0 = {1, Word(cpu.vendor), Word(cpu.vendor + 8), Word(cpu.vendor + 4)};
    // Stepping takes bits 0 to 3, model 4 to 7, family 8 to 11 and type starts at bit 12, so
    // family 15, model 2, stepping 7 gives 0xF27. Nothing is masked: a model or stepping above 15
    // would spill into the next field. A nonzero signature replaces all four.
    s.leaf1.eax = cpu.signature ? cpu.signature : (cpu.type << 12) | (cpu.family << 8) | (cpu.model << 4) | cpu.stepping;
    s.leaf1.ebx = cpu.brandIndex;
    s.leaf1.edx = 0x10;
    // The descriptor sits in the lowest byte of leaf 2 EDX, the other bytes stay zero, so a row
    // describes one cache descriptor at a time.
    s.leaf2.edx = cpu.descriptor;
    if (cpu.brand) {
        // Announces that the brand leaves up to 0x80000004 exist. With a null brand this is
        // skipped, and the resolver has to manage with the names from its own tables.
        s.extended0.eax = 0x80000004;
        // Three leaves of four registers carry 48 bytes. The zero fill ends a shorter text, and
        // strnlen below cuts a longer one at 48, in which case no terminator is left.
        char bytes[48] = {};
        std::memcpy(bytes, cpu.brand, strnlen(cpu.brand, sizeof bytes));
        // Leaf i takes the 16 bytes from 16 * i, in the plain order EAX, EBX, ECX, EDX and without
        // the swap the vendor needs. The second leaf therefore holds bytes 16 to 31.
        for (int i = 0; i < 3; ++i) s.brand[i] = {Word(bytes + 16 * i), Word(bytes + 16 * i + 4), Word(bytes + 16 * i + 8), Word(bytes + 16 * i + 12)};
    }
    return s;
}

// A registry of the test's own.
class FakeRegistry : public CpuNameRegistry {
public:
    // An empty processorName stands for a missing value: the method returns false and leaves the
    // text untouched. The resolver's "Unknown" maker is tested that way.
    bool ProcessorNameString(std::string& text) const override
    {
        if (processorName.empty()) return false;
        text = processorName;
        return true;
    }
    // Looks the name up exactly as the resolver composed it, so a wrong blank or a lower-case hex
    // digit there misses. Windows would ignore the case of a value name, this map does not. A miss
    // returns false and leaves the text as it was.
    bool KbdataValue(const std::string& name, std::string& text) const override
    {
        const auto found = values.find(name);
        if (found == values.end()) return false;
        text = found->second;
        return true;
    }
    std::string processorName;
    // The keys are complete value names such as "GenuineIntel F 2 C N". An entry with empty data
    // still counts as found.
    std::map<std::string, std::string> values;
};

// The default registry is empty, so a plain Name(cpu) shows what the snapshot alone yields,
// independent of the machine that runs the test. The temporary lives until the call has returned.
CpuDisplayName Name(const Cpu& cpu, const FakeRegistry& registry = FakeRegistry())
{
    return ResolveCpuDisplayName(Snap(cpu), registry);
}

// One processor and the three texts expected for it. The first member only labels a failure and
// takes no part in the comparison.
struct Row {
    const char* what;
    Cpu cpu;
    const char* maker;
    const char* name;
    const char* qualifier;
};

// Resolves each row against an empty registry. EXPECT rather than ASSERT lets the remaining rows
// run after a mismatch, so one run shows every row that broke. The expected texts are compared by
// content, blanks included.
void Check(const Row* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const CpuDisplayName d = Name(rows[i].cpu);
        EXPECT_EQ(d.maker, rows[i].maker) << rows[i].what;
        EXPECT_EQ(d.name, rows[i].name) << rows[i].what;
        EXPECT_EQ(d.qualifier, rows[i].qualifier) << rows[i].what;
    }
}

// Processors that predate CPUID are told apart by two flag bits. If the alignment-check flag can't
// be toggled the answer is an 80386, and if only the ID flag can't, an 80486. The first snapshot
// leaves idToggles at its default, so the alignment-check flag has to decide before the ID flag is
// considered.
TEST(CpuNameTest, WithoutCpuid)
{
    CpuidSnapshot i386;
    i386.alignmentCheckToggles = false;
    CpuidSnapshot i486;
    i486.idToggles = false;
    const CpuDisplayName a = ResolveCpuDisplayName(i386, FakeRegistry());
    EXPECT_EQ(a.maker + "|" + a.name + "|" + a.qualifier, "Intel(R)|i80386|(or Compatible)");
    const CpuDisplayName b = ResolveCpuDisplayName(i486, FakeRegistry());
    EXPECT_EQ(b.name, "i80486");
    // Without CPUID the decoded family is a code of its own, 1 for the 80386 and 2 for the 80486.
    // It must not be read as the family field of leaf 1.
    EXPECT_EQ(DecodeCpuSignature(i386).family, 1);
    EXPECT_EQ(DecodeCpuSignature(i486).family, 2);
    EXPECT_FALSE(DecodeCpuSignature(i486).hasCpuid);
    // No override is read without CPUID.
    FakeRegistry registry;
    registry.values[""] = "never";
    EXPECT_EQ(ResolveCpuDisplayName(i386, registry).maker, "Intel(R)");
}

TEST(CpuNameTest, IntelFamilies4And5And15)
{
    // Within family 5 the stepping or the type can change the texts. Model 2 with stepping 11 is
    // shown in hex as "(Step B)" and stepping 5 as "(Step 5)", while stepping 3 adds nothing. Type
    // 1 with model 3 packs to 0x1530 and selects the OverDrive name. Family 4 model 9 has no name
    // of its own and gets the generic vendor, family, model and step text, yet the maker stays
    // "Intel(R)".
    const Row rows[] = {
        {"486DX", {"GenuineIntel", 4, 0}, "Intel(R)", "486(TM)DX", "25/33"},
        {"486 SL", {"GenuineIntel", 4, 4}, "Intel(R)", "486 SL", ""},
        {"DX2 WB", {"GenuineIntel", 4, 7}, "Intel(R)", "DX2(TM)", "Writeback Enhanced"},
        {"DX4", {"GenuineIntel", 4, 8}, "Intel(R)", "DX4(TM) or DX4(TM) OverDrive(R)", ""},
        {"486 model 9", {"GenuineIntel", 4, 9}, "Intel(R)", "GenuineIntel Family 4 Model 9 Step 0", ""},
        {"P5 60/66", {"GenuineIntel", 5, 1}, "Intel(R)", "Pentium(R)/Pentium(R) OverDrive(R)", "60/66"},
        {"P54C B", {"GenuineIntel", 5, 2, 11}, "Intel(R)", "Pentium(R)", "(Step B)"},
        {"P54C step 3", {"GenuineIntel", 5, 2, 3}, "Intel(R)", "Pentium(R)", ""},
        {"P54C dual", {"GenuineIntel", 5, 2, 5, 2}, "Intel(R)", "Pentium(R)", "(Step 5)"},
        {"P5 model 7", {"GenuineIntel", 5, 7, 0}, "Intel(R)", "Pentium(R)", "(Step 0)"},
        {"OverDrive", {"GenuineIntel", 5, 3, 0, 1}, "Intel(R)", "Pentium(R) OverDrive(R) Processor for Intel(R) 486(TM) Based System", ""},
        {"MMX 4/3", {"GenuineIntel", 5, 4, 3}, "Intel(R)", "Pentium(R) Processor with MMX(TM)", "Model 4 (Step 3)"},
        {"MMX 4/1", {"GenuineIntel", 5, 4, 1}, "Intel(R)", "Pentium(R) Processor with MMX(TM)", "Model 4"},
        {"MMX 8", {"GenuineIntel", 5, 8, 1}, "Intel(R)", "Pentium(R) Processor with MMX(TM)", "Model 8"},
        {"P4 brand 0, no leaves", {"GenuineIntel", 15, 1}, "Intel(R)", "Pentium(R) 4", ""},
    };
    Check(rows, std::size(rows));
}

TEST(CpuNameTest, IntelFamily6AndDescriptors)
{
    // For models 5 to 8 the cache descriptor helps choose the name as well as the cache text:
    // model 5 is a Celeron with 0x40 and a Xeon with 0x45. The cache text brings its own leading
    // blank, which is why a qualifier without a step text starts with one. Descriptors 0 and 0x0C
    // add no cache text. A nonzero brand index settles what the descriptor leaves open, as index 2
    // does for model 8.
    const Row rows[] = {
        {"Pro 7/9", {"GenuineIntel", 6, 1, 9, 0, 0, 0x42}, "Intel(R)", "Pentium(R) Pro", "166/180/200 (Step 7/9) 256KB L2 Cache"},
        {"Pro 6", {"GenuineIntel", 6, 1, 6, 0, 0, 0x43}, "Intel(R)", "Pentium(R) Pro", "180/200 (Step 6 ) 512KB L2 Cache"},
        {"Pro 1", {"GenuineIntel", 6, 1, 1}, "Intel(R)", "Pentium(R) Pro", "150 (Step 1/2)"},
        {"Klamath", {"GenuineIntel", 6, 3, 3, 0, 0, 0x42}, "Intel(R)", "Pentium(R) II", " 256KB L2 Cache"},
        {"Celeron D5", {"GenuineIntel", 6, 5, 0, 0, 0, 0x40}, "Intel(R)", "Celeron(R)", " No L2 Cache"},
        {"Xeon D5", {"GenuineIntel", 6, 5, 0, 0, 0, 0x45}, "Intel(R)", "Pentium(R) II Xeon(TM)", " 2MB L2 Cache"},
        {"D5 other", {"GenuineIntel", 6, 6, 0, 0, 0, 0x0C}, "Intel(R)", "Pentium(R) II Based CPU", ""},
        {"Katmai D7", {"GenuineIntel", 6, 7, 3, 0, 0, 0x43}, "Intel(R)", "Pentium(R) III or Pentium(R) III Xeon(TM)", " 512KB L2 Cache"},
        {"D7 other", {"GenuineIntel", 6, 7, 3, 0, 0, 0x82}, "Intel(R)", "Pentium(R) III or Pentium(R) III Based CPU", " 256KB L2 Cache"},
        {"Coppermine brand 2", {"GenuineIntel", 6, 8, 3, 0, 2, 0x82}, "Intel(R)", "Pentium(R) III", " 256KB L2 Cache"},
        {"D8 0x81", {"GenuineIntel", 6, 8, 3, 0, 1, 0x81}, "Intel(R)", "Celeron(R)", " 128KB L2 Cache"},
        {"D8 other, brand 0", {"GenuineIntel", 6, 8, 3, 0, 0, 0x0C}, "Intel(R)", "Celeron(R), Pentium(R) III or Pentium(R) III Xeon(TM)", ""},
        {"Banias", {"GenuineIntel", 6, 9, 5, 0, 22}, "Intel(R)", "Pentium(R) M", ""},
        {"model 10", {"GenuineIntel", 6, 10, 0, 0, 3}, "Intel(R)", "Pentium(R) III Xeon(TM)", ""},
        {"model 14 brand 0", {"GenuineIntel", 6, 14, 0}, "Intel(R)", "Pentium(R) III or Pentium(R) III Based CPU", ""},
    };
    Check(rows, std::size(rows));
}

TEST(CpuNameTest, IntelBrandIndex)
{
    // Only the vendor and the brand text of this processor count below. Each row replaces the
    // packed fields with a full signature, so family, model and stepping here are never what the
    // resolver sees.
    Cpu p4 = {"GenuineIntel", 15, 1, 2};
    const struct {
        unsigned index;
        // The whole of leaf 1 EAX, because the meaning of an index can turn on a single stepping.
        // Index 3 is a Celeron at 0x6B1 and a Xeon at 0x6B2, and index 14 changes both maker and
        // name between 0xF12 and 0xF13.
        uint32_t signature;
        const char* maker;
        const char* name;
    } rows[] = {
        {1, 0xF12, "Intel(R)", "Celeron(R)"},
        {3, 0x6B1, "Intel(R)", "Celeron(R)"},
        {3, 0x6B2, "Intel(R)", "Pentium(R) III Xeon(TM)"},
        {6, 0xF12, "Mobile Intel(R)", "Pentium(R) III -M"},
        {8, 0xF12, "Intel(R)", "Pentium(R) 4"},
        {8, 0xF13, "Intel(R)", "Intel Brand 8"},      // generic from 0xF13 on: the brand string
        {11, 0xF12, "Intel(R)", "Xeon(TM) Processor MP"},
        {11, 0xF13, "Intel(R)", "Xeon(TM)"},
        {14, 0xF12, "Intel(R)", "Xeon(TM)"},
        {14, 0xF13, "Mobile Intel(R)", "Pentium(R) 4 -M"},
        {17, 0xF12, "Mobile Genuine Intel(R)", "Intel Brand 17"},
        {18, 0xF12, "Intel(R)", "Celeron(R) M"},
        {23, 0xF12, "Mobile Intel(R)", "Celeron(R)"},
        {13, 0xF12, "Intel(R)", "Intel Brand 13"},    // a gap in the table
        {40, 0xF12, "Intel(R)", "Intel Brand 40"},
    };
    for (const auto& row : rows) {
        p4.brandIndex = row.index;
        p4.signature = row.signature;
        // The text carries the index, so the result tells where the name came from: "Intel Brand
        // 13" can only be the brand string, anything else comes from the index table. Index 17
        // uses both sources, the maker from the table and the name from the string.
        const std::string brand = "Intel Brand " + std::to_string(row.index);
        // The Cpu borrows this pointer. It is good until the end of the loop body, and the next
        // round sets a new one before Name reads it.
        p4.brand = brand.c_str();
        const CpuDisplayName d = Name(p4);
        EXPECT_EQ(d.maker, row.maker) << row.index;
        // The signature is printed in hex because rows with the same index differ in nothing else.
        EXPECT_EQ(d.name, row.name) << row.index << " " << std::hex << row.signature;
    }
}

TEST(CpuNameTest, BrandStringTrimmingAndTheMakerAtItsFront)
{
    // With brand index 0 the name comes from the brand string. The outer blanks go first, then the
    // leading "Intel(R)" with the blank after it, since the maker is returned separately and would
    // otherwise be shown twice.
    Cpu cpu = {"GenuineIntel", 15, 2, 9, 0, 0, 0, "  Intel(R) Pentium(R) 4 CPU 2.40GHz  "};
    EXPECT_EQ(Name(cpu).name, "Pentium(R) 4 CPU 2.40GHz");
    // The maker stays; an occurrence further in is left alone.
    cpu.brandIndex = 17;
    // Index 17 makes the maker "Mobile Genuine Intel(R)", which the string doesn't start with. So
    // nothing is cut and "Intel(R)" stays in the name, while the outer blanks still go.
    cpu.brand = "  Intel(R) Core(TM) Duo  ";
    EXPECT_EQ(Name(cpu).name, "Intel(R) Core(TM) Duo");
    EXPECT_EQ(Name(cpu).maker, "Mobile Genuine Intel(R)");
    // No extended leaves: the model table's name stays.
    Cpu plain = {"GenuineIntel", 6, 8, 1, 0, 0, 0x0C};
    // Family 6 model 8 with index 0 and descriptor 0x0C can't be narrowed down, and there is no
    // brand string to replace the collective name.
    EXPECT_EQ(Name(plain).name, "Celeron(R), Pentium(R) III or Pentium(R) III Xeon(TM)");
    // A brand string of blanks leaves the name it had.
    cpu.brandIndex = 0;
    cpu.brand = "    ";
    // Trimming leaves an empty string, which must not overwrite the name. Family 15 with index 0
    // has already been given "Pentium(R) 4" by then.
    EXPECT_EQ(Name(cpu).name, "Pentium(R) 4");
}

TEST(CpuNameTest, OtherVendors)
{
    // Outside Intel the brand string is taken as read: the EPYC row keeps its two trailing blanks.
    // K6 model 13 is split by stepping, with 2 giving III+, 5 giving 2+ and 9 a name that covers
    // both. The maker can depend on the model too, as Cyrix family 5 model 5 is reported under
    // VIA. A vendor nobody knows becomes the maker itself with a generic name, and a family field
    // of 0 is shown as family 3 in the same way.
    const Row rows[] = {
        {"K5", {"AuthenticAMD", 5, 1}, "Advanced Micro Devices", "AMD-K5(TM)", "(Model 1)"},
        {"K6-2", {"AuthenticAMD", 5, 8}, "Advanced Micro Devices", "AMD-K6(TM)-2", "(Model8)"},
        {"K6-III+", {"AuthenticAMD", 5, 13, 2}, "Advanced Micro Devices", "AMD-K6(TM)-III+", ""},
        {"K6-2+", {"AuthenticAMD", 5, 13, 5}, "Advanced Micro Devices", "AMD-K6(TM)-2+", ""},
        {"K6 13/9", {"AuthenticAMD", 5, 13, 9}, "Advanced Micro Devices", "AMD-K6(TM)-2+/AMD-K6(TM)-III+", ""},
        {"Athlon", {"AuthenticAMD", 6, 2}, "Advanced Micro Devices", "AMD Athlon(TM)", ""},
        {"Duron", {"AuthenticAMD", 6, 3}, "Advanced Micro Devices", "AMD Duron(TM)", ""},
        {"Am486DX2 WB", {"AuthenticAMD", 4, 7}, "Advanced Micro Devices", "Am486(R)DX2", "Write back"},
        {"Am5x86", {"AuthenticAMD", 4, 15}, "Advanced Micro Devices", "Am5x86(R)", "Write back"},
        {"AMD brand", {"AuthenticAMD", 15, 1, 1, 0, 0, 0, "AMD EPYC 7763 64-Core Processor  "}, "Advanced Micro Devices", "AMD EPYC 7763 64-Core Processor  ", ""},
        {"MediaGX", {"CyrixInstead", 4, 4}, "Cyrix", "MediaGX", ""},
        {"6x86", {"CyrixInstead", 5, 2}, "Cyrix", "6x86", ""},
        {"Cyrix III", {"CyrixInstead", 5, 5}, "VIA", "Cyrix III", ""},
        {"6x86MX", {"CyrixInstead", 6, 0}, "Cyrix", "6x86MX/MII", ""},
        {"NexGen", {"NexGenDriven", 5, 0}, "NextGen", "Nx586", ""},
        {"UMC", {"UMC UMC UMC ", 4, 1}, "UMC", "U486/U5", ""},
        {"WinChip C6", {"CentaurHauls", 5, 4}, "IDT", "WinChip C6", ""},
        {"WinChip 2", {"CentaurHauls", 5, 8}, "IDT", "WinChip 2", ""},
        {"Centaur brand", {"CentaurHauls", 6, 9, 0, 0, 0, 0, "VIA Nehemiah"}, "IDT", "VIA Nehemiah", ""},
        {"Rise mP6", {"RiseRiseRise", 5, 2}, "Rise(TM)", "mP6(TM)", ""},
        {"Rise other", {"RiseRiseRise", 5, 8}, "Rise(TM)", "RiseRiseRise Family 5 Model 8 Step 0", ""},
        {"Crusoe", {"GenuineTMx86", 5, 4, 3, 0, 0, 0, "Transmeta(tm) Crusoe(tm)"}, "Transmeta", "Transmeta(tm) Crusoe(tm)", ""},
        {"unknown", {"SomeVendorXY", 5, 1, 2}, "SomeVendorXY", "SomeVendorXY Family 5 Model 1 Step 2", ""},
        {"family 3", {"GenuineIntel", 0, 1, 2}, "GenuineIntel", "GenuineIntel Family 3 Model 1 Step 2", ""},
    };
    Check(rows, std::size(rows));

    // An unknown vendor whose extended-leaf text says TransmetaCPU.
    CpuidSnapshot s = Snap({"OtherVendorX", 5, 4, 0, 0, 0, 0, "Crusoe TM5800"});
    // This replaces all four registers Snap had set, so 0x80000004 has to be given again or the
    // brand string would no longer be announced. Here the text reads straight through EBX, ECX,
    // EDX, unlike the vendor of leaf 0, whose order is EBX, EDX, ECX.
    s.extended0 = {0x80000004, Word("Tran"), Word("smet"), Word("aCPU")};
    const CpuDisplayName d = ResolveCpuDisplayName(s, FakeRegistry());
    EXPECT_EQ(d.maker, "Transmeta");
    EXPECT_EQ(d.name, "Crusoe TM5800");
}

TEST(CpuNameTest, RegistryFallbackAndOverrides)
{
    FakeRegistry registry;
    // An empty vendor leaves the maker to ProcessorNameString.
    CpuidSnapshot blank = Snap({"GenuineIntel", 6, 8});
    // Twelve zero bytes decode to an empty vendor, while family and model stay valid. The maker
    // then has no vendor text to come from, so the registry is asked, and "Unknown" is what
    // remains if it has no answer.
    blank.leaf0.ebx = blank.leaf0.ecx = blank.leaf0.edx = 0;
    EXPECT_EQ(ResolveCpuDisplayName(blank, registry).maker, "Unknown");
    registry.processorName = "Some CPU from the registry";
    EXPECT_EQ(ResolveCpuDisplayName(blank, registry).maker, "Some CPU from the registry");

    // The numbers all differ, so the value names below show which of them are used: family 15 as
    // F, model 2 and descriptor 0x0C as C, in hex without leading zeros. Stepping 7 and brand
    // index 9 appear in none of the names.
    const Cpu p4 = {"GenuineIntel", 15, 2, 7, 0, 9, 0x0C};
    // The assignment replaces the whole map. The bare vendor is the value for the maker, a
    // trailing N marks the name and a trailing A the qualifier.
    registry.values = {{"GenuineIntel", "Maker from KBDATA"},
                       {"GenuineIntel F 2 C N", "name, four fields"},
                       {"GenuineIntel F 2 C A", "qualifier, four fields"}};
    CpuDisplayName d = Name(p4, registry);
    EXPECT_EQ(d.maker, "Maker from KBDATA");
    EXPECT_EQ(d.name, "name, four fields");
    EXPECT_EQ(d.qualifier, "qualifier, four fields");
    // The values with four fields stay in place, so the checks below settle the precedence: the
    // shorter key without the descriptor wins when both exist.
    registry.values["GenuineIntel F 2 N"] = "name, three fields";
    registry.values["GenuineIntel F 2 A"] = "qualifier, three fields";
    d = Name(p4, registry);
    EXPECT_EQ(d.name, "name, three fields");
    EXPECT_EQ(d.qualifier, "qualifier, three fields");
}

TEST(CpuNameTest, SnapshotTextForm)
{
    const CpuidSnapshot s = Snap({"AuthenticAMD", 15, 1, 1, 0, 0, 0, "AMD EPYC"});
    CpuidSnapshot back;
    // ASSERT, because the next check would mean nothing on a snapshot that wasn't parsed. The
    // comparison goes through the text form, so it covers what the formatter writes. A register
    // that is neither written nor read back would go unnoticed here.
    ASSERT_TRUE(ParseCpuidSnapshot(FormatCpuidSnapshot(s), back));
    EXPECT_EQ(FormatCpuidSnapshot(back), FormatCpuidSnapshot(s));
    // Without CPUID the text form has the flags alone, and reads back.
    CpuidSnapshot i386;
    i386.alignmentCheckToggles = i386.idToggles = false;
    // The target still holds the AMD processor from the first round trip. The flags line expected
    // below shows that parsing has overwritten both flags and not merely added to the old
    // contents.
    ASSERT_TRUE(ParseCpuidSnapshot(FormatCpuidSnapshot(i386), back));
    EXPECT_EQ(FormatCpuidSnapshot(back), "flags ac=0 id=0\n");
    // Several blanks, a tab between the fields and a CRLF line end are all accepted. This matters
    // for dumps that went through an editor or a mail program.
    ASSERT_TRUE(ParseCpuidSnapshot("flags  ac=1\tid=0\r\n", back));
    EXPECT_FALSE(back.idToggles);
    EXPECT_FALSE(ParseCpuidSnapshot("flags  ac=1\tid=0\r\nleaf 1 FfFf 0 0 0\r\n", back));  // no CPUID, yet a leaf
    // Leaf numbers and registers are hex in either case, with or without leading zeros, so "leaf 1
    // FfFf" sets leaf 1 EAX to 0xFFFF.
    ASSERT_TRUE(ParseCpuidSnapshot("flags  ac=1\tid=1\r\nleaf 0 1 0 0 0\r\nleaf 1 FfFf 0 0 0\r\n", back));
    EXPECT_EQ(back.leaf1.eax, 0xFFFFu);
    // The cache text starts with a blank, so it can be appended to a step text as it is. A
    // descriptor without a text yields an empty string, not a null or a placeholder, and 0x46
    // shows that having a text for 0x45 says nothing about its neighbor.
    EXPECT_EQ(L2CacheText(0x85), std::string(" 2MB L2 Cache"));
    EXPECT_EQ(L2CacheText(0x46), std::string(""));
    EXPECT_EQ(L2CacheText(0x7F), std::string(""));
}

// Texts that are snapshots and texts that are not, each refusal naming its
// line (and the line it contradicts).
TEST(CpuNameTest, SnapshotTextsGoodAndBad)
{
    const std::string amd = "flags ac=1 id=1\nleaf 00000000 00000001 68747541 444d4163 69746e65\n"
                            "leaf 00000001 00000580 0 0 008001bf\n";
    // The length is given explicitly because the constructor from a plain pointer would stop at
    // the first zero byte and leave just "f".
    const std::string wide("f\0l\0a\0g\0s\0", 10);
    using F = SnapshotFault;
    const struct {
        const char* what;
        std::string text;
        F fault;
        int line, firstLine;
        // Filled for a repeated leaf and for a leaf without CPUID, 0 otherwise. In the row with
        // two leaves and no CPUID it is the earlier one that gets reported.
        uint32_t leaf;
    } rows[] = {
        {"a recorded processor", amd, F::kNone, 0, 0, 0},
        {"comments and blank lines", "# dump\n\n" + amd + "\n# end\n", F::kNone, 0, 0, 0},
        {"an 80386: flags alone", "flags ac=0 id=0\r\n", F::kNone, 0, 0, 0},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + amd, F::kNone, 0, 0, 0},
        {"lone CR line ends (an old Mac editor)", "flags ac=1 id=1\rleaf 0 1 0 0 0\r\rleaf 1 0 0 0 0\r", F::kNone, 0, 0, 0},
        {"blank lines of spaces and tabs, indented comments", " \t\r\n  # pasted\n" + amd + "\t\n", F::kNone, 0, 0, 0},
        {"a bad line counted across lone CR ends", "flags ac=1 id=1\r\rleaf nonsense\r", F::kBadLine, 3, 0, 0},
        {"prose", "leaf nonsense", F::kBadLine, 1, 0, 0},
        {"a register too many", "flags ac=1 id=1\nleaf 00000000 1 2 3 4 5\n", F::kBadLine, 2, 0, 0},
        {"more than 32 bits", "flags ac=1 id=1\nleaf 00000001 100000000 0 0 0\n", F::kBadLine, 2, 0, 0},
        {"a 0x prefix", "flags ac=1 id=1\nleaf 00000001 0x10 0 0 0\n", F::kBadLine, 2, 0, 0},
        {"a leaf not recorded", "flags ac=1 id=1\nleaf 00000007 0 0 0 0\n", F::kBadLine, 2, 0, 0},
        {"flags of 2", "flags ac=2 id=1\n", F::kBadLine, 1, 0, 0},
        {"a byte-order mark of UTF-8 as text", "\xC3\xAF\xC2\xBB\xC2\xBF" + amd, F::kBadLine, 1, 0, 0},
        {"UTF-16 without its byte-order mark", wide, F::kBadLine, 1, 0, 0},
        {"a second flags line (an 80386 appended)", amd + "flags ac=0 id=0\n", F::kRepeatedFlags, 4, 1, 0},
        {"the same flags twice", "flags ac=1 id=1\n" + amd, F::kRepeatedFlags, 2, 1, 0},
        {"leaf 1 again", amd + "\nleaf 00000001 00000633 0 0 0\n", F::kRepeatedLeaf, 5, 3, 1},
        {"a brand leaf again", amd + "leaf 80000002 0 0 0 0\nleaf 80000002 0 0 0 0\n", F::kRepeatedLeaf, 5, 4, 0x80000002},
        {"no flags", "# comment\n\nleaf 00000000 1 2 3 4\n", F::kNoFlags, 0, 0, 0},
        {"nothing", "", F::kNoFlags, 0, 0, 0},
        {"flags alone, with CPUID", "flags ac=1 id=1\n", F::kNoLeaf0, 0, 0, 0},
        {"leaves without leaf 0", "flags ac=1 id=1\nleaf 00000001 00000633 0 0 0\n", F::kNoLeaf0, 0, 0, 0},
        {"leaves, yet no CPUID", "leaf 00000001 0 0 0 0\nflags ac=1 id=0\nleaf 00000000 0 0 0 0\n", F::kLeafWithoutCpuid, 1, 2, 1},
        {"UTF-16 cut inside a character", std::string("\xFF\xFE" "f\0l", 5), F::kCutUtf16, 0, 0, 0},
    };
    for (const auto& row : rows) {
        CpuidSnapshot snapshot;
        SnapshotError error;
        // A value the parser never reports. Rows that succeed expect 0, so this fails if the
        // parser leaves the error untouched on success or keeps remains of an earlier use.
        error.line = -1;
        EXPECT_EQ(ParseCpuidSnapshot(row.text, snapshot, &error), row.fault == F::kNone) << row.what;
        // The casts make a mismatch print as two numbers.
        EXPECT_EQ(int(error.fault), int(row.fault)) << row.what;
        EXPECT_EQ(error.line, row.line) << row.what;
        EXPECT_EQ(error.firstLine, row.firstLine) << row.what;
        EXPECT_EQ(error.leaf, row.leaf) << row.what;
        // The description is empty exactly when there is no fault, so a fault added to the parser
        // without a message of its own shows up here once it has a row.
        EXPECT_EQ(DescribeSnapshotError(error).empty(), row.fault == F::kNone) << row.what;
    }

    // Notepad's Unicode (UTF-16 LE) and Unicode big endian, accents in a comment.
    const std::string text = "# caf\xC3\xA9\r\n" + amd;
    // The byte-order mark U+FEFF in both byte orders. It goes in front by hand, as the loop below
    // appends nothing but the text itself.
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    const std::wstring units = [&] {
        // The first call has no buffer and returns the number of UTF-16 units needed, the second
        // fills the string. As the length is passed explicitly, no terminator is counted or
        // written. The two UTF-8 bytes of the accented letter become the single unit 0x00E9.
        std::wstring w(MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &w[0], int(w.size()));
        return w;
    }();
    // Splits each 16-bit unit into its bytes, so the f of "flags", 0x0066, becomes 66 00 in one
    // text and 00 66 in the other. The masks and shifts make this independent of the byte order in
    // memory.
    for (wchar_t unit : units) {
        little += std::string{char(unit & 0xFF), char(unit >> 8)};
        big += std::string{char(unit >> 8), char(unit & 0xFF)};
    }
    CpuidSnapshot expected, fromLittle, fromBig;
    ASSERT_TRUE(ParseCpuidSnapshot(amd, expected));
    ASSERT_TRUE(ParseCpuidSnapshot(little, fromLittle));
    ASSERT_TRUE(ParseCpuidSnapshot(big, fromBig));
    // The comment with the accent is no part of a snapshot, so all three texts must format alike.
    EXPECT_EQ(FormatCpuidSnapshot(fromLittle), FormatCpuidSnapshot(expected));
    EXPECT_EQ(FormatCpuidSnapshot(fromBig), FormatCpuidSnapshot(expected));
    // An absolute value beside the comparisons: 0x68747541 is "Auth" with the first character in
    // the lowest byte. It would catch registers that were misread in the same way in all three
    // encodings.
    EXPECT_EQ(fromLittle.leaf0.ebx, 0x68747541u);
    // A UTF-16 line with a character outside ASCII is no item.
    CpuidSnapshot snapshot;
    SnapshotError error;
    // The literal is split because f is a hex digit, and "\xFFf" would otherwise be read as one
    // oversized escape. The 8 bytes are the mark and three units, so the text isn't cut short. It
    // is refused for what the line says, not for its encoding.
    EXPECT_FALSE(ParseCpuidSnapshot(std::string("\xFF\xFE" "f\0l\0\xE9\0", 8), snapshot, &error));
    EXPECT_EQ(int(error.fault), int(F::kBadLine));
}

// CPUID recorded on real processors (tests/fixtures/cpuid), read at run time.
CpuidSnapshot Recorded(const std::string& file)
{
    CpuidSnapshot snapshot;
    // BuildDir has to end with a separator, since the path is joined without one.
    const std::string text = test::ReadFileBytes(test::BuildDir() + "tests\\fixtures\\cpuid\\" + file + ".txt");
    // ASSERT can't be used here, because it returns without a value and this function returns a
    // snapshot. After a failure the caller goes on with whatever was parsed, so further mismatches
    // for the same file are likely to follow from this one.
    EXPECT_TRUE(ParseCpuidSnapshot(text, snapshot)) << file;
    return snapshot;
}

// Every recorded file, its fields as the raw registers hold them: vendor
// from leaf 0 (EBX, EDX, ECX), type, family, model and stepping from leaf 1
// EAX, features from leaf 1 EDX, and the brand text where leaf 0x80000000
// reaches 0x80000004. For each maker and family recorded, display names
// worked out by hand from the naming rules (no maker: not worked out).
const struct RecordedProcessor {
    // The file name without its ".txt". The directory scan below looks rows up by it, so it must
    // match exactly.
    const char* file;
    const char* vendor;
    // The base fields of leaf 1 EAX, each model and stepping between 0 and 15. The extended model
    // bits of newer processors are not added in, which is why the Atom 230 and the Celeron J3455
    // both stand here with model 12.
    unsigned type, family, model, stepping;
    DWORD features;
    // As the registers hold it, with leading, trailing and inner blanks, and empty where the
    // processor has no brand leaves. Names are compared separately, after any trimming.
    const char* brand;
    // Null skips the naming check for the row. A row that gives a maker must give the name and the
    // qualifier as well, with "" for an empty one, because all three are then compared as text.
    const char* maker = nullptr;
    const char* name = nullptr;
    const char* qualifier = nullptr;
} kRecordedProcessors[] = {
    {"amd-k5--amd-k5-pr100", "AuthenticAMD", 0, 5, 0, 1, 0x000003BF, ""},
    {"amd-k5--amd-k5-pr133", "AuthenticAMD", 0, 5, 1, 1, 0x000021BF, "AMD-K5(tm) Processor",
     "Advanced Micro Devices", "AMD-K5(TM)", "(Model 1)"},
    {"amd-k5--amd-k5-pr166", "AuthenticAMD", 0, 5, 2, 4, 0x000021BF, "AMD-K5(tm) Processor",
     "Advanced Micro Devices", "AMD-K5(TM)", "(Model 2)"},
    {"amd-k5--amd-k5-pr200", "AuthenticAMD", 0, 5, 3, 4, 0x000021BF, "AMD-K5(tm) Processor",
     "Advanced Micro Devices", "AMD-K5(TM)", "(Model 3)"},
    {"amd-k5--amd-k5-pr75", "AuthenticAMD", 0, 5, 0, 0, 0x000003BF, "",
     "Advanced Micro Devices", "AMD-K5(TM)", "(Model 0)"},
    {"amd-k6--amd-k6-2-chomper-extended", "AuthenticAMD", 0, 5, 8, 12, 0x008021BF, "AMD-K6(tm) 3D processor",
     "Advanced Micro Devices", "AMD-K6(TM)-2", "(Model8)"},
    // model 13, stepping 0-3
    {"amd-k6--amd-k6-iii+", "AuthenticAMD", 0, 5, 13, 0, 0x008021BF, "AMD-K6(tm)-III Processor",
     "Advanced Micro Devices", "AMD-K6(TM)-III+", ""},
    {"amd-k6--amd-k6-iii-sharptooth", "AuthenticAMD", 0, 5, 9, 1, 0x008021BF, "AMD-K6(tm) 3D+ Processor",
     "Advanced Micro Devices", "AMD-K6(TM)-III", "(Model9)"},
    {"amd-k6--amd-k6-little-foot", "AuthenticAMD", 0, 5, 7, 0, 0x008001BF, "AMD-K6tm w/ multimedia extensions",
     "Advanced Micro Devices", "AMD-K6(TM)", "(Model7)"},
    {"amd-k6--amd-k6", "AuthenticAMD", 0, 5, 6, 2, 0x008001BF, "AMD-K6tm w/ multimedia extensions",
     "Advanced Micro Devices", "AMD-K6(TM)", "(Model6)"},
    // family 6 model 2 by its row
    {"amd-k7--amd-athlon-processor", "AuthenticAMD", 0, 6, 2, 2, 0x0183F9FF, "AMD Athlon(tm) Processor",
     "Advanced Micro Devices", "AMD Athlon(TM)", ""},
    // other models: the brand string as read
    {"amd-k7--amd-athlon-xp-2200+", "AuthenticAMD", 0, 6, 8, 0, 0x0383FBFF, "AMD Athlon(tm) XP 2200+",
     "Advanced Micro Devices", "AMD Athlon(tm) XP 2200+", ""},
    {"amd-k7--amd-athlon-xp-3200+", "AuthenticAMD", 0, 6, 10, 0, 0x0383FBFF, "AMD Athlon(tm) XP 3200+"},
    {"amd-k7--amd-athlon-xp-palomino", "AuthenticAMD", 0, 6, 6, 2, 0x0383F9FF, "Athlon XP (Palomin\x7f?00+",
     "Advanced Micro Devices", "Athlon XP (Palomin\x7f?00+", ""},
    // family 15: no row, the brand string
    {"amd-k8--amd-athlon-64-processor-2800+", "AuthenticAMD", 0, 15, 4, 10, 0x078BFBFF, "AMD Athlon(tm) 64 Processor 2800+",
     "Advanced Micro Devices", "AMD Athlon(tm) 64 Processor 2800+", ""},
    {"amd-k8--amd-athlon-64-processor-3200+", "AuthenticAMD", 0, 15, 15, 0, 0x078BFBFF, "AMD Athlon(tm) 64 Processor 3200+"},
    {"amd-k8--amd-athlon-64-x2-dual-core-processor-3800+", "AuthenticAMD", 0, 15, 11, 1, 0x178BFBFF, "AMD Athlon(tm) 64 X2 Dual Core Processor 3800+"},
    {"amd-k8--amd-athlon-64-x2-dual-core-processor-4000+", "AuthenticAMD", 0, 15, 11, 1, 0x178BFBFF, "AMD Athlon(tm) 64 X2 Dual Core Processor 4000+"},
    {"amd-k8--amd-athlon-64-x2-dual-core-processor-6400+", "AuthenticAMD", 0, 15, 3, 3, 0x178BFBFF, "AMD Athlon(tm) 64 X2 Dual Core Processor 6400+"},
    {"amd-k8--amd-opteron-processor-240-he-dual", "AuthenticAMD", 0, 15, 5, 1, 0x078BFBFF, "AMD Opteron(tm) Processor 240 HE",
     "Advanced Micro Devices", "AMD Opteron(tm) Processor 240 HE", ""},
    {"amd-k8--amd-opteron-processor-248", "AuthenticAMD", 0, 15, 5, 10, 0x078BFBFF, "AMD Opteron(tm) Processor 248"},
    {"amd-k8--amd-sempron-processor-2600+", "AuthenticAMD", 0, 15, 12, 2, 0x078BFBFF, "AMD Sempron(tm) Processor 2600+"},
    {"amd-k8--dual-core-amd-opteron-processor-2210-he-quad", "AuthenticAMD", 0, 15, 1, 2, 0x178BFBFF, "Dual-Core AMD Opteron(tm) Processor 2210 HE",
     "Advanced Micro Devices", "Dual-Core AMD Opteron(tm) Processor 2210 HE", ""},
    {"amd-k8--dual-core-amd-opteron-processor-8220-se-octo", "AuthenticAMD", 0, 15, 1, 2, 0x178BFBFF, "Dual-Core AMD Opteron(tm) Processor 8220 SE"},
    // the maker further in stays
    {"intel-atom--genuine-intel-cpu-4000", "GenuineIntel", 0, 6, 10, 0, 0xBFEBFBFF, "         Genuine Intel(R) CPU   4000  @ 1.00GHz",
     "Intel(R)", "Genuine Intel(R) CPU   4000  @ 1.00GHz", ""},
    {"intel-atom--intel-atom-cpu-230", "GenuineIntel", 0, 6, 12, 2, 0xBFE9FBFF, "         Intel(R) Atom(TM) CPU  230   @ 1.60GHz",
     "Intel(R)", "Atom(TM) CPU  230   @ 1.60GHz", ""},
    {"intel-atom--intel-atom-cpu-c2750", "GenuineIntel", 0, 6, 13, 8, 0xBFEBFBFF, "        Intel(R) Atom(TM) CPU  C2750  @ 2.40GHz",
     "Intel(R)", "Atom(TM) CPU  C2750  @ 2.40GHz", ""},
    {"intel-atom--intel-atom-cpu-c2758", "GenuineIntel", 0, 6, 13, 8, 0xBFEBFBFF, "        Intel(R) Atom(TM) CPU  C2758  @ 2.40GHz"},
    {"intel-atom--intel-atom-cpu-c3958", "GenuineIntel", 0, 6, 15, 1, 0xBFEBFBFF, "Intel(R) Atom(TM) CPU C3958 @ 2.00GHz",
     "Intel(R)", "Atom(TM) CPU C3958 @ 2.00GHz", ""},
    {"intel-atom--intel-atom-cpu-d2500", "GenuineIntel", 0, 6, 6, 1, 0xBFEBFBFF, "        Intel(R) Atom(TM) CPU D2500   @ 1.86GHz",
     "Intel(R)", "Atom(TM) CPU D2500   @ 1.86GHz", ""},
    {"intel-atom--intel-atom-cpu-e3827", "GenuineIntel", 0, 6, 7, 9, 0xBFEBFBFF, "        Intel(R) Atom(TM) CPU  E3827  @ 1.74GHz",
     "Intel(R)", "Atom(TM) CPU  E3827  @ 1.74GHz", ""},
    {"intel-atom--intel-atom-cpu-e680", "GenuineIntel", 0, 6, 6, 1, 0xBFE9FBFF, "         Intel(R) Atom(TM) CPU E680   @ 1.60GHz"},
    {"intel-atom--intel-atom-cpu-z2460", "GenuineIntel", 0, 6, 7, 2, 0xBFE9FBFF, "         Intel(R) Atom(TM) CPU Z2460  @ 1.60GHz"},
    {"intel-atom--intel-atom-cpu-z3740", "GenuineIntel", 0, 6, 7, 3, 0xBFEBFBFF, "        Intel(R) Atom(TM) CPU  Z3740  @ 1.33GHz"},
    {"intel-atom--intel-atom-cpu-z3745", "GenuineIntel", 0, 6, 7, 8, 0xBFEBFBFF, "        Intel(R) Atom(TM) CPU  Z3745  @ 1.33GHz"},
    {"intel-atom--intel-atom-cpu-z670", "GenuineIntel", 0, 6, 6, 1, 0xBFE9FBFF, "         Intel(R) Atom(TM) CPU Z670   @ 1.50GHz"},
    {"intel-atom--intel-atom-processor-e3930", "GenuineIntel", 0, 6, 12, 10, 0xBFEBFBFF, "Intel(R) Atom(TM) Processor E3930 @ 1.30GHz"},
    {"intel-atom--intel-atom-x7-z8700-cpu", "GenuineIntel", 0, 6, 12, 3, 0xBFEBFBFF, "      Intel(R) Atom(TM) x7-Z8700  CPU @ 1.60GHz"},
    {"intel-atom--intel-celeron-cpu-j1900", "GenuineIntel", 0, 6, 7, 3, 0xBFEBFBFF, "      Intel(R) Celeron(R) CPU  J1900  @ 1.99GHz"},
    {"intel-atom--intel-celeron-cpu-j3455", "GenuineIntel", 0, 6, 12, 9, 0xBFEBFBFF, "Intel(R) Celeron(R) CPU J3455 @ 1.50GHz"},
    {"intel-atom--intel-celeron-cpu-n2820", "GenuineIntel", 0, 6, 7, 3, 0xBFEBFBFF, "      Intel(R) Celeron(R) CPU  N2820  @ 2.13GHz"},
    {"intel-atom--intel-celeron-cpu-n3050", "GenuineIntel", 0, 6, 12, 3, 0xBFEBFBFF, "      Intel(R) Celeron(R) CPU  N3050  @ 1.60GHz"},
    {"intel-atom--intel-celeron-cpu-n3150", "GenuineIntel", 0, 6, 12, 3, 0xBFEBFBFF, "      Intel(R) Celeron(R) CPU  N3150  @ 1.60GHz"},
    {"intel-atom--intel-celeron-cpu-n3450", "GenuineIntel", 0, 6, 12, 9, 0xBFEBFBFF, "Intel(R) Celeron(R) CPU N3450 @ 1.10GHz"},
    {"intel-atom--intel-celeron-j4105-cpu", "GenuineIntel", 0, 6, 10, 1, 0xBFEBFBFF, "Intel(R) Celeron(R) J4105 CPU @ 1.50GHz",
     "Intel(R)", "Celeron(R) J4105 CPU @ 1.50GHz", ""},
    {"intel-atom--intel-celeron-j6412", "GenuineIntel", 0, 6, 6, 1, 0xBFEBFBFF, "Intel(R) Celeron(R) J6412 @ 2.00GHz"},
    {"intel-atom--intel-celeron-n4505", "GenuineIntel", 0, 6, 12, 0, 0xBFEBFBFF, "Intel(R) Celeron(R) N4505 @ 2.00GHz"},
    {"intel-atom--intel-celeron-n5095a", "GenuineIntel", 0, 6, 12, 0, 0xBFEBFBFF, "Intel(R) Celeron(R) N5095A @ 2.00GHz"},
    {"intel-atom--intel-celeron-n5100", "GenuineIntel", 0, 6, 12, 0, 0xBFEBFBFF, "Intel(R) Celeron(R) N5100 @ 1.10GHz"},
    {"intel-atom--intel-core-3-n355", "GenuineIntel", 0, 6, 14, 0, 0xBFEBFBFF, "Intel(R) Core(TM) 3 N355"},
    {"intel-atom--intel-core-i3-n305", "GenuineIntel", 0, 6, 14, 0, 0xBFEBFBFF, "Intel(R) Core(TM) i3-N305",
     "Intel(R)", "Core(TM) i3-N305", ""},
    {"intel-atom--intel-core-i5-l16g7-cpu", "GenuineIntel", 0, 6, 10, 1, 0xBFEBFBFF, "Intel(R) Core(TM) i5-L16G7 CPU @ 1.40GHz"},
    {"intel-atom--intel-n95", "GenuineIntel", 0, 6, 14, 0, 0xBFEBFBFF, "Intel(R) N95",
     "Intel(R)", "N95", ""},
    {"intel-atom--intel-pentium-cpu-n4200", "GenuineIntel", 0, 6, 12, 9, 0xBFEBFBFF, "Intel(R) Pentium(R) CPU N4200 @ 1.10GHz"},
    {"intel-atom--intel-pentium-silver-j5040-cpu", "GenuineIntel", 0, 6, 10, 8, 0xBFEBFBFF, "Intel(R) Pentium(R) Silver J5040 CPU @ 2.00GHz"},
    {"intel-atom--intel-pentium-silver-n5030-cpu", "GenuineIntel", 0, 6, 10, 8, 0xBFEBFBFF, "Intel(R) Pentium(R) Silver N5030 CPU @ 1.10GHz"},
    {"intel-atom--intel-pentium-silver-n6005", "GenuineIntel", 0, 6, 12, 0, 0xBFEBFBFF, "Intel(R) Pentium(R) Silver N6005 @ 2.00GHz",
     "Intel(R)", "Pentium(R) Silver N6005 @ 2.00GHz", ""},
    // model 5: D5, then the trimmed brand string
    {"intel-atom--spreadtrum-sc9853i-ia", "GenuineIntel", 0, 6, 5, 10, 0x1F8BFBFF, "        Spreadtrum SC9853I-IA   ",
     "Intel(R)", "Spreadtrum SC9853I-IA", ""},
    // family 15, index 10
    {"intel-ia32--intel-celeron-cpu-1.70ghz", "GenuineIntel", 0, 15, 1, 3, 0x3FEBFBFF, "                Intel(R) Celeron(R) CPU 1.70GHz",
     "Intel(R)", "Celeron(R)", ""},
    {"intel-ia32--intel-celeron-cpu-2.00ghz", "GenuineIntel", 0, 15, 2, 7, 0xBFEBFBFF, "                Intel(R) Celeron(R) CPU 2.00GHz",
     "Intel(R)", "Celeron(R)", ""},
    // model 14, index 0: the brand string, the maker off its front
    {"intel-ia32--intel-celeron-cpu-215", "GenuineIntel", 0, 6, 14, 8, 0xAFE9FBFF, "Intel(R) Celeron(R) CPU          215  @ 1.33GHz",
     "Intel(R)", "Celeron(R) CPU          215  @ 1.33GHz", ""},
    // model 9, index 18; 0x86 has no cache text
    {"intel-ia32--intel-celeron-m-processor-1300mhz", "GenuineIntel", 0, 6, 9, 5, 0xA7E9FBBF, "Intel(R) Celeron(R) M processor         1300MHz",
     "Intel(R)", "Celeron(R) M", ""},
    // family 15, index 9
    {"intel-ia32--intel-pentium-4-cpu-1.60ghz", "GenuineIntel", 0, 15, 2, 4, 0x3FEBFBFF, "              Intel(R) Pentium(R) 4 CPU 1.60GHz",
     "Intel(R)", "Pentium(R) 4", ""},
    // index 8 below signature 0xF13
    {"intel-ia32--intel-pentium-4-cpu-1700mhz", "GenuineIntel", 0, 15, 0, 10, 0x3FEBFBFF, "              Intel(R) Pentium(R) 4 CPU 1700MHz",
     "Intel(R)", "Pentium(R) 4", ""},
    {"intel-ia32--intel-pentium-4-cpu-2.40ghz", "GenuineIntel", 0, 15, 2, 7, 0xBFEBFBFF, "              Intel(R) Pentium(R) 4 CPU 2.40GHz"},
    {"intel-ia32--intel-pentium-4-cpu-2.80ghz", "GenuineIntel", 0, 15, 2, 9, 0xBFEBFBFF, "              Intel(R) Pentium(R) 4 CPU 2.80GHz",
     "Intel(R)", "Pentium(R) 4", ""},
    // model 11, index 4
    {"intel-ia32--intel-pentium-iii-cpu-family-1266mhz", "GenuineIntel", 0, 6, 11, 1, 0x0383FBFF, "Intel(R) Pentium(R) III CPU family      1266MHz",
     "Intel(R)", "Pentium(R) III", " 512KB L2 Cache"},
    // model 7, index 0, no extended leaves: D7 for 0x43
    {"intel-ia32--intel-pentium-iii-katmai-dual", "GenuineIntel", 0, 6, 7, 3, 0x0387FBFF, "",
     "Intel(R)", "Pentium(R) III or Pentium(R) III Xeon(TM)", " 512KB L2 Cache"},
    // model 13, index 22
    {"intel-ia32--intel-pentium-m-processor-1.60ghz", "GenuineIntel", 0, 6, 13, 8, 0xAFE9FBFF, "        Intel(R) Pentium(R) M processor 1.60GHz",
     "Intel(R)", "Pentium(R) M", ""},
    // blanks kept
    {"via-esther--via-c7-m-processor-1200mhz", "CentaurHauls", 0, 6, 13, 0, 0xA7C9BBFF, "                     VIA C7-M Processor 1200MHz",
     "IDT", "                     VIA C7-M Processor 1200MHz", ""},
    {"via-esther--via-esther-processor-1500mhz", "CentaurHauls", 0, 6, 10, 9, 0xA7C9BBFF, "                   VIA Esther processor 1500MHz"},
    {"via-ezra--via-ezra", "CentaurHauls", 0, 6, 7, 8, 0x00803135, "VIA Ezra"},
    {"via-isaiah--via-eden-x4-c4250", "CentaurHauls", 0, 6, 15, 14, 0xBFCBFBFF, "                      VIA Eden X4 C4250@1.2+GHz"},
    {"via-isaiah--via-nano-l3050", "CentaurHauls", 0, 6, 15, 8, 0xAFC9FBFF, "                         VIA Nano L3050@1800MHz",
     "IDT", "                         VIA Nano L3050@1800MHz", ""},
    {"via-isaiah--via-nano-processor-l2200", "CentaurHauls", 0, 6, 15, 2, 0xAFC9FBFF, "               VIA Nano processor L2200@1600MHz"},
    {"via-isaiah--via-nano-processor", "CentaurHauls", 0, 6, 15, 10, 0xAFC9FBFF, "               VIA Nano processor      @1800MHz"},
    {"via-isaiah--via-quadcore-l4700", "CentaurHauls", 0, 6, 15, 12, 0xBFC9FBFF, "                  VIA QuadCore L4700 @ 1.2+ GHz"},
    {"via-nehemiah--via-nehemiah", "CentaurHauls", 0, 6, 9, 3, 0x0380B13D, "VIA Nehemiah",
     "IDT", "VIA Nehemiah", ""},
    // Centaur: the IDT branch, the brand string as read
    {"via-samuel--via-samuel", "CentaurHauls", 0, 6, 6, 0, 0x008031B5, "VIA Samuel",
     "IDT", "VIA Samuel", ""},
    {"via-samuel2--via-samuel-2", "CentaurHauls", 0, 6, 7, 3, 0x00803135, "VIA Samuel 2"},
};

// First matches the directory against the table, then decodes each table row from its file. A
// recording added without a row fails, and so does a row whose file is gone, so neither side can
// drift away from the other.
TEST(RecordedProcessorsTest, EveryFileDecodedAndNamed)
{
    size_t files = 0;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((test::BuildDir() + "tests\\fixtures\\cpuid\\*.txt").c_str(), &found);
    // Stops here if the directory is missing or holds no match, because the loop would otherwise
    // start on an invalid handle and an unfilled result.
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // FindFirstFileA already delivers the first match, so the body runs before FindNextFileA is
    // asked for another. A while loop at the top would skip that file.
    do {
        ++files;
        // Drops the four characters of ".txt", turning "via-ezra--via-ezra.txt" into the name used
        // in the table.
        const std::string name(found.cFileName, std::strlen(found.cFileName) - 4);
        EXPECT_TRUE(std::any_of(std::begin(kRecordedProcessors), std::end(kRecordedProcessors),
                                [&](const RecordedProcessor& row) { return name == row.file; }))
            << name << " has no row";
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The loop proves that each file has a row. Equal counts add the other direction, that no row
    // is left over, as long as no file is listed twice.
    EXPECT_EQ(files, std::size(kRecordedProcessors));

    for (const RecordedProcessor& row : kRecordedProcessors) {
        const CpuidSnapshot snapshot = Recorded(row.file);
        const CpuSignature sig = DecodeCpuSignature(snapshot);
        EXPECT_TRUE(sig.hasCpuid) << row.file;
        EXPECT_STREQ(sig.vendor, row.vendor) << row.file;
        // The vendor takes 12 characters, and the five bytes after them must be zero: four written
        // in the literal and its own terminator. EXPECT_STREQ stops at the first zero and would
        // not notice leftovers behind it.
        EXPECT_EQ(std::memcmp(sig.vendor + 12, "\0\0\0\0", 5), 0) << row.file;
        EXPECT_EQ(sig.type, row.type) << row.file;
        EXPECT_EQ(sig.family, row.family) << row.file;
        EXPECT_EQ(sig.model, row.model) << row.file;
        EXPECT_EQ(sig.stepping, row.stepping) << row.file;
        EXPECT_EQ(sig.features, row.features) << row.file;
        // The brand leaves are read only if the processor announces them. Otherwise an empty
        // string stands in, which is what the rows without a brand expect, for instance the Katmai
        // recording.
        EXPECT_EQ(HasCpuBrandString(snapshot) ? CpuBrandString(snapshot) : std::string(), row.brand) << row.file;
        if (!row.maker) continue;
        // An empty registry keeps overrides on the test machine out of the result, so the expected
        // names follow from the recording alone.
        const CpuDisplayName d = ResolveCpuDisplayName(snapshot, FakeRegistry());
        EXPECT_EQ(d.maker, row.maker) << row.file;
        // Inner blanks survive in each case. "         Genuine Intel(R) CPU   4000  @ 1.00GHz"
        // loses its leading blanks but neither the "Genuine Intel(R)", which doesn't begin with
        // the maker, nor the gaps in the middle. For Centaur processors even the leading blanks
        // are expected.
        EXPECT_EQ(d.name, row.name) << row.file;
        EXPECT_EQ(d.qualifier, row.qualifier) << row.file;
    }
}

// sysinfo --cpuid FILE: the processor section of a recorded snapshot, as a
// customer's dump is checked.
TEST(RecordedProcessorsTest, SysinfoOfARecordedSnapshot)
{
    // From here on the real program is run as a separate process, so the option parsing, file
    // reading, exit codes and output streams are tested together with the naming.
    const std::string meridan = test::BinDir() + "MERIDAN.EXE";
    const std::string file = test::BuildDir() + "tests\\fixtures\\cpuid\\intel-ia32--intel-pentium-iii-katmai-dual.txt";
    const test::ProcessResult text = test::RunProcess(meridan, {"sysinfo", "--cpuid", file});
    EXPECT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_NE(text.out.find("family 6, model 7, stepping 3"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("GenuineIntel, features 0x0387FBFF"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Intel(R) | Pentium(R) III or Pentium(R) III Xeon(TM) | 512KB L2 Cache"), std::string::npos) << text.out;
    // Clock and disks belong to the machine the program runs on, not to the recording. Showing
    // them beside a foreign processor would mix two computers in one report.
    EXPECT_EQ(text.out.find("clock"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Disks"), std::string::npos) << text.out;

    const test::ProcessResult json = test::RunProcess(
        meridan, {"sysinfo", "--json", "--cpuid", test::BuildDir() + "tests\\fixtures\\cpuid\\amd-k6--amd-k6-iii+.txt"});
    EXPECT_EQ(json.exitCode, 0u) << json.err;
    // The JSON gives the features in decimal, and 8397247 is the 0x008021BF of the table.
    // brand_head is the first brand leaf alone, so the text breaks off after 16 characters, at
    // "AMD-K6(tm)-III P".
    EXPECT_NE(json.out.find("\"cpu\":{\"cpuid\":true,\"type\":0,\"family\":5,\"model\":13,\"stepping\":0,"
                            "\"vendor\":\"AuthenticAMD\",\"features\":8397247,\"brand_head\":\"AMD-K6(tm)-III P\","
                            "\"maker\":\"Advanced Micro Devices\",\"name\":\"AMD-K6(TM)-III+\",\"qualifier\":\"\"}"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.find("clock"), std::string::npos) << json.out;

    // A snapshot written on Windows (CRLF) of an 80386: no CPUID.
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("i386.txt"), "flags ac=0 id=0\r\n");
    const test::ProcessResult i386 = test::RunProcess(meridan, {"sysinfo", "--cpuid", dir.File("i386.txt")});
    EXPECT_EQ(i386.exitCode, 0u) << i386.err;
    // The separator before the qualifier is a blank and a bar with nothing after it. Cache texts
    // bring their own blank, which makes the Katmai output above look evenly spaced, while "(or
    // Compatible)" follows the bar directly.
    EXPECT_NE(i386.out.find("Intel(R) | i80386 |(or Compatible)"), std::string::npos) << i386.out;

    // Inputs the program has to refuse, each with its own reason. The oversized file consists of
    // '#' characters, which would pass as a comment, so it can only fail for its size. In
    // leaf_twice.txt the two values for leaf 1 differ, and the message must name both lines
    // instead of letting the later one win.
    const struct {
        const char* name;
        std::string bytes;  // missing.txt is not written
        // A fragment of the message expected on the error stream. The rest of the wording may
        // change without breaking the test.
        const char* reason;
    } bad[] = {
        {"missing.txt", "", "the file does not exist"},
        {"prose.txt", "flags ac=1 id=1\nleaf 00000000 0 0 0 0\nsome prose\n", "line 3 is neither"},
        {"leaf7.txt", "flags ac=1 id=1\nleaf 00000007 0 0 0 0\n", "line 2 is neither"},
        {"noflags.txt", "leaf 00000000 0 0 0 0\n", "no \"flags ac=N id=N\" line"},
        {"flags2.txt", "flags ac=2 id=1\n", "line 1 is neither"},
        {"huge.txt", std::string(70000, '#'), "too large"},
        // An AMD dump with an 80386's flags appended: once decoded as an 80386.
        {"amd_then_386.txt", test::ReadFileBytes(test::BuildDir() + "tests\\fixtures\\cpuid\\amd-k6--amd-k6-iii+.txt") + "flags ac=0 id=0\n",
         "is a second flags line (the first is line 1)"},
        {"flags_alone.txt", "flags ac=1 id=1\r\n", "no \"leaf 00000000\" line"},
        {"leaf_twice.txt", "flags ac=1 id=1\nleaf 0 1 0 0 0\nleaf 1 633 0 0 0\nleaf 1 f4a 0 0 0\n", "line 4 gives leaf 00000001 again (first given on line 3)"},
    };
    for (const auto& row : bad) {
        // Skipping the write is what makes missing.txt missing. All the other names are created,
        // even where their contents are nonsense.
        if (std::string(row.name) != "missing.txt") test::WriteFileBytes(dir.File(row.name), row.bytes);
        const test::ProcessResult run = test::RunProcess(meridan, {"sysinfo", "--cpuid", dir.File(row.name)});
        EXPECT_EQ(run.exitCode, 1u) << row.name;
        // The message must carry the path as it was given, so that a user who checks several dumps
        // can tell which one was refused.
        EXPECT_NE(run.err.find(dir.File(row.name)), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
        // Nothing may reach standard output on a refusal. A script that reads it would otherwise
        // take half a report for a result.
        EXPECT_EQ(run.out, "") << row.name;
    }
    // The same snapshot saved by Notepad as UTF-8, Unicode and Unicode big endian.
    const std::string plain = test::ReadFileBytes(file);
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    // Pairing each byte with a zero gives UTF-16 only for ASCII text, so the recording used here
    // has to stay pure ASCII. The parser test above goes through MultiByteToWideChar because its
    // comment has an accent.
    for (char c : plain) {
        little += std::string{c, '\0'};
        big += std::string{'\0', c};
    }
    // Everything from the first line break on is compared, so the opening line may differ between
    // runs on differently named files. If the output had no line break at all, find would return
    // npos and substr would throw.
    const std::string decoded = text.out.substr(text.out.find('\n'));
    // The braces need three pairs of one type. make_pair turns each name into a const char
    // pointer, and each second part is already a std::string, the first through the concatenation
    // with the mark.
    for (const auto& saved : {std::make_pair("utf8.txt", "\xEF\xBB\xBF" + plain), std::make_pair("utf16le.txt", little),
                              std::make_pair("utf16be.txt", big)}) {
        test::WriteFileBytes(dir.File(saved.first), saved.second);
        const test::ProcessResult run = test::RunProcess(meridan, {"sysinfo", "--cpuid", dir.File(saved.first)});
        EXPECT_EQ(run.exitCode, 0u) << saved.first << run.err;
        EXPECT_EQ(run.out.substr(run.out.find('\n')), decoded) << saved.first;
    }

    // A folder and a device are names that exist and still can't be a snapshot. Each has a message
    // of its own, so the user isn't told that the file is missing or that its contents are bad.
    const test::ProcessResult folder = test::RunProcess(meridan, {"sysinfo", "--cpuid", dir.Path()});
    EXPECT_EQ(folder.exitCode, 1u);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
    const test::ProcessResult device = test::RunProcess(meridan, {"sysinfo", "--cpuid", "NUL"});
    EXPECT_EQ(device.exitCode, 1u);
    EXPECT_NE(device.err.find("NUL is a device, not a file"), std::string::npos) << device.err;
    const test::ProcessResult noValue = test::RunProcess(meridan, {"sysinfo", "--cpuid"});
    // A command line that can't be understood exits with 2, while a file that can't be used exits
    // with 1. Callers can tell the two apart without reading the message.
    EXPECT_EQ(noValue.exitCode, 2u);
    EXPECT_NE(noValue.err.find("--cpuid needs FILE"), std::string::npos) << noValue.err;
}

// The maker's data key in the prefix's registry.
class KbdataKey : public ::testing::Test {
protected:
    // This is a real key under HKEY_LOCAL_MACHINE, not a copy. The tests need the right to write
    // there, and whatever the key held before is gone after the first of them.
    static constexpr const char* kKey = "SOFTWARE\\Marbrook\\KBDATA";
    // Clearing before the test as well as after it covers a run that was stopped before TearDown.
    // Values left by it would override the names of the next run.
    void SetUp() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKey); }
    void TearDown() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKey); }
    // Writes one value with exactly the bytes given. The ASSERT leaves only this helper when the
    // key can't be opened, and the calling test carries on.
    void Set(const std::string& name, const std::string& data)
    {
        UniqueRegKey key;
        // Creates the key on the first call and opens the existing one afterwards, so several
        // calls add up to one set of values. The handle is released when the helper returns.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr), ERROR_SUCCESS);
        // The size is that of the string without its terminator. The tests can therefore store
        // data that has no zero byte at the end, or one in the middle.
        RegSetValueExA(key.Get(), name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    }
};

TEST_F(KbdataKey, LiveProcessorWithOverridesAndSmallBuffers)
{
    char vendor[17];
    WORD type, family, model, stepping;
    DWORD features;
    ASSERT_TRUE(GetCpuSignature(&type, &family, &model, &stepping, vendor, &features));
    const CpuidSnapshot live = ReadCpuidSnapshot();
    char maker[64], name[64], qualifier[64];
    // At this point the key doesn't exist, so these texts come from the processor itself. The
    // checks ask only that they aren't empty, because the test can't know which machine it runs
    // on.
    ASSERT_TRUE(GetCpuDisplayName(maker, sizeof maker, name, sizeof name, qualifier, sizeof qualifier));
    EXPECT_NE(std::string(maker), "");
    EXPECT_NE(std::string(name), "");

    // The value names depend on vendor, family, model and descriptor, so they are derived from the
    // live processor. Fixed names would override nothing on most machines.
    const KbdataValueNames names = KbdataNames(DecodeCpuSignature(live), CacheDescriptor(live));
    Set(names.maker, "Override maker");              // no NUL in its data
    Set(names.name3, std::string(600, 'n'));         // larger than 512 bytes: not read
    // Six bytes: Q, a zero and "junk". What follows the zero must not be shown, hence the plain
    // "Q" expected below.
    Set(names.qualifier3, std::string("Q\0junk", 6));
    ASSERT_TRUE(GetCpuDisplayName(maker, sizeof maker, name, sizeof name, qualifier, 4));
    EXPECT_STREQ(maker, "Override maker");
    // Had the oversized value been read and cut to the 64-byte buffer, exactly 63 letters n would
    // stand here. The check rules that out without naming the processor that is expected instead.
    EXPECT_NE(std::string(name), std::string(63, 'n'));
    EXPECT_STREQ(qualifier, "Q");

    // Buffers receive at most capacity - 1 bytes.
    Set(names.name4, std::string(400, 'x'));
    // Two bytes longer than the capacity passed below. The filler makes a write beyond the eighth
    // byte visible.
    char small[10];
    std::memset(small, '#', sizeof small);
    ASSERT_TRUE(GetCpuDisplayName(maker, sizeof maker, small, 8, qualifier, sizeof qualifier));
    // The value with 400 characters is below the limit and gets its turn because the shorter key
    // still holds the 600 bytes that aren't read. With a capacity of 8, seven characters and the
    // terminator fit, and small[8] must keep its filler.
    EXPECT_STREQ(small, "xxxxxxx");
    EXPECT_EQ(small[8], '#');
}

TEST(CpuIdentityTest, LiveRegisters)
{
    DWORD highest = 0;
    // ASSERT, as the later checks compare against the highest leaf it returns. Leaf 1 is read
    // below, so at least 1 is required.
    ASSERT_TRUE(IsCpuidSupported(&highest));
    EXPECT_GE(highest, 1u);
    DWORD leaf = 0;
    ASSERT_TRUE(GetCpuidEax(&leaf));
    // Two functions report the highest basic leaf, and they must agree on it.
    EXPECT_EQ(leaf, highest);
    DWORD a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(GetCpuidRegs(1, &a, &b, &c, &d));
    // Leaf 1 EAX holds type, family, model and stepping. A zero would mean that the registers were
    // never filled in, since the variables start at 0.
    EXPECT_NE(a, 0u);
    // Sixteen characters from one brand leaf and a terminator. That leaf can be filled to the last
    // byte, so the zero at index 16 has to be added by the function.
    char head[17];
    ASSERT_TRUE(GetCpuBrandHead(head));
    EXPECT_EQ(head[16], '\0');
}

}  // namespace
