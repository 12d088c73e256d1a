// The processor as CPUID and the flag register describe it, read once into
// plain values, so that every decision can be made (and tested) without
// executing CPUID.
#pragma once

#include <cstdint>
#include <string>

struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

struct CpuidSnapshot {
    bool alignmentCheckToggles = true;  // EFLAGS bit 18: false on an 80386
    bool idToggles = true;              // EFLAGS bit 21: false without CPUID
    CpuidRegisters leaf0, leaf1, leaf2;
    CpuidRegisters extended0;           // 0x80000000
    CpuidRegisters brand[3];            // 0x80000002 to 0x80000004

    bool HasCpuid() const { return alignmentCheckToggles && idToggles; }
};

// Executes the instructions on this processor.
CpuidSnapshot ReadCpuidSnapshot();
CpuidRegisters ExecuteCpuid(uint32_t leaf);
bool CpuidAvailable();

// A text form, one line per item, so that a recorded processor becomes a
// test fixture:
//   flags ac=1 id=1
//   leaf 00000000 eax ebx ecx edx      (hexadecimal, for 0, 1, 2,
//   leaf 80000000 ...                   80000000, 80000002 to 80000004)
std::string FormatCpuidSnapshot(const CpuidSnapshot& snapshot);
// false for a text that does not hold the form; badLine, when given,
// receives the number (from 1) of the first line that does not, or 0 when
// the flags line is missing.
bool ParseCpuidSnapshot(const std::string& text, CpuidSnapshot& snapshot, int* badLine = nullptr);
