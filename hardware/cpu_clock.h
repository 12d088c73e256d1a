// The processor clock in MHz, measured against the performance counter and
// rounded to the nominal rating it stands for.
#pragma once

#include <windows.h>

#include <cstdint>

// Pure rules.
// Cycles one bit-scan step costs, by the family GetCpuSignature gives
// (families above 11 cost as 11).
uint32_t BitScanCycles(unsigned family);
// ticks × 100000 / (frequency / 10); 0 when the frequency is below 10.
uint32_t TicksToMicroseconds(uint32_t ticks, uint32_t frequency);
// Whether sampling stops after this sample: at least 3 samples, and the
// last three figures agree within 3 of their mean; at most 20.
bool SamplingDone(unsigned samples, uint32_t f1, uint32_t f2, uint32_t f3);
// The per-sample figure: cycles / microseconds, rounded half up.
uint32_t SampleFigure(uint32_t cycles, uint32_t microseconds);
int32_t NormalizeCpuClock(int32_t mhz);

// How the averaged clock is measured: by the time-stamp counter where the
// processor has one (feature bit 4), else by timed bit scans of the
// family's known cost.
enum class ClockMethod { TimeStamp, BitScan };
struct ClockPlan {
    ClockMethod method;
    uint32_t bitScanRunCycles;  // cost of one 4000-step run, by family
};
ClockPlan PlanClockMeasurement(unsigned family, DWORD features);
// The mean of the figures, truncated toward zero.
int32_t AverageClockFigures(const uint32_t* figures, size_t count);

struct ClockInterval {
    int32_t lower, upper, result;  // both bounds exclusive
};

// The timed runs of the bit-scan and loop measurements, once each.
void RunBitScans();
void RunNopLoop();

uint32_t MeasureCpuClockTsc();
uint32_t MeasureCpuClockBsf(uint32_t cycles);
uint32_t MeasureCpuClockLoop(uint32_t cycles);
// Ten measurements by the plan's method, averaged; figures, when given,
// receives the ten.
constexpr size_t kClockMeasurements = 10;
int32_t MeasureAveragedClock(const ClockPlan& plan, uint32_t* figures = nullptr);
int32_t GetCpuClockRaw();
int32_t GetCpuClock();
