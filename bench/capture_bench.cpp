// Capture speed and memory against plain baselines, measured in turns in
// the same run:
//   B: the files read and split into a std::vector<std::string> of lines;
//   A: the files opened, read in 64 KiB blocks into one reused buffer, closed;
//   F: each file read whole into fresh memory, its pages brought in the way
//      the capture brings in a fresh record's.
// Usage: capture_bench [--quick]; exits 1 when a goal is missed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cfgfile/capture_buffers.h"
#include "cfgfile/cfg_file_capture.h"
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
    ~Files()
    {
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
    const int scale = quick ? 10 : 1;
    const int rounds = quick ? 3 : 7;
    Goals goals;
    // The product's core library is in the process already, so each capture
    // finds its log target at once; here there is none, and looking for it
    // on disk (about 3 ms) would be timed with every capture.
    const LogBridgeScope logging;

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
        Timings capture, read;
        TimeInTurns(rounds, capture, [&] { CaptureOnce(candidates); }, read, [&] { BaselineRead(files); });
        PrintRatio(goals, "2000 files of 1 KB", capture, "A", read, 1.2);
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
