// Capture speed and memory against plain baselines, measured in turns in
// the same run:
//   B: the files read and split into a std::vector<std::string> of lines;
//   A: the files opened, read in 64 KiB blocks into one reused buffer, closed;
//   F: each file read whole into fresh memory, its pages brought in the way
//      the capture brings in a fresh record's;
//   S: A, and each file's status read as the capture reads it (times,
//      attributes and size of the open file).
// Usage: capture_bench [--quick]; exits 1 when a goal is missed.
//        capture_bench --profile: where a small file's time goes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cfgfile/capture_buffers.h"
#include "cfgfile/cfg_file_capture.h"
#include "classlib/file.h"
#include "classlib/module_function.h"
#include "classlib/string_pool.h"
#include "classlib/unique_resource.h"
#include "util/log_bridge.h"

namespace {

std::string MakeFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "vsk_bench_" + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::string TextOfSize(size_t size, unsigned seed)
{
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        const size_t length = 30 + (seed = seed * 1103515245u + 12345u) % 21;  // about 40 bytes
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + (seed >> (i % 16)) % 26);
        text += "\r\n";
    }
    return text;
}

class Files {
public:
    Files(const char* set, int count, size_t size, bool text)
    {
        const std::string folder = MakeFolder(set);
        for (int i = 0; i < count; ++i) {
            const std::string path = folder + "f" + std::to_string(i) + (text ? ".txt" : ".bin");
            WriteWholeFile(path, text ? TextOfSize(size, static_cast<unsigned>(i + 1)) : std::string(size, static_cast<char>(i)));
            paths.push_back(path);
        }
    }
    // Some of another set's files, which stay that set's.
    Files(const Files& whole, size_t first, size_t count)
        : paths(whole.paths.begin() + static_cast<std::ptrdiff_t>(first),
                whole.paths.begin() + static_cast<std::ptrdiff_t>(first + count)),
          owned_(false)
    {
    }
    ~Files()
    {
        if (owned_)
            for (const std::string& path : paths) DeleteFileA(path.c_str());
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    std::vector<CString> Candidates(const char* prefix) const
    {
        std::vector<CString> candidates;
        for (const std::string& path : paths) candidates.emplace_back((prefix + path).c_str());
        return candidates;
    }

    std::vector<std::string> paths;

private:
    bool owned_ = true;
};

HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

size_t BaselineRead(const Files& files)
{
    static std::vector<char> block(65536);
    size_t total = 0;
    for (const std::string& path : files.paths) {
        UniqueFileHandle file(OpenForReading(path));
        DWORD got = 0;
        while (ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) total += got;
    }
    return total;
}

// The pieces of a small file's capture, each step adding one to those
// before it.
enum class ReadStep { kRead, kStatus, kDeviceCheck, kFullPath };

size_t ReadInSteps(const Files& files, ReadStep last)
{
    static std::vector<char> block(65536);
    size_t total = 0;
    for (const std::string& path : files.paths) {
        if (last >= ReadStep::kFullPath) {  // CFile::Open keeps the full path
            char full[MAX_PATH];
            char* filePart = nullptr;
            total += GetFullPathNameA(path.c_str(), sizeof full, full, &filePart);
        }
        UniqueFileHandle handle(OpenForReading(path));
        if (last >= ReadStep::kDeviceCheck) total += GetFileType(handle.Get());
        DWORD got = 0;
        while (ReadFile(handle.Get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0)
            total += got;
        if (last >= ReadStep::kStatus) {
            CFile file;
            file.Attach(std::move(handle), path.c_str());
            CFileStatus status;
            file.GetStatus(status);
            total += static_cast<size_t>(status.m_size);
        }
    }
    return total;
}

size_t BaselineReadWithStatus(const Files& files) { return ReadInSteps(files, ReadStep::kStatus); }

size_t BaselineFreshRead(const Files& files)
{
    std::vector<uint8_t*> held;
    size_t total = 0;
    for (const std::string& path : files.paths) {
        UniqueFileHandle file(OpenForReading(path));
        const DWORD size = GetFileSize(file.Get(), nullptr);
        auto* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
        PopulatePages(bytes, size);
        DWORD got = 0;
        ReadFile(file.Get(), bytes, size, &got, nullptr);
        total += got;
        held.push_back(bytes);
    }
    for (uint8_t* bytes : held) std::free(bytes);
    return total;
}

size_t BaselineLines(const Files& files)
{
    std::vector<char> block(65536);
    size_t lines = 0;
    for (const std::string& path : files.paths) {
        std::vector<std::string> split;
        std::string line;
        UniqueFileHandle file(OpenForReading(path));
        DWORD got = 0;
        while (ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) {
            for (DWORD i = 0; i < got; ++i) {
                const char c = block[i];
                if (c == '\n') {
                    split.push_back(line);
                    line.clear();
                } else if (c != '\r') {
                    line += c;
                }
            }
        }
        if (!line.empty()) split.push_back(line);
        lines += split.size();
    }
    return lines;
}

// A capture whose list is freed at its end, the byte buffers with it.
void CaptureOnce(const std::vector<CString>& candidates)
{
    CCfgFileList list;
    CaptureCandidates(candidates, list);
}

// Captures as GetCfgFileInfo does one after another: the previous list's
// byte buffers are kept for the next.
class RepeatedCapture {
public:
    void operator()(const std::vector<CString>& candidates)
    {
        if (previous_) KeepByteBuffers(*previous_);
        previous_ = std::make_unique<CCfgFileList>();
        CaptureCandidates(candidates, *previous_);
    }
    void Reset() { previous_.reset(); }

private:
    std::unique_ptr<CCfgFileList> previous_;
};

size_t LineCount(const CCfgFileList& list)
{
    size_t lines = 0;
    for (POSITION p = list.GetHeadPosition(); p;) lines += static_cast<size_t>(CCfgFileList::GetNext(p)->m_saLines.GetSize());
    return lines;
}

// Where a small file's time goes. Each step adds one piece of the capture's
// work to the step before; the files are taken 50 at a time, every step
// timed in turns on the same 50 and its fastest turn kept, so that the
// machine's other work counts as little as it can (the capture's own start
// and end then fall on every 50 files). Then single calls on one open
// file: those the capture makes, those older Windows make in their place,
// and the one that would give times, attributes and size at once.
void Profile()
{
    const int count = 2000;
    const size_t group = 50;
    const Files files("small", count, 1024, true);
    struct Step {
        const char* what;
        std::function<void(const Files&, const std::vector<CString>&)> run;
        double seconds;
    };
    const auto reading = [](ReadStep last) {
        return [last](const Files& some, const std::vector<CString>&) { ReadInSteps(some, last); };
    };
    std::vector<Step> steps = {
        {"open, read, close (A)", reading(ReadStep::kRead), 0},
        {"and the status (S)", reading(ReadStep::kStatus), 0},
        {"and the device check", reading(ReadStep::kDeviceCheck), 0},
        {"and the full path name", reading(ReadStep::kFullPath), 0},
        {"the capture", [](const Files&, const std::vector<CString>& candidates) { CaptureOnce(candidates); }, 0},
    };
    for (size_t first = 0; first < files.paths.size(); first += group) {
        const Files some(files, first, group);
        const auto candidates = some.Candidates("");
        std::vector<Timings> timed(steps.size());
        for (int round = 0; round < 15; ++round)
            for (size_t i = 0; i < steps.size(); ++i)
                timed[i].seconds.push_back(TimeOnce([&] { steps[i].run(some, candidates); }));
        for (size_t i = 0; i < steps.size(); ++i) steps[i].seconds += timed[i].Min();
    }
    std::printf("%d files of 1 KB, per file, fastest of 15 turns in groups of %zu:\n", count, group);
    for (const Step& step : steps)
        std::printf("  %-28s %6.1f us, %+5.1f us over A\n", step.what, step.seconds / count * 1e6,
                    (step.seconds - steps[0].seconds) / count * 1e6);

    UniqueFileHandle file(OpenForReading(files.paths[0]));
    const HANDLE handle = file.Get();
    const char* const path = files.paths[0].c_str();
    using BasicQuery = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    using NtQuery = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);
    const auto basicQuery = GetProcAddressAs<BasicQuery>(GetModuleHandleA("KERNEL32.DLL"), "GetFileInformationByHandleEx");
    const auto ntQuery = GetProcAddressAs<NtQuery>(GetModuleHandleA("NTDLL.DLL"), "NtQueryInformationFile");
    struct Call {
        const char* what;
        int times;
        std::function<DWORD()> call;
    };
    const std::vector<Call> calls = {
        {"GetFileInformationByHandleEx", 20000, [&]() -> DWORD {
             struct { LARGE_INTEGER times[4]; DWORD attributes; } basic;  // FILE_BASIC_INFO
             return basicQuery && basicQuery(handle, 0, &basic, sizeof basic) ? basic.attributes : 0;
         }},
        {"GetFileSize", 20000, [&] { return GetFileSize(handle, nullptr); }},
        {"GetFileType", 20000, [&] { return GetFileType(handle); }},
        {"GetFullPathNameA", 20000, [&] {
             char full[MAX_PATH];
             char* filePart = nullptr;
             return GetFullPathNameA(path, sizeof full, full, &filePart);
         }},
        {"GetFileTime", 20000, [&]() -> DWORD {
             FILETIME created, accessed, written;
             return GetFileTime(handle, &created, &accessed, &written);
         }},
        {"GetFileAttributesA", 2000, [&] { return GetFileAttributesA(path); }},
        // FileNetworkOpenInformation: times, attributes and size in one call.
        {"NtQueryInformationFile", 2000, [&]() -> DWORD {
             ULONG_PTR status[2];
             struct { LARGE_INTEGER times[4], allocated, size; ULONG attributes; } open;
             return ntQuery ? static_cast<DWORD>(ntQuery(handle, status, &open, sizeof open, 34)) : 0;
         }},
    };
    std::printf("one call on an open file (or its path), fastest of 5 runs:\n");
    volatile DWORD sink = 0;
    for (const Call& call : calls) {
        Timings timed;
        for (int run = 0; run < 5; ++run)
            timed.seconds.push_back(TimeOnce([&] { for (int i = 0; i < call.times; ++i) sink = sink + call.call(); }));
        std::printf("  %-28s %6.2f us\n", call.what, timed.Min() / call.times * 1e6);
    }
}

// Cost per unit at every size against the smallest's; linear when the
// largest stays within the limit. Against a baseline run at each size, the
// cost is the quotient of the two, so that the platform's own growth is
// not counted.
void PrintGrowth(Goals& goals, const char* what, const char* unit, const std::vector<size_t>& sizes,
                 const std::vector<double>& seconds, double limit, const std::vector<double>& baseline = {},
                 const char* baselineName = nullptr)
{
    const auto costAt = [&](size_t i) {
        const double perUnit = seconds[i] / static_cast<double>(sizes[i]);
        return baseline.empty() ? perUnit : perUnit / (baseline[i] / static_cast<double>(sizes[i]));
    };
    const double first = costAt(0);
    double worst = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double relative = costAt(i) / first;
        if (relative > worst) worst = relative;
        std::printf("%-30s %6zu %s: %.3f s, per %s %.2f x the first", what, sizes[i], unit, seconds[i], unit,
                    seconds[i] / static_cast<double>(sizes[i]) / (seconds[0] / static_cast<double>(sizes[0])));
        if (!baseline.empty())
            std::printf("; %s %.3f s, per %s %.2f x the first; over %s %.2f x the first's", baselineName,
                        baseline[i], unit, baseline[i] / static_cast<double>(sizes[i]) /
                        (baseline[0] / static_cast<double>(sizes[0])), baselineName, relative);
        std::printf("\n");
    }
    std::printf("%-30s cost per %s%s%s at most %.2f x the smallest's (goal <= %.2f) %s\n", what, unit,
                baseline.empty() ? "" : " over ", baseline.empty() ? "" : baselineName, worst, limit,
                Goals::Verdict(goals.AtMost(worst, limit)));
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const bool profile = argc > 1 && std::strcmp(argv[1], "--profile") == 0;
    const int scale = quick ? 10 : 1;
    const int rounds = quick ? 3 : 7;
    Goals goals;
    // The product's core library is in the process already, so each capture
    // finds its log target at once; here there is none, and looking for it
    // on disk (about 3 ms) would be timed with every capture.
    const LogBridgeScope logging;
    if (profile) {
        Profile();
        return 0;
    }

    {
        const Files files("text", 200 / scale, 512 * 1024, true);
        const auto candidates = files.Candidates("");
        Timings capture, lines;
        TimeInTurns(rounds, capture, [&] { CaptureOnce(candidates); }, lines, [&] { BaselineLines(files); });
        PrintRatio(goals, "200 text files of 0.5 MB", capture, "B", lines, 0.35);
    }
    TrimStringPool();
    {
        const size_t textSize = 64u * 1024 * 1024 / scale;
        const Files files("peak", 16, textSize / 16, true);
        const auto candidates = files.Candidates("");
        const size_t before = PrivateBytes();
        auto list = std::make_unique<CCfgFileList>();
        CaptureCandidates(candidates, *list);
        const size_t held = PrivateBytes() - before;
        const size_t lines = LineCount(*list);
        list.reset();
        TrimStringPool();
        const double ratio = static_cast<double>(held) / static_cast<double>(textSize);
        std::printf("%-30s %.1f MB of text (%zu lines) held in %.1f MB: ratio %.2f (goal <= 1.60) %s\n",
                    "memory of a text capture", textSize / 1048576.0, lines, held / 1048576.0, ratio,
                    Goals::Verdict(goals.AtMost(ratio, 1.6)));
    }
    {
        const Files files("binary", 20 / scale, 5 * 1024 * 1024, false);
        const auto candidates = files.Candidates("<BIN>");
        Timings first, fresh;
        TimeInTurns(rounds, first, [&] { CaptureOnce(candidates); }, fresh, [&] { BaselineFreshRead(files); });
        PrintRatio(goals, "20 binary files of 5 MB, first", first, "F", fresh, 1.1);

        RepeatedCapture repeated;
        repeated(candidates);
        Timings repeat, reused;
        TimeInTurns(rounds, repeat, [&] { repeated(candidates); }, reused, [&] { BaselineRead(files); });
        repeated.Reset();
        ReleaseKeptByteBuffers();
        PrintRatio(goals, "20 binary files of 5 MB, repeat", repeat, "A", reused, 1.6);
    }
    {
        const Files files("small", 2000 / scale, 1024, true);
        const auto candidates = files.Candidates("");
        // A turn takes a second: twice the rounds, for minima that hold.
        Timings capture, read, status;
        TimeInTurns(2 * rounds, capture, [&] { CaptureOnce(candidates); }, read, [&] { BaselineRead(files); }, status,
                    [&] { BaselineReadWithStatus(files); });
        PrintRatio(goals, "2000 files of 1 KB", capture, "A", read, 1.15);
        PrintRatioBeside("2000 files of 1 KB, status", capture, "S", status);
    }
    TrimStringPool();
    {
        std::vector<size_t> sizes;
        std::vector<double> seconds;
        for (size_t megabytes : {50u, 100u, 200u, 300u}) {
            const Files files("linear", 10, megabytes * 1024 * 1024 / scale / 10, true);
            const auto candidates = files.Candidates("");
            Timings capture;
            for (int i = 0; i < 3; ++i) capture.seconds.push_back(TimeOnce([&] { CaptureOnce(candidates); }));
            sizes.push_back(megabytes / scale);
            seconds.push_back(capture.Min());
            TrimStringPool();
        }
        PrintGrowth(goals, "text capture growth", "MB", sizes, seconds, 1.3);
    }
    {
        // Opening a file in one folder of 10,000 is the platform's cost,
        // and so is the load of the machine while each count runs: A, timed
        // in turns at the same count, grows with both. The capture's own
        // growth is its cost over A's at each count.
        std::vector<size_t> sizes;
        std::vector<double> seconds, baseline;
        for (int count : {1000, 10000}) {
            const Files files("many", count / scale, 1024, true);
            const auto candidates = files.Candidates("");
            Timings capture, read;
            TimeInTurns(3, capture, [&] { CaptureOnce(candidates); }, read, [&] { BaselineRead(files); });
            sizes.push_back(static_cast<size_t>(count / scale));
            seconds.push_back(capture.Min());
            baseline.push_back(read.Min());
        }
        PrintGrowth(goals, "small files growth", "file", sizes, seconds, 1.3, baseline, "A");
    }
    return goals.ExitCode();
}
