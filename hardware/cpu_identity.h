// Processor identification on the running machine.
#pragma once

#include <windows.h>

#include <string>

#include "hardware/cpu_name_rules.h"

BOOL IsCpuidSupported(DWORD* highestLeaf);
BOOL GetCpuidEax(DWORD* leafInEaxOut);
BOOL GetCpuidRegs(DWORD leaf, DWORD* eax, DWORD* ebx, DWORD* ecx, DWORD* edx);
BOOL GetCpuSignature(WORD* type, WORD* family, WORD* model, WORD* stepping, char* vendor, DWORD* features);
BOOL GetCpuBrandHead(char* text);
const char* GetL2CacheText(int descriptor);

// Registry reads of the display name, behind one interface for tests.
class CpuNameRegistry {
public:
    virtual ~CpuNameRegistry() = default;
    // "ProcessorNameString" when it is a REG_SZ value.
    virtual bool ProcessorNameString(std::string& text) const = 0;
    // A value of the maker's data key (up to 512 bytes).
    virtual bool KbdataValue(const std::string& name, std::string& text) const = 0;
};
const CpuNameRegistry& PlatformCpuNameRegistry();

// The snapshot's name with the registry's fallback and overrides.
CpuDisplayName ResolveCpuDisplayName(const CpuidSnapshot& snapshot, const CpuNameRegistry& registry);

// Each buffer receives at most its capacity - 1 bytes and a NUL.
BOOL GetCpuDisplayName(char* maker, int makerCapacity, char* name, int nameCapacity, char* qualifier,
                       int qualifierCapacity);
