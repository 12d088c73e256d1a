#include "hardware/cpuid_snapshot.h"

#include <cpuid.h>

#include <cstdio>
#include <sstream>

namespace {

// Whether the bit can be flipped in EFLAGS; the flags are put back.
bool FlagToggles(uint32_t bit)
{
    uint32_t before = 0, after = 0;
    __asm__ volatile(
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl %2, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "pushl %0\n\t"
        "popfl\n\t"
        : "=&r"(before), "=&r"(after)
        : "ri"(bit)
        : "cc");
    return ((before ^ after) & bit) != 0;
}

constexpr uint32_t kAlignmentCheck = 1u << 18;
constexpr uint32_t kIdFlag = 1u << 21;

struct LeafSlot {
    uint32_t leaf;
    CpuidRegisters CpuidSnapshot::*registers;
};

}  // namespace

CpuidRegisters ExecuteCpuid(uint32_t leaf)
{
    CpuidRegisters r;
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

bool CpuidAvailable() { return FlagToggles(kAlignmentCheck) && FlagToggles(kIdFlag); }

CpuidSnapshot ReadCpuidSnapshot()
{
    CpuidSnapshot snapshot;
    snapshot.alignmentCheckToggles = FlagToggles(kAlignmentCheck);
    snapshot.idToggles = snapshot.alignmentCheckToggles && FlagToggles(kIdFlag);
    if (!snapshot.HasCpuid()) return snapshot;
    snapshot.leaf0 = ExecuteCpuid(0);
    snapshot.leaf1 = ExecuteCpuid(1);
    snapshot.leaf2 = ExecuteCpuid(2);
    snapshot.extended0 = ExecuteCpuid(0x80000000);
    for (uint32_t i = 0; i < 3; ++i) snapshot.brand[i] = ExecuteCpuid(0x80000002 + i);
    return snapshot;
}

std::string FormatCpuidSnapshot(const CpuidSnapshot& s)
{
    std::string text = "flags ac=" + std::string(s.alignmentCheckToggles ? "1" : "0") +
                       " id=" + std::string(s.idToggles ? "1" : "0") + "\n";
    const struct {
        uint32_t leaf;
        const CpuidRegisters* r;
    } leaves[] = {{0, &s.leaf0}, {1, &s.leaf1}, {2, &s.leaf2}, {0x80000000, &s.extended0},
                  {0x80000002, &s.brand[0]}, {0x80000003, &s.brand[1]}, {0x80000004, &s.brand[2]}};
    for (const auto& leaf : leaves) {
        char line[80];
        std::snprintf(line, sizeof line, "leaf %08lx %08lx %08lx %08lx %08lx\n", static_cast<unsigned long>(leaf.leaf),
                      static_cast<unsigned long>(leaf.r->eax), static_cast<unsigned long>(leaf.r->ebx),
                      static_cast<unsigned long>(leaf.r->ecx), static_cast<unsigned long>(leaf.r->edx));
        text += line;
    }
    return text;
}

bool ParseCpuidSnapshot(const std::string& text, CpuidSnapshot& snapshot, int* badLine)
{
    snapshot = CpuidSnapshot{};
    if (badLine) *badLine = 0;
    std::istringstream lines(text);
    std::string line;
    bool sawFlags = false;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // written on Windows
        if (line.empty() || line[0] == '#') continue;
        int ac = 0, id = 0;
        unsigned long leaf = 0, a = 0, b = 0, c = 0, d = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "flags ac=%d id=%d %c", &ac, &id, &rest) == 2 && (ac == 0 || ac == 1) &&
            (id == 0 || id == 1)) {
            snapshot.alignmentCheckToggles = ac != 0;
            snapshot.idToggles = id != 0;
            sawFlags = true;
            continue;
        }
        const bool isLeaf = std::sscanf(line.c_str(), "leaf %lx %lx %lx %lx %lx %c", &leaf, &a, &b, &c, &d, &rest) == 5;
        const CpuidRegisters r{static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
                               static_cast<uint32_t>(d)};
        CpuidRegisters* slot = nullptr;
        if (isLeaf) {
            switch (leaf) {
            case 0: slot = &snapshot.leaf0; break;
            case 1: slot = &snapshot.leaf1; break;
            case 2: slot = &snapshot.leaf2; break;
            case 0x80000000: slot = &snapshot.extended0; break;
            case 0x80000002: case 0x80000003: case 0x80000004: slot = &snapshot.brand[leaf - 0x80000002]; break;
            default: break;
            }
        }
        if (!slot) {
            if (badLine) *badLine = number;
            return false;
        }
        *slot = r;
    }
    return sawFlags;
}
