// The processor's display name from recorded CPUID snapshots, through every
// branch of the decision tree, plus the registry's fallback and overrides
// and the live processor.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "hardware/cpu_identity.h"
#include "tests/support/test_support.h"
#include "util/registry_tree.h"
#include "util/unique_resource.h"

namespace {

uint32_t Word(const char* four)
{
    uint32_t value = 0;
    std::memcpy(&value, four, 4);
    return value;
}

struct Cpu {
    const char* vendor = "GenuineIntel";
    unsigned family = 6, model = 0, stepping = 0, type = 0;
    unsigned brandIndex = 0, descriptor = 0;
    const char* brand = nullptr;  // with extended leaves up to 0x80000004
    uint32_t signature = 0;       // leaf 1 EAX when it must differ from the fields
};

CpuidSnapshot Snap(const Cpu& cpu)
{
    CpuidSnapshot s;
    s.leaf0 = {1, Word(cpu.vendor), Word(cpu.vendor + 8), Word(cpu.vendor + 4)};
    s.leaf1.eax = cpu.signature ? cpu.signature : (cpu.type << 12) | (cpu.family << 8) | (cpu.model << 4) | cpu.stepping;
    s.leaf1.ebx = cpu.brandIndex;
    s.leaf1.edx = 0x10;
    s.leaf2.edx = cpu.descriptor;
    if (cpu.brand) {
        s.extended0.eax = 0x80000004;
        char bytes[48] = {};
        std::memcpy(bytes, cpu.brand, strnlen(cpu.brand, sizeof bytes));
        for (int i = 0; i < 3; ++i) s.brand[i] = {Word(bytes + 16 * i), Word(bytes + 16 * i + 4), Word(bytes + 16 * i + 8), Word(bytes + 16 * i + 12)};
    }
    return s;
}

// A registry of the test's own.
class FakeRegistry : public CpuNameRegistry {
public:
    bool ProcessorNameString(std::string& text) const override
    {
        if (processorName.empty()) return false;
        text = processorName;
        return true;
    }
    bool KbdataValue(const std::string& name, std::string& text) const override
    {
        const auto found = values.find(name);
        if (found == values.end()) return false;
        text = found->second;
        return true;
    }
    std::string processorName;
    std::map<std::string, std::string> values;
};

CpuDisplayName Name(const Cpu& cpu, const FakeRegistry& registry = FakeRegistry())
{
    return ResolveCpuDisplayName(Snap(cpu), registry);
}

struct Row {
    const char* what;
    Cpu cpu;
    const char* maker;
    const char* name;
    const char* qualifier;
};

void Check(const Row* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const CpuDisplayName d = Name(rows[i].cpu);
        EXPECT_EQ(d.maker, rows[i].maker) << rows[i].what;
        EXPECT_EQ(d.name, rows[i].name) << rows[i].what;
        EXPECT_EQ(d.qualifier, rows[i].qualifier) << rows[i].what;
    }
}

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
    Cpu p4 = {"GenuineIntel", 15, 1, 2};
    const struct {
        unsigned index;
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
        const std::string brand = "Intel Brand " + std::to_string(row.index);
        p4.brand = brand.c_str();
        const CpuDisplayName d = Name(p4);
        EXPECT_EQ(d.maker, row.maker) << row.index;
        EXPECT_EQ(d.name, row.name) << row.index << " " << std::hex << row.signature;
    }
}

TEST(CpuNameTest, BrandStringTrimmingAndTheMakerAtItsFront)
{
    Cpu cpu = {"GenuineIntel", 15, 2, 9, 0, 0, 0, "  Intel(R) Pentium(R) 4 CPU 2.40GHz  "};
    EXPECT_EQ(Name(cpu).name, "Pentium(R) 4 CPU 2.40GHz");
    // The maker stays; an occurrence further in is left alone.
    cpu.brandIndex = 17;
    cpu.brand = "  Intel(R) Core(TM) Duo  ";
    EXPECT_EQ(Name(cpu).name, "Intel(R) Core(TM) Duo");
    EXPECT_EQ(Name(cpu).maker, "Mobile Genuine Intel(R)");
    // No extended leaves: the model table's name stays.
    Cpu plain = {"GenuineIntel", 6, 8, 1, 0, 0, 0x0C};
    EXPECT_EQ(Name(plain).name, "Celeron(R), Pentium(R) III or Pentium(R) III Xeon(TM)");
    // A brand string of blanks leaves the name it had.
    cpu.brandIndex = 0;
    cpu.brand = "    ";
    EXPECT_EQ(Name(cpu).name, "Pentium(R) 4");
}

TEST(CpuNameTest, OtherVendors)
{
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
    blank.leaf0.ebx = blank.leaf0.ecx = blank.leaf0.edx = 0;
    EXPECT_EQ(ResolveCpuDisplayName(blank, registry).maker, "Unknown");
    registry.processorName = "Some CPU from the registry";
    EXPECT_EQ(ResolveCpuDisplayName(blank, registry).maker, "Some CPU from the registry");

    const Cpu p4 = {"GenuineIntel", 15, 2, 7, 0, 9, 0x0C};
    registry.values = {{"GenuineIntel", "Maker from KBDATA"},
                       {"GenuineIntel F 2 C N", "name, four fields"},
                       {"GenuineIntel F 2 C A", "qualifier, four fields"}};
    CpuDisplayName d = Name(p4, registry);
    EXPECT_EQ(d.maker, "Maker from KBDATA");
    EXPECT_EQ(d.name, "name, four fields");
    EXPECT_EQ(d.qualifier, "qualifier, four fields");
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
    ASSERT_TRUE(ParseCpuidSnapshot(FormatCpuidSnapshot(s), back));
    EXPECT_EQ(FormatCpuidSnapshot(back), FormatCpuidSnapshot(s));
    EXPECT_FALSE(ParseCpuidSnapshot("leaf nonsense", back));
    EXPECT_EQ(L2CacheText(0x85), std::string(" 2MB L2 Cache"));
    EXPECT_EQ(L2CacheText(0x46), std::string(""));
    EXPECT_EQ(L2CacheText(0x7F), std::string(""));
}

// The maker's data key in the prefix's registry.
class KbdataKey : public ::testing::Test {
protected:
    static constexpr const char* kKey = "SOFTWARE\\Marbrook\\KBDATA";
    void SetUp() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKey); }
    void TearDown() override { DeleteRegistryTree(HKEY_LOCAL_MACHINE, kKey); }
    void Set(const std::string& name, const std::string& data)
    {
        UniqueRegKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr), ERROR_SUCCESS);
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
    ASSERT_TRUE(GetCpuDisplayName(maker, sizeof maker, name, sizeof name, qualifier, sizeof qualifier));
    EXPECT_NE(std::string(maker), "");
    EXPECT_NE(std::string(name), "");

    const KbdataValueNames names = KbdataNames(DecodeCpuSignature(live), CacheDescriptor(live));
    Set(names.maker, "Override maker");              // no NUL in its data
    Set(names.name3, std::string(600, 'n'));         // larger than 512 bytes: not read
    Set(names.qualifier3, std::string("Q\0junk", 6));
    ASSERT_TRUE(GetCpuDisplayName(maker, sizeof maker, name, sizeof name, qualifier, 4));
    EXPECT_STREQ(maker, "Override maker");
    EXPECT_NE(std::string(name), std::string(63, 'n'));
    EXPECT_STREQ(qualifier, "Q");

    // Buffers receive at most capacity - 1 bytes.
    Set(names.name4, std::string(400, 'x'));
    char small[10];
    std::memset(small, '#', sizeof small);
    ASSERT_TRUE(GetCpuDisplayName(maker, sizeof maker, small, 8, qualifier, sizeof qualifier));
    EXPECT_STREQ(small, "xxxxxxx");
    EXPECT_EQ(small[8], '#');
}

TEST(CpuIdentityTest, LiveRegisters)
{
    DWORD highest = 0;
    ASSERT_TRUE(IsCpuidSupported(&highest));
    EXPECT_GE(highest, 1u);
    DWORD leaf = 0;
    ASSERT_TRUE(GetCpuidEax(&leaf));
    EXPECT_EQ(leaf, highest);
    DWORD a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(GetCpuidRegs(1, &a, &b, &c, &d));
    EXPECT_NE(a, 0u);
    char head[17];
    ASSERT_TRUE(GetCpuBrandHead(head));
    EXPECT_EQ(head[16], '\0');
}

}  // namespace
