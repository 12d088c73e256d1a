// What the benchmarks share.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

// Committed private memory of the process, walked region by region (Wine
// leaves the process memory counters at 0).
inline size_t PrivateBytes()
{
    size_t total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (char* address = nullptr; VirtualQuery(address, &info, sizeof info) == sizeof info;
         address = static_cast<char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        if (static_cast<char*>(info.BaseAddress) + info.RegionSize < address) break;
    }
    return total;
}

inline double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds of several runs: the machine is shared, so both the best and the
// middle run are shown.
struct Timings {
    std::vector<double> seconds;

    double Min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

template <typename F>
double TimeOnce(F f)
{
    const double start = Now();
    f();
    return Now() - start;
}

// Runs a and b in turns, so that both see the same load.
template <typename A, typename B>
void TimeInTurns(int rounds, Timings& timedA, A a, Timings& timedB, B b)
{
    for (int i = 0; i < rounds; ++i) {
        timedA.seconds.push_back(TimeOnce(a));
        timedB.seconds.push_back(TimeOnce(b));
    }
}

// Runs a, b and c in turns.
template <typename A, typename B, typename C>
void TimeInTurns(int rounds, Timings& timedA, A a, Timings& timedB, B b, Timings& timedC, C c)
{
    for (int i = 0; i < rounds; ++i) {
        timedA.seconds.push_back(TimeOnce(a));
        timedB.seconds.push_back(TimeOnce(b));
        timedC.seconds.push_back(TimeOnce(c));
    }
}

// Every goal of a benchmark; the program exits non-zero when one is missed.
class Goals {
public:
    // A measured ratio against its limit (at most).
    bool AtMost(double ratio, double limit)
    {
        const bool met = ratio <= limit;
        if (!met) missed_ = true;
        return met;
    }
    static const char* Verdict(bool met) { return met ? "ok" : "MISSED"; }
    int ExitCode() const { return missed_ ? 1 : 0; }

private:
    bool missed_ = false;
};

// "name: capture min/median, baseline min/median, ratio of the minima and of
// the medians (goal)"; the goal is judged on the minima, the runs least
// disturbed by the other work on the machine.
inline void PrintRatio(Goals& goals, const char* what, const Timings& measured, const char* baselineName,
                       const Timings& baseline, double limit)
{
    const double ratio = measured.Min() / baseline.Min();
    const bool met = goals.AtMost(ratio, limit);
    std::printf("%-30s %.3f/%.3f s, %s %.3f/%.3f s (min/median): ratio %.2f, median %.2f (goal <= %.2f) %s\n", what,
                measured.Min(), measured.Median(), baselineName, baseline.Min(), baseline.Median(), ratio,
                measured.Median() / baseline.Median(), limit, Goals::Verdict(met));
}

// The same figures against a second baseline, with no goal of their own.
inline void PrintRatioBeside(const char* what, const Timings& measured, const char* baselineName,
                             const Timings& baseline)
{
    std::printf("%-30s %.3f/%.3f s, %s %.3f/%.3f s (min/median): ratio %.2f, median %.2f\n", what, measured.Min(),
                measured.Median(), baselineName, baseline.Min(), baseline.Median(), measured.Min() / baseline.Min(),
                measured.Median() / baseline.Median());
}
