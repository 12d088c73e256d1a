// Size, free space and cluster size of a drive.
#pragma once

#include <windows.h>

// The cluster size Windows 9x gives a FAT32 volume of that many megabytes.
int Fat32ClusterSize(double totalMegabytes);

BOOL GetDiskSpace(const char* root, double* totalMegabytes, double* freeMegabytes, int* clusterSize);
