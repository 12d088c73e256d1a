#include "hardware/cpuid_snapshot.h"

#include <cpuid.h>

#include <cstdio>
#include <sstream>
#include <vector>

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

namespace {

// One to eight hexadecimal digits, nothing else.
bool ParseRegister(const std::string& token, uint32_t& value)
{
    if (token.empty() || token.size() > 8) return false;
    value = 0;
    for (char c : token) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

CpuidRegisters* LeafSlot(CpuidSnapshot& snapshot, uint32_t leaf)
{
    switch (leaf) {
    case 0: return &snapshot.leaf0;
    case 1: return &snapshot.leaf1;
    case 2: return &snapshot.leaf2;
    case 0x80000000: return &snapshot.extended0;
    case 0x80000002: case 0x80000003: case 0x80000004: return &snapshot.brand[leaf - 0x80000002];
    default: return nullptr;
    }
}

// "flags ac=N id=N" or "leaf LEAF EAX EBX ECX EDX"; false for anything else.
bool ParseSnapshotLine(const std::string& line, CpuidSnapshot& snapshot, bool& sawFlags)
{
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string token; words >> token;) tokens.push_back(token);
    if (tokens.size() == 3 && tokens[0] == "flags") {
        const bool ac = tokens[1] == "ac=1", id = tokens[2] == "id=1";
        if ((!ac && tokens[1] != "ac=0") || (!id && tokens[2] != "id=0")) return false;
        snapshot.alignmentCheckToggles = ac;
        snapshot.idToggles = id;
        sawFlags = true;
        return true;
    }
    uint32_t leaf = 0;
    if (tokens.size() != 6 || tokens[0] != "leaf" || !ParseRegister(tokens[1], leaf)) return false;
    CpuidRegisters* slot = LeafSlot(snapshot, leaf);
    CpuidRegisters r;
    if (!slot || !ParseRegister(tokens[2], r.eax) || !ParseRegister(tokens[3], r.ebx) || !ParseRegister(tokens[4], r.ecx) ||
        !ParseRegister(tokens[5], r.edx))
        return false;
    *slot = r;
    return true;
}

}  // namespace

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
        if (!ParseSnapshotLine(line, snapshot, sawFlags)) {
            if (badLine) *badLine = number;
            return false;
        }
    }
    return sawFlags;
}
