// The processor's display name decided from a CPUID snapshot, without
// executing CPUID: signature, vendor dispatch, model tables, brand index
// and brand string.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "hardware/cpuid_snapshot.h"

struct CpuSignature {
    bool hasCpuid = false;
    WORD type = 0, family = 0, model = 0, stepping = 0;
    char vendor[17] = {};
    DWORD features = 0;
};

// Family holds the class code (1 80386, 2 80486 without CPUID, 3 CPUID
// with family 0) where no family field answers.
CpuSignature DecodeCpuSignature(const CpuidSnapshot& snapshot);

// The 48 bytes of leaves 0x80000002 to 0x80000004 up to the first NUL, as
// read, whether or not leaf 0x80000000 says they exist.
std::string CpuBrandString(const CpuidSnapshot& snapshot);
// Leaf 0x80000000 reaches 0x80000004.
bool HasCpuBrandString(const CpuidSnapshot& snapshot);

// The low byte of EDX of leaf 2.
BYTE CacheDescriptor(const CpuidSnapshot& snapshot);
// " 256KB L2 Cache" and the like; empty for other descriptors.
const char* L2CacheText(int descriptor);

struct CpuDisplayName {
    std::string maker, name, qualifier;
};

// Steps of the decision tree that need nothing but the snapshot; an empty
// maker is left for the registry fallback.
CpuDisplayName DecideCpuDisplayName(const CpuidSnapshot& snapshot);

// The KBDATA value names for this processor, in the order they are read:
// maker, name (four and three fields), qualifier (four and three fields).
struct KbdataValueNames {
    std::string maker, name4, name3, qualifier4, qualifier3;
};
KbdataValueNames KbdataNames(const CpuSignature& signature, BYTE descriptor);
