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
// Lines end with CR-LF, LF or a lone CR; lines of blanks alone and
// comments ('#' after any blanks) are skipped.
std::string FormatCpuidSnapshot(const CpuidSnapshot& snapshot);

// Why a text is not a snapshot, and where.
enum class SnapshotFault {
    kNone,
    kBadLine,           // line: neither form, or a leaf not recorded
    kRepeatedFlags,     // line: a second flags line; firstLine: the first
    kRepeatedLeaf,      // line: the leaf given again; firstLine: where it was first
    kNoFlags,           // no flags line at all
    kNoLeaf0,           // the flags say CPUID, yet leaf 0 is missing
    kLeafWithoutCpuid,  // line: a leaf; firstLine: the flags line that says no CPUID
    kCutUtf16,          // UTF-16 text of an odd number of bytes
};

struct SnapshotError {
    SnapshotFault fault = SnapshotFault::kNone;
    int line = 0;  // from 1
    int firstLine = 0;
    uint32_t leaf = 0;
};

// The snapshot a text holds: bytes in ANSI or UTF-8 (a byte-order mark
// allowed) or UTF-16 of either byte order with its byte-order mark, as
// Notepad saves them. Every item may be given once; a processor with CPUID
// has leaf 0, one without has no leaves. false with the error when the text
// does not hold one.
bool ParseCpuidSnapshot(const std::string& bytes, CpuidSnapshot& snapshot, SnapshotError* error = nullptr);

// The error in words, to follow "FILE is not a CPUID snapshot: ".
std::string DescribeSnapshotError(const SnapshotError& error);
