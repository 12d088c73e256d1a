// Clock rounding and sampling rules, disk facts, and the machine model from
// the maker's tool files.
#include <gtest/gtest.h>

#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "classlib/unique_resource.h"
#include "hardware/cpu_clock.h"
#include "hardware/disk_space.h"
#include "hardware/machine_model.h"
#include "tests/support/test_support.h"

namespace {

TEST(ClockRulesTest, NormalizeCpuClock)
{
    const struct {
        int32_t measured, nominal;
    } rows[] = {
        {24, 25}, {26, 25}, {23, 23}, {27, 27}, {40, 40}, {420, 420}, {441, 450}, {449, 450}, {450, 450},
        {498, 500}, {565, 566}, {664, 667}, {732, 733}, {1999, 2000}, {2009, 2000}, {2010, 2010}, {2095, 2100},
        {2405, 2400}, {2439, 2433}, {2440, 2440}, {2461, 2467}, {2450, 2450}, {2445, 2445}, {0, 0},
    };
    for (const auto& row : rows) EXPECT_EQ(NormalizeCpuClock(row.measured), row.nominal) << row.measured;
}

TEST(ClockRulesTest, EveryIntervalAtBothBounds)
{
    // Lower bound, upper bound, result; both bounds exclusive.
    const ClockInterval intervals[] = {
        // Below 590, as rated clocks were sold.
        {23, 27, 25}, {31, 35, 33}, {47, 53, 50}, {57, 63, 60}, {63, 69, 66}, {72, 78, 75}, {86, 94, 90},
        {96, 104, 100}, {116, 124, 120}, {129, 137, 133}, {146, 154, 150}, {162, 170, 166}, {176, 184, 180},
        {196, 204, 200}, {229, 237, 233}, {262, 270, 266}, {296, 304, 300}, {329, 337, 333}, {343, 357, 350},
        {360, 372, 366}, {380, 420, 400}, {420, 440, 433}, {440, 450, 450}, {460, 470, 466}, {490, 510, 500},
        {525, 540, 533}, {540, 560, 550}, {560, 570, 566},
        // Each hundred from 600: H, then H + 33, H + 50 and H + 67 up to 1900.
        {590, 610, 600}, {625, 640, 633}, {640, 660, 650}, {660, 670, 667},
        {690, 710, 700}, {725, 740, 733}, {740, 760, 750}, {760, 770, 767},
        {790, 810, 800}, {825, 840, 833}, {840, 860, 850}, {860, 870, 867},
        {890, 910, 900}, {925, 940, 933}, {940, 960, 950}, {960, 970, 967},
        {990, 1010, 1000}, {1025, 1040, 1033}, {1040, 1060, 1050}, {1060, 1070, 1067},
        {1090, 1110, 1100}, {1125, 1140, 1133}, {1140, 1160, 1150}, {1160, 1170, 1167},
        {1190, 1210, 1200}, {1225, 1240, 1233}, {1240, 1260, 1250}, {1260, 1270, 1267},
        {1290, 1310, 1300}, {1325, 1340, 1333}, {1340, 1360, 1350}, {1360, 1370, 1367},
        {1390, 1410, 1400}, {1425, 1440, 1433}, {1440, 1460, 1450}, {1460, 1470, 1467},
        {1490, 1510, 1500}, {1525, 1540, 1533}, {1540, 1560, 1550}, {1560, 1570, 1567},
        {1590, 1610, 1600}, {1625, 1640, 1633}, {1640, 1660, 1650}, {1660, 1670, 1667},
        {1690, 1710, 1700}, {1725, 1740, 1733}, {1740, 1760, 1750}, {1760, 1770, 1767},
        {1790, 1810, 1800}, {1825, 1840, 1833}, {1840, 1860, 1850}, {1860, 1870, 1867},
        {1890, 1910, 1900}, {1925, 1940, 1933}, {1940, 1960, 1950}, {1960, 1970, 1967},
        {1990, 2010, 2000},
    };
    static_assert(std::size(intervals) == 85, "28 intervals below 590 and 57 from 590 on");
    for (const ClockInterval& interval : intervals) {
        EXPECT_EQ(NormalizeCpuClock(interval.lower + 1), interval.result) << interval.lower << "-" << interval.upper;
        EXPECT_EQ(NormalizeCpuClock(interval.upper - 1), interval.result) << interval.lower << "-" << interval.upper;
        // No bound lies inside another interval, so each stays itself (2010
        // too: the hundreds rule keeps a remainder of 10).
        EXPECT_EQ(NormalizeCpuClock(interval.lower), interval.lower) << interval.lower;
        EXPECT_EQ(NormalizeCpuClock(interval.upper), interval.upper) << interval.upper;
    }
}

TEST(ClockRulesTest, SamplingConversionAndCosts)
{
    EXPECT_TRUE(SamplingDone(3, 500, 501, 502));   // total 1503
    EXPECT_FALSE(SamplingDone(3, 500, 501, 503));  // |3*500 - 1504| = 4
    EXPECT_FALSE(SamplingDone(2, 500, 500, 500));  // at least three samples
    EXPECT_TRUE(SamplingDone(20, 1, 900, 5));      // at most twenty
    EXPECT_EQ(TicksToMicroseconds(10000, 10000000), 1000u);
    EXPECT_EQ(TicksToMicroseconds(3579545, 3579545), 1000001u);  // the frequency is cut to tenths first
    EXPECT_EQ(TicksToMicroseconds(0xFFFFFFFF, 10000000), 429496729u);  // no 32-bit overflow
    EXPECT_EQ(TicksToMicroseconds(100, 9), 0u);
    EXPECT_EQ(SampleFigure(2445501, 1000), 2446u);
    EXPECT_EQ(SampleFigure(2445500, 1000), 2445u);  // a half does not round up
    EXPECT_EQ(SampleFigure(2445499, 1000), 2445u);
    EXPECT_EQ(SampleFigure(5, 0), 0u);
    EXPECT_EQ(BitScanCycles(5) * 4000, 172000u);
    EXPECT_EQ(BitScanCycles(1), 115u);
    EXPECT_EQ(BitScanCycles(15), 38u);
}

TEST(ClockRulesTest, MethodChoiceAndAveraging)
{
    const struct {
        unsigned family;
        DWORD features;
        ClockMethod method;
        uint32_t runCycles;
    } plans[] = {
        {5, 0x10, ClockMethod::TimeStamp, 172000},
        {6, 0xFFFFFFFF, ClockMethod::TimeStamp, 152000},
        {5, 0, ClockMethod::BitScan, 172000},             // a Pentium without the counter: 43 x 4000
        {4, 0xFFFFFFEF, ClockMethod::BitScan, 188000},    // every flag but the counter's
        {1, 0, ClockMethod::BitScan, 460000},             // the class codes have costs too
        {3, 0, ClockMethod::BitScan, 460000},
        {15, 0, ClockMethod::BitScan, 152000},            // past the table: costs as family 11
    };
    for (const auto& row : plans) {
        const ClockPlan plan = PlanClockMeasurement(row.family, row.features);
        EXPECT_EQ(plan.method, row.method) << row.family << " " << row.features;
        EXPECT_EQ(plan.bitScanRunCycles, row.runCycles) << row.family;
    }
    const struct {
        std::vector<uint32_t> figures;
        int32_t average;
    } averages[] = {
        {{2445, 2445, 2445, 2445, 2445, 2445, 2445, 2445, 2445, 2445}, 2445},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5},               // 55 / 10, truncated
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 0},
        {{0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0}, 858993459},  // no 32-bit overflow
        {{}, 0},
    };
    for (const auto& row : averages)
        EXPECT_EQ(AverageClockFigures(row.figures.data(), row.figures.size()), row.average) << row.figures.size();
}

// The clock the kernel measured for this processor ("cpu MHz" of
// /proc/cpuinfo); 0 when there is none.
double KernelMhz()
{
    UniqueFileHandle file(CreateFileA("Z:\\proc\\cpuinfo", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!file) return 0;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    const size_t line = text.find("cpu MHz");
    if (line == std::string::npos) return 0;
    const size_t colon = text.find(':', line);
    return colon == std::string::npos ? 0 : std::atof(text.c_str() + colon + 1);
}

// Time-stamp cycles of the fastest of ten runs, as the methods take them.
uint64_t FastestRunCycles(void (*run)())
{
    uint64_t fastest = ~0ull;
    for (int i = 0; i < 10; ++i) {
        const uint64_t start = __rdtsc();
        run();
        const uint64_t cycles = __rdtsc() - start;
        if (cycles < fastest) fastest = cycles;
    }
    return fastest;
}

// Each method runs here; figures are held against the kernel's clock with
// a tolerance that covers the counter's resolution, never against a time.
// Other programs share the processor (the suite's own fuzz targets run
// beside it), so a check that a disturbed run spoilt is taken again, a
// moment later, for a few seconds at most.
class ClockOnThisMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        kernel_ = KernelMhz();
        if (kernel_ <= 0) GTEST_SKIP() << "no clock figure from the kernel";
    }
    template <typename Check>
    static void Undisturbed(Check check)
    {
        std::string why;
        for (int attempt = 0; attempt < 30; ++attempt) {
            why.clear();
            if (check(why)) return;
            Sleep(100);
        }
        ADD_FAILURE() << why;
    }
    double kernel_ = 0;
};

TEST_F(ClockOnThisMachine, TimeStampMethodAveragesTenMeasurements)
{
    const ClockPlan plan = PlanClockMeasurement(6, 0x10);
    Undisturbed([&](std::string& why) {
        uint32_t figures[kClockMeasurements] = {};
        const int32_t average = MeasureAveragedClock(plan, figures);
        EXPECT_EQ(average, AverageClockFigures(figures, kClockMeasurements));
        for (uint32_t figure : figures)
            if (std::fabs(figure - kernel_) > kernel_ * 0.03) why += " " + std::to_string(figure);
        return why.empty();
    });
    const int32_t raw = GetCpuClockRaw();  // this processor has the counter
    EXPECT_NEAR(raw, kernel_, kernel_ * 0.03);
}

TEST_F(ClockOnThisMachine, BitScanMethodAveragesTenMeasurements)
{
    // Planned as for a processor without the counter: ten real bit-scan
    // measurements of C = 152000 cycles a run. This processor runs the
    // scans faster than the family's cost, so the figure itself is not
    // the clock; the run time it implies (C / figure microseconds) is held
    // against the run's time by the kernel's clock.
    const ClockPlan plan = PlanClockMeasurement(6, 0);
    ASSERT_EQ(plan.method, ClockMethod::BitScan);
    Undisturbed([&](std::string& why) {
        const double runMicroseconds = FastestRunCycles(RunBitScans) / kernel_;
        uint32_t figures[kClockMeasurements] = {};
        const int32_t average = MeasureAveragedClock(plan, figures);
        EXPECT_EQ(average, AverageClockFigures(figures, kClockMeasurements));
        for (uint32_t figure : figures) {
            // 0: the run came to less than a microsecond.
            // A busy neighbour stretches a run: a quarter of slack beyond
            // the resolution, still far from a wrong unit or average.
            const double slack = 2.0 + runMicroseconds / 4;
            const bool fits = figure == 0 ? runMicroseconds < 2.0
                                          : std::fabs(static_cast<double>(plan.bitScanRunCycles) / figure -
                                                      runMicroseconds) < slack;
            if (!fits) why += " " + std::to_string(figure) + " for a run of " + std::to_string(runMicroseconds) + " us";
        }
        return why.empty();
    });
}

TEST_F(ClockOnThisMachine, LoopMethodWithThisProcessorsCost)
{
    // 176,000 loop steps take long enough for the figure, with this
    // processor's own cost of a run, to be its clock. The cost is counted
    // in time-stamp ticks while the core's own speed may change between
    // the two runs (turbo, a busy neighbour), hence the wider margin. A
    // core still speeding up runs the first count slower than the timed
    // runs: the cost is counted again after them, and the faster count
    // taken (the figure is the cost over the fastest run's time).
    Undisturbed([&](std::string& why) {
        const uint64_t before = FastestRunCycles(RunNopLoop);
        const uint32_t figure = MeasureCpuClockLoop(static_cast<uint32_t>(before));
        const uint64_t after = FastestRunCycles(RunNopLoop);
        const double atFastest = static_cast<double>(figure) * static_cast<double>(std::min(before, after)) /
                                 static_cast<double>(before);
        if (std::fabs(atFastest - kernel_) > kernel_ * 0.10) why = std::to_string(atFastest) + " MHz";
        return why.empty();
    });
    EXPECT_EQ(MeasureCpuClockLoop(0), 0u);
}

TEST(DiskTest, Fat32Table)
{
    const struct {
        double megabytes;
        int cluster;
    } rows[] = {{511.9, 512}, {512.0, 4096}, {8191.9, 4096}, {8192.0, 8192}, {16384.0, 16384},
                {20000.0, 16384}, {32767.9, 16384}, {32768.0, 32768}, {0.0, 512}};
    for (const auto& row : rows) EXPECT_EQ(Fat32ClusterSize(row.megabytes), row.cluster) << row.megabytes;
}

TEST(DiskTest, DrivesOnThisWindows)
{
    double total = -1, free = -1;
    int cluster = -1;
    EXPECT_TRUE(GetDiskSpace("C:\\", &total, &free, &cluster));
    EXPECT_GT(total, 0.0);
    EXPECT_GT(cluster, 0);
    EXPECT_FALSE(GetDiskSpace("Q:\\", &total, &free, &cluster));
    EXPECT_EQ(total, 0.0);
    EXPECT_EQ(free, 0.0);
    EXPECT_EQ(cluster, 0);
}

TEST(DiskTest, Windows98TakesTheExtendedSizes)
{
    // Wine caps the classic query at 2 GB under win98.
    const std::string xp = test::SysinfoJsonAs("winxp"), w98 = test::SysinfoJsonAs("win98");
    const size_t xpDisk = xp.find("\"root\":\"C:\\\\\""), w98Disk = w98.find("\"root\":\"C:\\\\\"");
    ASSERT_NE(xpDisk, std::string::npos) << xp;
    ASSERT_NE(w98Disk, std::string::npos) << w98;
    const long long xpTotal = test::JsonNumber(xp.substr(xpDisk), "total_mb");
    const long long w98Total = test::JsonNumber(w98.substr(w98Disk), "total_mb");
    EXPECT_EQ(w98Total, xpTotal);  // the extended query answered, not the capped classic one
    EXPECT_NE(w98.substr(w98Disk).find("\"result\":true"), std::string::npos);
}

// The maker's tool files in the prefix's c:\kbtools.
class KbTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryA("c:\\kbtools", nullptr);
        DeleteFileA(kModelFile);
        DeleteFileA(kHardwareList);
    }
    void TearDown() override
    {
        DeleteFileA(kModelFile);
        DeleteFileA(kHardwareList);
        RemoveDirectoryA("c:\\kbtools");
    }
    struct Result {
        BOOL found;
        std::string code, name, number, note;
    };
    static Result Model()
    {
        char code[128] = "x", name[128] = "x", number[128] = "x", note[128] = "x";
        const BOOL found = GetMachineModel(code, name, number, note);
        return {found, code, name, number, note};
    }
};

TEST_F(KbTools, ModelFileAndHardwareList)
{
    Result r = Model();
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.code + r.name + r.number + r.note, "");

    test::WriteFileBytes(kModelFile, "");
    EXPECT_FALSE(Model().found);

    test::WriteFileBytes(kModelFile, "  PC-X1  \r\nignored\r\n");
    test::WriteFileBytes(kHardwareList,
                         "PC-X0\tOther\tN0\r\n"
                         "PC-X1\tOnly two fields\r\n"       // passed over
                         "PC-X1\t Desk X1 \t PN-1/PN-2 \r\n"
                         "PC-X1\tLater\tPN-9\r\n");
    r = Model();
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.code, "  PC-X1  ");  // as read, not trimmed
    EXPECT_EQ(r.name, "Desk X1");
    EXPECT_EQ(r.number, "PN-1/PN-2");
    EXPECT_EQ(r.note, "");

    test::WriteFileBytes(kHardwareList, "PC-X1\tDesk\tPN\t note one \tmore\tfields \r\n");
    r = Model();
    EXPECT_EQ(r.note, "note one \tmore\tfields");

    // A code the list lacks is not found.
    test::WriteFileBytes(kModelFile, "KB-A10\r\n");
    EXPECT_FALSE(Model().found);
}

TEST_F(KbTools, BuiltInTableWithoutTheList)
{
    // The shipped table holds no rows until the site adds its own.
    EXPECT_STREQ(kMachineModels[0].code, "EOF");
    test::WriteFileBytes(kModelFile, " KB-A10\r\n");
    const Result r = Model();
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.code, " KB-A10");
    EXPECT_EQ(r.name + r.number + r.note, "");
}

TEST(MachineModelFilesTest, ToolFilesThatAreDevicesAreNotRead)
{
    test::ScratchDir dir;
    const std::string modelFile = dir.File("model.kbm");
    test::WriteFileBytes(modelFile, "PC-X1\r\n");
    const auto model = [](const std::string& modelPath, const char* listPath) {
        char code[128] = "x", name[128] = "x", number[128] = "x", note[128] = "x";
        const BOOL found = GetMachineModelFrom(modelPath.c_str(), listPath, code, name, number, note);
        return std::make_pair(found, std::string(code) + "|" + name + "|" + number + "|" + note);
    };
    // The hardware list a device (Wine's Z: drive reaches /dev): read as if
    // it were missing, so the built-in table decides; never read for ever
    // (/dev/zero) or as a list of random bytes (/dev/urandom).
    for (const char* device : {"Z:\\dev\\zero", "Z:\\dev\\urandom", "NUL", "C:\\kbtools\\COM1"})
        EXPECT_EQ(model(modelFile, device), std::make_pair(FALSE, std::string("PC-X1|||"))) << device;
    // The model file a device: no model code at all.
    EXPECT_EQ(model("Z:\\dev\\zero", "Z:\\dev\\zero"), std::make_pair(FALSE, std::string("|||")));
}

// A table shaped as a site fills it: a code holding "/", a code in two rows.
const MachineModelRow kFixtureModels[] = {
    {"KB-A10", "\x83\x66\x83\x58\x83\x4E\x83\x67\x83\x62\x83\x76 A10", "KB1010A"},  // デスクトップ A10
    {"KB-N20/J", "\x83\x6D\x81\x5B\x83\x67 N20 (J)", "KB2020J/KB2020JX"},                  // ノート N20 (J)
    {"KB-N20/J", "\x83\x6D\x81\x5B\x83\x67 N20 (W)", "KB2020W"},
    {"KB-T30", "T30", "KB3030T"},
    {"KB-A11", "A11", "KB1011A/KB1011B/KB1011C"},
    {"EOF", "", ""},
    {"KB-X99", "after the end", "KB9999"},
};

TEST(MachineModelTableTest, Lookup)
{
    const struct {
        const char* code;
        const char* number;  // null: not found
    } rows[] = {
        {"KB-A10", "KB1010A"},
        {"KB-N20/J", "KB2020J/KB2020JX"},  // the first of two rows
        {"KB-A11", "KB1011A/KB1011B/KB1011C"},
        {"KB-N20", nullptr},               // the whole code, "/" included
        {"kb-a10", nullptr},               // exact case
        {"EOF", nullptr},                  // the end row names no model
        {"KB-X99", nullptr},               // nothing past the end row
        {"", nullptr},
    };
    for (const auto& row : rows) {
        MachineModel model;
        model.note = "stale";
        const bool found = LookUpModelTable(kFixtureModels, row.code, model);
        EXPECT_EQ(found, row.number != nullptr) << row.code;
        if (!found) continue;
        EXPECT_EQ(model.productNumber, row.number) << row.code;
        EXPECT_EQ(model.note, "") << row.code;
    }
    MachineModel model;
    ASSERT_TRUE(LookUpModelTable(kFixtureModels, "KB-N20/J", model));
    EXPECT_EQ(model.name, "\x83\x6D\x81\x5B\x83\x67 N20 (J)");
}

}  // namespace
