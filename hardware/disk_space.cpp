/*
 * Measures a drive in megabytes of 1048576 bytes, first with the classic free-space query. On
 * Windows Me, 98 and 95 OSR2 it then asks the extended query and overwrites both sizes with that
 * answer. The cluster size stays the classic one unless the volume reports FAT32, when it is
 * worked out from the total size. An output pointer may be null and is then skipped.
 */
#include "hardware/disk_space.h"

#include <cstring>

#include "classlib/module_function.h"
#include "platform/version.h"

namespace {

constexpr double kMegabyte = 1048576.0;

struct ClusterRow {
    double below;  // megabytes
    int clusterSize;
};

// Limits must ascend, because the first row whose limit lies above the size wins. A limit is
// exclusive: 8191 MB gives 4096, 8192 MB gives 8192.
constexpr ClusterRow kFat32Clusters[] = {
    {512.0, 512}, {8192.0, 4096}, {16384.0, 8192}, {32768.0, 16384},
};

void SetOutputs(double* total, double* free, int* cluster, double t, double f, int c)
{
    if (total) *total = t;
    if (free) *free = f;
    if (cluster) *cluster = c;
}

}  // namespace

int Fat32ClusterSize(double totalMegabytes)
{
    for (const ClusterRow& row : kFat32Clusters)
        if (totalMegabytes < row.below) return row.clusterSize;
    return 32768;
}

BOOL GetDiskSpace(const char* root, double* totalMegabytes, double* freeMegabytes, int* clusterSize)
{
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
        // The cluster counts are multiplied as doubles, since the byte total can pass 32 bits:
        // 4096 * 2000000 clusters is 8192000000 bytes, or 7812.5 MB.
        const int cluster = static_cast<int>(bytesPerSector * sectorsPerCluster);
        SetOutputs(totalMegabytes, freeMegabytes, clusterSize, static_cast<double>(cluster) * totalClusters / kMegabyte,
                   static_cast<double>(cluster) * freeClusters / kMegabyte, cluster);
    } else if (root && root[0] && root[1] == ':') {
        SetOutputs(totalMegabytes, freeMegabytes, clusterSize, 0.0, 0.0, 0);
        return FALSE;
    } else {
        // A network path without figures of its own: zero unless the
        // extended query answers below.
        SetOutputs(totalMegabytes, freeMegabytes, clusterSize, 0.0, 0.0, 0);
    }

    // Only these releases have a classic query that stops at 2 GB.
    if (!IsWinMe() && !IsWin98() && !IsWin95OSR2()) return TRUE;

    using FreeSpaceEx = BOOL(WINAPI*)(const char*, ULARGE_INTEGER*, ULARGE_INTEGER*, ULARGE_INTEGER*);
    const OptionalFunction<FreeSpaceEx> extended("KERNEL32.DLL", "GetDiskFreeSpaceExA");
    // FALSE here leaves the outputs as the classic query set them; a failed extended query below
    // zeroes them.
    if (!extended.Get() || GetDriveTypeA(root) == DRIVE_RAMDISK) return FALSE;

    ULARGE_INTEGER available = {}, total = {};
    if (!extended.Get()(root, &available, &total, nullptr)) {
        SetOutputs(totalMegabytes, freeMegabytes, clusterSize, 0.0, 0.0, 0);
        return FALSE;
    }
    const double totalSize = static_cast<double>(total.QuadPart) / kMegabyte;
    if (totalMegabytes) *totalMegabytes = totalSize;
    if (freeMegabytes) *freeMegabytes = static_cast<double>(available.QuadPart) / kMegabyte;

    char fileSystem[16] = {}, volume[256] = {};
    DWORD componentLength = 0, flags = 0;
    if (GetVolumeInformationA(root, volume, sizeof volume, nullptr, &componentLength, &flags, fileSystem,
                              sizeof fileSystem)) {
        // Upper case lets the search match the name however the file system spells it.
        CharUpperBuffA(fileSystem, static_cast<DWORD>(strnlen(fileSystem, sizeof fileSystem)));
        if (std::strstr(fileSystem, "FAT32") && clusterSize) *clusterSize = Fat32ClusterSize(totalSize);
    }
    return TRUE;
}
