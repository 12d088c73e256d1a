// Capture throughput against two plain baselines in the same run:
//   A: the files read with CreateFileA/ReadFile in 64 KiB blocks;
//   B: the files read and split into a std::vector<std::string> of lines.
// Usage: capture_bench [--quick]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_capture.h"
#include "bench/bench_support.h"
#include "util/unique_resource.h"

namespace {

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string g_folder;

std::string MakeFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "vsk_bench_" + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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

std::vector<std::string> MakeFiles(const char* set, int count, size_t size, bool text)
{
    const std::string folder = MakeFolder(set);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "f" + std::to_string(i) + (text ? ".txt" : ".bin");
        std::string bytes = text ? TextOfSize(size, static_cast<unsigned>(i + 1)) : std::string(size, static_cast<char>(i));
        WriteFile(path, bytes);
        paths.push_back(path);
    }
    return paths;
}

void RemoveFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) DeleteFileA(path.c_str());
}

size_t BaselineRead(const std::vector<std::string>& paths)
{
    std::vector<char> block(65536);
    size_t total = 0;
    for (const std::string& path : paths) {
        UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        DWORD got = 0;
        while (ReadFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) total += got;
    }
    return total;
}

size_t BaselineLines(const std::vector<std::string>& paths)
{
    std::vector<char> block(65536);
    size_t lines = 0;
    for (const std::string& path : paths) {
        std::vector<std::string> split;
        std::string line;
        UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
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

size_t Capture(const std::vector<std::string>& paths, const char* prefix)
{
    std::vector<CString> candidates;
    for (const std::string& path : paths) candidates.emplace_back((prefix + path).c_str());
    CCfgFileList list;
    CaptureCandidates(candidates, list);
    size_t items = 0;
    for (POSITION p = list.GetHeadPosition(); p;) {
        const CCfgFileData* record = CCfgFileList::GetNext(p);
        items += static_cast<size_t>(record->m_saLines.GetSize()) + static_cast<size_t>(record->m_nByteCount);
    }
    return items;
}

template <typename F>
double Best(F f, int rounds = 3)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const double start = Now();
        f();
        const double elapsed = Now() - start;
        if (elapsed < best) best = elapsed;
    }
    return best;
}


void Ratio(const char* what, double capture, double baseline, const char* baselineName, double limit)
{
    std::printf("%-34s capture %7.3f s  %s %7.3f s  ratio %.2f (goal <= %.1f) %s\n", what, capture, baselineName,
                baseline, capture / baseline, limit, capture / baseline <= limit ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int scale = quick ? 10 : 1;

    {
        const auto files = MakeFiles("text", 200 / scale, 512 * 1024, true);
        const double b = Best([&] { BaselineLines(files); });
        const double c = Best([&] { Capture(files, ""); });
        Ratio("200 text files of 0.5 MB", c, b, "B", 1.0);
        RemoveFiles(files);
    }
    {
        const auto files = MakeFiles("binary", 20 / scale, 5 * 1024 * 1024, false);
        const double a = Best([&] { BaselineRead(files); });
        const double c = Best([&] { Capture(files, "<BIN>"); });
        Ratio("20 binary files of 5 MB", c, a, "A", 1.3);
        RemoveFiles(files);
    }
    {
        const auto files = MakeFiles("small", 2000 / scale, 1024, true);
        const double a = Best([&] { BaselineRead(files); });
        const double c = Best([&] { Capture(files, ""); });
        Ratio("2000 files of 1 KB", c, a, "A", 2.0);
        RemoveFiles(files);
    }
    {
        // Peak memory of one text capture against the text's size.
        const size_t textSize = 64u * 1024 * 1024 / scale;
        const auto files = MakeFiles("peak", 16, textSize / 16, true);
        const size_t before = PrivateBytes();
        std::vector<CString> candidates;
        for (const std::string& path : files) candidates.emplace_back(path.c_str());
        auto list = std::make_unique<CCfgFileList>();
        CaptureCandidates(candidates, *list);
        const size_t held = PrivateBytes() - before;
        list.reset();
        std::printf("%-34s %.1f MB of text held in %.1f MB: ratio %.2f (goal <= 2.0) %s\n", "memory of a text capture",
                    textSize / 1048576.0, held / 1048576.0, static_cast<double>(held) / textSize,
                    held <= 2 * textSize ? "ok" : "MISSED");
        RemoveFiles(files);
    }
    {
        // Growth from 50 to 300 MB of text.
        double first = 0;
        for (size_t megabytes : {50u, 100u, 200u, 300u}) {
            const size_t size = megabytes * 1024 * 1024 / scale;
            const auto files = MakeFiles("linear", 10, size / 10, true);
            const double c = Best([&] { Capture(files, ""); }, 1);
            if (first == 0) first = c / megabytes;
            std::printf("%-34s %4zu MB: %7.3f s, %6.1f MB/s, per MB %.2f x the 50 MB rate\n", "text capture growth",
                        megabytes / scale, c, (size / 1048576.0) / c, (c / megabytes) / first);
            RemoveFiles(files);
        }
    }
    return 0;
}
