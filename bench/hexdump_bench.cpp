// The hex-dump formatter alone, in memory: 32 MB of random bytes.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "util/hex_dump.h"

int main()
{
    const unsigned count = 32u * 1024 * 1024;
    std::vector<char> data(count);
    // The fixed seed gives the same bytes on each run, so results from different runs can be
    // compared.
    std::mt19937 random(1);
    for (char& c : data) c = static_cast<char>(random());
    const unsigned size = HexDumpBufferSize(count, 1, "", 1);
    std::string text(size, '\0');

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    // Starts above any real time, so the first round always replaces it. The fastest of the three
    // rounds counts, as the one least disturbed by other work.
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        QueryPerformanceCounter(&start);
        const unsigned result = HexDumpEx(&text[0], size, data.data(), 0, count, 1, "", 1);
        QueryPerformanceCounter(&end);
        if (result != 0) return 1;
        const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
        if (seconds < best) best = seconds;
    }
    // Bytes to megabytes, then per second: 32 MB in 0.1 s gives 320 MB/s.
    const double rate = count / 1048576.0 / best;
    std::printf("hex-dump formatter, 32 MB in memory: %.3f s, %.0f MB/s (goal >= 200 MB/s) %s\n", best, rate,
                rate >= 200 ? "ok" : "MISSED");
    return 0;
}
