// The averaged clock measurement: its figure and how long it takes.
#include <windows.h>

#include <cstdio>

#include "hardware/cpu_clock.h"

int main()
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const int32_t raw = GetCpuClockRaw();
    QueryPerformanceCounter(&end);
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
    std::printf("%ld %.3f\n", static_cast<long>(raw), seconds);
    return 0;
}
