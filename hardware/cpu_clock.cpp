/*
 * Measures the processor's clock in MHz by dividing a count of processor cycles by the
 * microseconds they took on the performance counter. The features word picks the cycle count: the
 * time-stamp counter when its flag is set, otherwise a timed run of bit scans whose cost per scan
 * comes from a table by family. Several measurements are averaged into the raw figure, and only
 * the final step moves that average to a rated clock. A counter that reports no frequency makes a
 * measurement 0.
 */
#include "hardware/cpu_clock.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "hardware/cpu_identity.h"

namespace {

constexpr uint32_t kBitScanCycles[] = {115, 115, 115, 115, 47, 43, 38, 38, 38, 38, 38, 38};
constexpr int32_t kSettleTicks = 50;
constexpr int32_t kSampleTicks = 10000;
constexpr int32_t kTolerance = 3;
constexpr unsigned kMinSamples = 3, kMaxSamples = 20;
constexpr int kRuns = 10;
constexpr uint32_t kRunLength = 4000;
constexpr uint32_t kInnerLoop = 44;
constexpr uint32_t kTimeStampCounterFlag = 0x10;

std::vector<ClockInterval> BuildIntervals()
{
    // Below 590, as rated clocks were sold.
    std::vector<ClockInterval> intervals = {
        {23, 27, 25},     {31, 35, 33},     {47, 53, 50},     {57, 63, 60},     {63, 69, 66},     {72, 78, 75},
        {86, 94, 90},     {96, 104, 100},   {116, 124, 120},  {129, 137, 133},  {146, 154, 150},  {162, 170, 166},
        {176, 184, 180},  {196, 204, 200},  {229, 237, 233},  {262, 270, 266},  {296, 304, 300},  {329, 337, 333},
        {343, 357, 350},  {360, 372, 366},  {380, 420, 400},  {420, 440, 433},  {440, 450, 450},  {460, 470, 466},
        {490, 510, 500},  {525, 540, 533},  {540, 560, 550},  {560, 570, 566},
    };
    // From 590 on: each hundred and its thirds and half.
    for (int32_t h = 600; h <= 2000; h += 100) {
        // For h = 600 this gives 590 to 610 for 600, then 625 to 640 for 633, 640 to 660 for 650
        // and 660 to 670 for 667. Figures between intervals, such as 615, match nothing.
        intervals.push_back({h - 10, h + 10, h});
        // NormalizeCpuClock works out figures from 2010 on by arithmetic, so the table ends at
        // 2000's own interval.
        if (h == 2000) break;
        intervals.push_back({h + 25, h + 40, h + 33});
        intervals.push_back({h + 40, h + 60, h + 50});
        intervals.push_back({h + 60, h + 70, h + 67});
    }
    return intervals;
}

const std::vector<ClockInterval>& Intervals()
{
    static const std::vector<ClockInterval> intervals = BuildIntervals();
    return intervals;
}

// The low half is enough for differences: unsigned subtraction stays right across a wrap, so from
// 0xFFFFFFF0 to 0x10 is 32 ticks.
uint32_t Low(const LARGE_INTEGER& value) { return static_cast<uint32_t>(value.QuadPart); }

uint32_t CounterNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return Low(now);
}

uint32_t ReadTimeStamp()
{
    uint32_t low, high;
    __asm__ volatile("rdtsc" : "=a"(low), "=d"(high));
    return low;
}

bool CounterFrequency(uint32_t& frequency)
{
    LARGE_INTEGER value;
    if (!QueryPerformanceFrequency(&value)) return false;
    frequency = Low(value);
    return true;
}

}  // namespace

// The 4000 is written out in the assembly and must stay equal to kRunLength, which
// PlanClockMeasurement multiplies by the cycles of one scan.
void RunBitScans()
{
    // 4000 bit scans of a value whose only set bit is 31, counted down in
    // a 16-bit register.
    __asm__ volatile(
        "movl $0x80000000, %%eax\n\t"
        "movw $4000, %%cx\n"
        "1:\n\t"
        "bsfl %%eax, %%edx\n\t"
        "decw %%cx\n\t"
        "jnz 1b\n\t"
        :
        :
        : "eax", "ecx", "edx", "cc");
}

void RunNopLoop()
{
    __asm__ volatile(
        "movl %0, %%ecx\n"
        "1:\n\t"
        "movl %1, %%edx\n"
        "2:\n\t"
        "nop\n\t"
        "decl %%edx\n\t"
        "jnz 2b\n\t"
        "decl %%ecx\n\t"
        "jnz 1b\n\t"
        :
        : "i"(kRunLength), "i"(kInnerLoop)
        : "ecx", "edx", "cc");
}

namespace {

// The fastest of ten runs, as MHz for runs of the given cycles.
uint32_t MeasureRuns(void (*run)(), uint32_t cycles)
{
    uint32_t frequency = 0;
    if (!CounterFrequency(frequency)) return 0;
    uint32_t fastest = 0xFFFFFFFF;
    for (int i = 0; i < kRuns; ++i) {
        const uint32_t start = CounterNow();
        run();
        const uint32_t ticks = CounterNow() - start;
        // Interruptions can only lengthen a run, so the shortest is nearest to the true cost.
        if (ticks < fastest) fastest = ticks;
    }
    const uint32_t microseconds = TicksToMicroseconds(fastest, frequency);
    // Cycles per microsecond are MHz: 172000 cycles in 860 microseconds give 200.
    return microseconds ? cycles / microseconds : 0;
}

}  // namespace

// Families past the table's end take its last entry, so any family is a valid index.
uint32_t BitScanCycles(unsigned family)
{
    const unsigned last = static_cast<unsigned>(std::size(kBitScanCycles)) - 1;
    return kBitScanCycles[family < last ? family : last];
}

uint32_t TicksToMicroseconds(uint32_t ticks, uint32_t frequency)
{
    const uint32_t tenths = frequency / 10;
    if (tenths == 0) return 0;
    // The product needs 64 bits, as it passes 32 bits above 42949 ticks. At 10 MHz, 10000 ticks
    // become 10000 * 100000 / 1000000 = 1000 microseconds.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 100000u / tenths);
}

bool SamplingDone(unsigned samples, uint32_t f1, uint32_t f2, uint32_t f3)
{
    if (samples < kMinSamples) return false;
    if (samples >= kMaxSamples) return true;
    const int64_t total = static_cast<int64_t>(f1) + f2 + f3;
    for (uint32_t f : {f1, f2, f3}) {
        // Three times the distance from the mean, which avoids a division: 500, 501 and 502 give
        // gaps of -3, 0 and 3 and pass, while 500, 500 and 502 reach 4 and do not.
        const int64_t gap = 3 * static_cast<int64_t>(f) - total;
        if (gap > kTolerance || gap < -kTolerance) return false;
    }
    return true;
}

uint32_t SampleFigure(uint32_t cycles, uint32_t microseconds)
{
    if (microseconds == 0) return 0;
    uint32_t figure = cycles / microseconds;
    // Rounds to the nearest MHz, with an exact half going down.
    if (cycles % microseconds > microseconds / 2) ++figure;
    return figure;
}

int32_t NormalizeCpuClock(int32_t mhz)
{
    // Both bounds are exclusive, so 420, which ends one interval and starts the next, matches
    // neither and comes back unchanged.
    for (const ClockInterval& interval : Intervals())
        if (mhz > interval.lower && mhz < interval.upper) return interval.result;
    if (mhz < 2010) return mhz;
    const int32_t hundreds = mhz / 100;
    int32_t rest = mhz % 100;
    // 2405 becomes 2400, 2428 becomes 2433 and 2395 becomes 2400; a rest outside these ranges,
    // such as 50, is kept.
    if (rest <= 9) rest = 0;
    else if (rest >= 26 && rest <= 39) rest = 33;
    else if (rest >= 61 && rest <= 69) rest = 67;
    else if (rest >= 91) rest = 100;
    return hundreds * 100 + rest;
}

uint32_t MeasureCpuClockTsc()
{
    const HANDLE thread = GetCurrentThread();
    uint32_t frequency = 0;
    if (!CounterFrequency(frequency)) return 0;
    unsigned samples = 0;
    uint32_t f1 = 0, f2 = 0, f3 = 0;
    uint32_t totalCycles = 0, totalMicroseconds = 0;
    do {
        ++samples;
        f3 = f2;
        f2 = f1;
        uint32_t start = CounterNow(), current = start;
        uint32_t stamp1 = 0, stamp2 = 0;
        const int priority = GetThreadPriority(thread);
        if (priority != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
        // Leaves stamp1 read just after the counter value that becomes the new start. The second
        // loop pairs stamp2 with its last counter value in the same order, so the delay between
        // the two reads largely cancels out.
        while (static_cast<int32_t>(current - start) < kSettleTicks) {
            current = CounterNow();
            stamp1 = ReadTimeStamp();
        }
        start = current;
        while (static_cast<int32_t>(current - start) < kSampleTicks) {
            current = CounterNow();
            stamp2 = ReadTimeStamp();
        }
        if (priority != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(thread, priority);
        const uint32_t cycles = stamp2 - stamp1;
        const uint32_t microseconds = TicksToMicroseconds(current - start, frequency);
        totalCycles += cycles;
        totalMicroseconds += microseconds;
        f1 = SampleFigure(cycles, microseconds);
    } while (!SamplingDone(samples, f1, f2, f3));
    // Dividing the totals weights each sample by its length; the rounded figures f1 to f3 only
    // decide when to stop.
    return totalMicroseconds ? totalCycles / totalMicroseconds : 0;
}

uint32_t MeasureCpuClockBsf(uint32_t cycles) { return MeasureRuns(RunBitScans, cycles); }

uint32_t MeasureCpuClockLoop(uint32_t cycles) { return MeasureRuns(RunNopLoop, cycles); }

ClockPlan PlanClockMeasurement(unsigned family, DWORD features)
{
    const ClockMethod method = (features & kTimeStampCounterFlag) ? ClockMethod::TimeStamp : ClockMethod::BitScan;
    return {method, BitScanCycles(family) * kRunLength};
}

int32_t AverageClockFigures(const uint32_t* figures, size_t count)
{
    if (count == 0) return 0;
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += figures[i];
    return static_cast<int32_t>(sum / static_cast<int64_t>(count));
}

// When figures is not null it must have room for kClockMeasurements entries, which receive the
// values before averaging.
int32_t MeasureAveragedClock(const ClockPlan& plan, uint32_t* figures)
{
    uint32_t taken[kClockMeasurements];
    for (uint32_t& figure : taken)
        figure = plan.method == ClockMethod::TimeStamp ? MeasureCpuClockTsc() : MeasureCpuClockBsf(plan.bitScanRunCycles);
    if (figures) std::copy(std::begin(taken), std::end(taken), figures);
    return AverageClockFigures(taken, kClockMeasurements);
}

int32_t GetCpuClockRaw()
{
    WORD type = 0, family = 0, model = 0, stepping = 0;
    char vendor[17];
    DWORD features = 0;
    GetCpuSignature(&type, &family, &model, &stepping, vendor, &features);
    return MeasureAveragedClock(PlanClockMeasurement(family, features));
}

int32_t GetCpuClock() { return NormalizeCpuClock(GetCpuClockRaw()); }
