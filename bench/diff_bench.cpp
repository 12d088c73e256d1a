// Data and in-process figures for the capture comparison.
//   diff_bench make DIR   writes, under DIR (a Windows path):
//     old\, new\          two folder trees: 1,000 text files of 1,000 lines
//                         with 1 % of the lines changed, and 20 binary files
//                         of 1 MB with 10 changed ranges each
//     old.arc, new.arc    the same files as two stored captures
//     few_new\, few_new.arc
//                         the old tree with 10 of its text files changed as
//                         in new\ (1 % of the files), the rest equal
//     short_old\, short_new\, short_old.arc, short_new.arc
//                         1,000 text files of 1,000 lines of 20 bytes, 3
//                         lines of each changed, and the binary files of
//                         old\ and new\ beside them
//     hundred_old\, hundred_new\, hundred_old.arc, hundred_new.arc
//                         the first 100 text files and 2 binary files of
//                         old\ and new\ beside them
//     files_N_old.arc, files_N_new.arc
//                         N = 1000, 5000 text files of 1,000 lines, 1 %
//                         changed (captures only)
//     big_old.txt/.arc, big_new.txt/.arc
//                         one 200,000-line file, 10 lines changed
//     lines_N_old.arc, lines_N_new.arc
//                         N = 250000, 500000, 1000000 lines, 10 changed,
//                         and N = base: one line, the same
//   diff_bench capture FILE
//                         one stored capture of 2,000 text files of 83 lines
//                         (166,000 lines), for the report and page figures
//   diff_bench pages DIR  page_old.arc, page_new.arc under DIR: ten text files
//                         of 30,000 lines (300,000 lines), in each of which
//                         every third run of ten lines is changed, so the
//                         diff has 100,000 changed lines on each side, in
//                         10,000 hunks; for the diff page against the show
//                         page of the new capture
//   diff_bench profile OLD NEW
//                         mapping two stored captures, indexing and
//                         comparing them at once, and formatting the
//                         report, timed
//   diff_bench core [--quick]
//                         the comparison alone in memory at 250k, 500k and
//                         1M lines: time per line
//   diff_bench quality OLD NEW
//                         the changed lines of the line comparison of two
//                         text files (LF-ended lines), and its time
//   diff_bench memory COMMAND OUT
//                         the peak private bytes of COMMAND (a command
//                         line), its output in OUT, and the output's size
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cfgfile/cfg_file_compare.h"
#include "classlib/archive.h"
#include "classlib/unique_resource.h"
#include "host/stored/capture_source.h"
#include "host/output/diff_view.h"
#include "tests/support/record_builder.h"

namespace {

constexpr int kTextFiles = 1000;
constexpr int kLinesPerFile = 1000;
constexpr int kChangedPerFile = 10;  // 1 %
constexpr int kFewFilesEvery = 100;  // 1 % of the files changed
constexpr int kShortLineBytes = 20;
constexpr int kShortChangedPerFile = 3;
constexpr int kHundredFiles = 100;
constexpr int kHundredBinaries = 2;
constexpr int kBinaryFiles = 20;
constexpr uint32_t kBinarySize = 1u << 20;
constexpr int kRangesPerBinary = 10;
constexpr int kBigLines = 200000;
constexpr int kBigChanged = 10;
const int kLinearSizes[] = {250000, 500000, 1000000};
const int kFileCounts[] = {1000, 5000};

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A small generator of its own, so that every run writes the same data.
struct Random {
    uint32_t state;
    uint32_t Next() { return state = state * 1103515245u + 12345u; }
    uint32_t Below(uint32_t n) { return (Next() >> 8) % n; }
};

// About 40 bytes, as the lines of configuration files are.
std::string MakeLine(Random& random, int number)
{
    std::string line = "key" + std::to_string(number) + "=";
    const size_t length = 25 + random.Below(20);
    while (line.size() < length) line += static_cast<char>('a' + random.Below(26));
    return line;
}

std::vector<std::string> MakeLines(Random& random, int count)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) lines.push_back(MakeLine(random, i));
    return lines;
}

// Lines of kShortLineBytes bytes each.
std::vector<std::string> MakeShortLines(Random& random, int count)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string line = "k" + std::to_string(i) + "=";
        while (line.size() < static_cast<size_t>(kShortLineBytes)) line += static_cast<char>('a' + random.Below(26));
        lines.push_back(line);
    }
    return lines;
}

// Distinct positions, each line's letters in capitals: its length stays.
std::vector<std::string> ChangeShortLines(std::vector<std::string> lines, Random& random, int changes)
{
    for (int done = 0; done < changes;) {
        std::string& line = lines[random.Below(static_cast<uint32_t>(lines.size()))];
        if (line.back() < 'a') continue;
        for (char& c : line)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        ++done;
    }
    return lines;
}

// Distinct positions, each line gets a new text.
std::vector<std::string> ChangeLines(std::vector<std::string> lines, Random& random, int changes)
{
    for (int done = 0; done < changes;) {
        std::string& line = lines[random.Below(static_cast<uint32_t>(lines.size()))];
        if (line.size() > 10 && line.compare(line.size() - 10, 10, " (changed)") == 0) continue;
        line += " (changed)";
        ++done;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file.IsValid() && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

CCfgFileData* TextRecord(const std::string& folder, const std::string& name, const std::vector<std::string>& lines)
{
    CCfgFileData* record = test::WithLines(test::NewRecord(kCfgFileText, folder, name), lines);
    record->m_Status.m_mtime = CTime(1700000000);
    return record;
}

CCfgFileData* BinaryRecord(const std::string& folder, const std::string& name, const std::string& bytes)
{
    CCfgFileData* record = test::WithBytes(test::NewRecord(kCfgFileBinary, folder, name), bytes);
    record->m_Status.m_size = static_cast<LONG>(bytes.size());
    record->m_Status.m_mtime = CTime(1700000000);
    return record;
}

bool Store(const CCfgFileList& list, const std::string& path)
{
    try {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store, 1 << 16);
        if (!list.WriteToArchive(archive)) return false;
        archive.Close();
        file.Close();
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

// One text file of both sides.
struct TextPair {
    std::string name;
    std::vector<std::string> oldLines, newLines;
};
struct BinaryPair {
    std::string name;
    std::string oldBytes, newBytes;
};

// A tree of each side on disk (DIR\OLD\text, DIR\OLD\bin, the same under
// NEW) and as a stored capture (DIR\OLD.arc, DIR\NEW.arc); `changed`
// says which text pairs the new side takes changed, the others stay as
// the old side has them, as do the binary files unless changeBinaries.
// An old side already written (writeOld false) is left as it is.
template <typename Changed>
bool WriteTrees(const std::string& dir, bool writeOld, const std::string& oldName, const std::string& newName,
                const std::vector<TextPair>& texts, size_t textCount, const std::vector<BinaryPair>& binaries,
                size_t binaryCount, bool changeBinaries, Changed changed)
{
    CCfgFileList oldList, newList;
    for (const std::string& side : {oldName, newName}) {
        if (side == oldName && !writeOld) continue;
        CreateDirectoryA((dir + side).c_str(), nullptr);
        CreateDirectoryA((dir + side + "\\text").c_str(), nullptr);
        CreateDirectoryA((dir + side + "\\bin").c_str(), nullptr);
    }
    for (size_t f = 0; f < textCount; ++f) {
        const TextPair& text = texts[f];
        const std::vector<std::string>& newLines = changed(f) ? text.newLines : text.oldLines;
        if ((writeOld && !WriteWholeFile(dir + oldName + "\\text\\" + text.name, Joined(text.oldLines))) ||
            !WriteWholeFile(dir + newName + "\\text\\" + text.name, Joined(newLines)))
            return false;
        oldList.AddTail(TextRecord("C:\\DATA\\text", text.name, text.oldLines));
        newList.AddTail(TextRecord("C:\\DATA\\text", text.name, newLines));
    }
    for (size_t f = 0; f < binaryCount; ++f) {
        const BinaryPair& binary = binaries[f];
        const std::string& newBytes = changeBinaries ? binary.newBytes : binary.oldBytes;
        if ((writeOld && !WriteWholeFile(dir + oldName + "\\bin\\" + binary.name, binary.oldBytes)) ||
            !WriteWholeFile(dir + newName + "\\bin\\" + binary.name, newBytes))
            return false;
        oldList.AddTail(BinaryRecord("C:\\DATA\\bin", binary.name, binary.oldBytes));
        newList.AddTail(BinaryRecord("C:\\DATA\\bin", binary.name, newBytes));
    }
    return (!writeOld || Store(oldList, dir + oldName + ".arc")) && Store(newList, dir + newName + ".arc");
}

std::string TextName(int f)
{
    char name[32];
    std::snprintf(name, sizeof name, "file%04d.ini", f);
    return name;
}

// The 1,000 text files of a shape: each file's lines made, then changed.
template <typename Make, typename Change>
std::vector<TextPair> MakeTextPairs(Random& random, Make make, Change change)
{
    std::vector<TextPair> texts(kTextFiles);
    for (int f = 0; f < kTextFiles; ++f) {
        texts[f].name = TextName(f);
        texts[f].oldLines = make(random);
        texts[f].newLines = change(texts[f].oldLines, random);
    }
    return texts;
}

// The 1,000-file case in its shapes, and a tenth of it.
bool MakeTrees(const std::string& dir)
{
    Random random{17};
    const std::vector<TextPair> texts =
        MakeTextPairs(random, [](Random& r) { return MakeLines(r, kLinesPerFile); },
                      [](const std::vector<std::string>& lines, Random& r) { return ChangeLines(lines, r, kChangedPerFile); });
    std::vector<BinaryPair> binaries(kBinaryFiles);
    for (int f = 0; f < kBinaryFiles; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "blob%02d.dat", f);
        binaries[f].name = name;
        std::string& bytes = binaries[f].oldBytes;
        bytes.assign(kBinarySize, '\0');
        for (char& c : bytes) c = static_cast<char>(random.Next() >> 24);
        std::string& changed = binaries[f].newBytes;
        changed = bytes;
        for (int r = 0; r < kRangesPerBinary; ++r) {
            const uint32_t at = random.Below(kBinarySize - 64);
            for (uint32_t i = 0; i < 8; ++i) changed[at + i] = static_cast<char>(~changed[at + i]);
        }
    }
    const auto every = [](size_t) { return true; };
    if (!WriteTrees(dir, true, "old", "new", texts, texts.size(), binaries, binaries.size(), true, every) ||
        !WriteTrees(dir, false, "old", "few_new", texts, texts.size(), binaries, binaries.size(), false,
                    [](size_t f) { return f % kFewFilesEvery == kFewFilesEvery / 2; }) ||
        !WriteTrees(dir, true, "hundred_old", "hundred_new", texts, kHundredFiles, binaries, kHundredBinaries, true, every))
        return false;

    Random shortRandom{20};
    const std::vector<TextPair> shortTexts = MakeTextPairs(
        shortRandom, [](Random& r) { return MakeShortLines(r, kLinesPerFile); },
        [](const std::vector<std::string>& lines, Random& r) { return ChangeShortLines(lines, r, kShortChangedPerFile); });
    return WriteTrees(dir, true, "short_old", "short_new", shortTexts, shortTexts.size(), binaries, binaries.size(), true, every);
}

// N text files of the 1,000-file case's kind, as captures alone.
bool MakeFileCount(const std::string& dir, int count)
{
    Random random{static_cast<uint32_t>(count) + 7};
    CCfgFileList oldList, newList;
    for (int f = 0; f < count; ++f) {
        const std::vector<std::string> oldLines = MakeLines(random, kLinesPerFile);
        const std::vector<std::string> newLines = ChangeLines(oldLines, random, kChangedPerFile);
        oldList.AddTail(TextRecord("C:\\DATA\\text", TextName(f), oldLines));
        newList.AddTail(TextRecord("C:\\DATA\\text", TextName(f), newLines));
    }
    const std::string stem = dir + "files_" + std::to_string(count);
    return Store(oldList, stem + "_old.arc") && Store(newList, stem + "_new.arc");
}

// One file of `count` lines and its copy with `changes` lines changed, as
// captures (and, when text is set, as files).
bool MakePair(const std::string& dir, const std::string& stem, int count, int changes, bool text)
{
    Random random{static_cast<uint32_t>(count)};
    const std::vector<std::string> oldLines = MakeLines(random, count);
    const std::vector<std::string> newLines = ChangeLines(oldLines, random, changes);
    if (text && (!WriteWholeFile(dir + stem + "_old.txt", Joined(oldLines)) || !WriteWholeFile(dir + stem + "_new.txt", Joined(newLines))))
        return false;
    CCfgFileList oldList, newList;
    oldList.AddTail(TextRecord("C:\\DATA", "big.ini", oldLines));
    newList.AddTail(TextRecord("C:\\DATA", "big.ini", newLines));
    return Store(oldList, dir + stem + "_old.arc") && Store(newList, dir + stem + "_new.arc");
}

int MakeCapture(const std::string& path)
{
    constexpr int kCaptureFiles = 2000, kCaptureLines = 83;
    Random random{2000};
    CCfgFileList list;
    for (int f = 0; f < kCaptureFiles; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "file%04d.ini", f);
        list.AddTail(TextRecord("C:\\DATA\\text", name, MakeLines(random, kCaptureLines)));
    }
    return Store(list, path) ? 0 : 1;
}

// Two captures whose diff has 100,000 lines changed: of every 30 lines of
// a file, 10 in a row have a new text in the new capture.
int MakePageCaptures(std::string dir)
{
    constexpr int kPageFiles = 10, kPageLines = 30000, kRun = 10, kPeriod = 30;
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    Random random{300000};
    CCfgFileList oldList, newList;
    for (int f = 0; f < kPageFiles; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "page%02d.ini", f);
        const std::vector<std::string> oldLines = MakeLines(random, kPageLines);
        std::vector<std::string> newLines = oldLines;
        for (int i = kPeriod - kRun; i < kPageLines; i += kPeriod)
            for (int j = i; j < i + kRun; ++j) newLines[static_cast<size_t>(j)] += " (changed)";
        oldList.AddTail(TextRecord("C:\\DATA\\text", name, oldLines));
        newList.AddTail(TextRecord("C:\\DATA\\text", name, newLines));
    }
    return Store(oldList, dir + "page_old.arc") && Store(newList, dir + "page_new.arc") ? 0 : 1;
}

int Make(std::string dir)
{
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    if (!MakeTrees(dir) || !MakePair(dir, "big", kBigLines, kBigChanged, true)) return 1;
    if (!MakePair(dir, "lines_base", 1, 0, false)) return 1;
    for (int count : kFileCounts)
        if (!MakeFileCount(dir, count)) return 1;
    for (int size : kLinearSizes)
        if (!MakePair(dir, "lines_" + std::to_string(size), size, kBigChanged, false)) return 1;
    return 0;
}

// The comparison alone: the lists are in memory, the result is built.
int Core(bool quick)
{
    const int rounds = quick ? 3 : 7;
    double perLine[3] = {0, 0, 0};
    bool ok = true;
    for (int s = 0; s < 3; ++s) {
        const int count = kLinearSizes[s];
        Random random{static_cast<uint32_t>(count)};
        const std::vector<std::string> oldLines = MakeLines(random, count);
        const std::vector<std::string> newLines = ChangeLines(oldLines, random, kBigChanged);
        CCfgFileList oldList, newList;
        oldList.AddTail(TextRecord("C:\\DATA", "big.ini", oldLines));
        newList.AddTail(TextRecord("C:\\DATA", "big.ini", newLines));

        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            const double start = Now();
            const CaptureDiff diff = CompareCaptures(oldList, newList);
            times.push_back(Now() - start);
            if (diff.records.size() != 1 || diff.records[0].lines.added != kBigChanged) ok = false;
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        perLine[s] = times[0] / count;
        std::printf("compare in memory, %7d lines, 10 changed: min %.4f s, median %.4f s, %.0f ns per line\n", count,
                    times[0], median, perLine[s] * 1e9);
    }
    // Linear: the cost per line stays within 1.5 x of the smallest size's.
    const double timeGrowth = perLine[2] / perLine[0];
    const bool linear = timeGrowth <= 1.5;
    std::printf("in memory, per line at 1M lines / at 250k: %.2f (goal <= 1.5: linear) %s\n", timeGrowth,
                linear ? "ok" : "MISSED");
    if (!ok) std::printf("the comparison found the wrong changes: MISSED\n");
    return linear && ok ? 0 : 1;
}


// Where the command's time goes: mapping and indexing both captures (one
// after the other here), comparing (and again, every page in), formatting
// the report, giving everything back.
int Profile(const std::string& oldPath, const std::string& newPath)
{
    std::string error;
    double start = 0, opened = 0, compared = 0, again = 0, formatted = 0, given = 0;
    size_t differing = 0, reportBytes = 0;
    unsigned comparers = 0;
    {
        auto oldSide = std::make_unique<CaptureSource>(), newSide = std::make_unique<CaptureSource>();
        start = Now();
        if (!oldSide->OpenUnindexed(oldPath, error) || !newSide->OpenUnindexed(newPath, error)) {
            std::fprintf(stderr, "diff_bench: %s\n", error.c_str());
            return 1;
        }
        opened = Now();
        // As the command does for its text report: indexed and compared at
        // once, hunks laid out while compared.
        const DiffColours colours;
        const PrepareRecordDiff prepare = [&colours](RecordDiff& record) { PrepareDiffText(record, colours); };
        comparers = ComparingThreads(uint64_t{oldSide->StoredBytes()} + newSide->StoredBytes());
        std::string errors[2];
        auto diff = std::make_unique<CaptureDiff>(CompareWhileIndexing(
            oldSide->Stream(), newSide->Stream(), [&] { oldSide->IndexStream(errors[0]); },
            [&] { newSide->IndexStream(errors[1]); }, kDefaultDiffContext, comparers, prepare));
        compared = Now();
        if (!oldSide->Stream().Complete() || !newSide->Stream().Complete()) {
            std::fprintf(stderr, "diff_bench: %s\n", (oldSide->Stream().Complete() ? errors[1] : errors[0]).c_str());
            return 1;
        }
        CompareCaptures(oldSide->Records(), newSide->Records(), kDefaultDiffContext, 0, prepare);
        again = Now() - compared;
        const double formatStart = Now();
        std::string report = FormatDiffText(*diff, DiffSides{oldPath, newPath});
        formatted = Now() - formatStart;
        differing = diff->records.size();
        reportBytes = report.size();
        const double giveStart = Now();
        report = std::string();
        diff.reset();
        oldSide.reset();
        newSide.reset();
        given = Now() - giveStart;
    }
    std::printf("  in the process: opening and mapping both %.4f s, indexing and comparing at once %.4f s (two indexing "
                "threads and %u comparing; %zu records differ; comparing alone again with every page in %.4f s), the "
                "text report %.4f s (%zu bytes), giving back %.4f s\n",
                opened - start, compared - opened, comparers, differing, again, formatted, reportBytes, given);
    return 0;
}

// A text file's lines, split at LF.
bool ReadLines(const std::string& path, std::string& text, std::vector<std::string_view>& lines)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return false;
    text.resize(GetFileSize(file.Get(), nullptr));
    DWORD read = 0;
    if (!text.empty() && (!ReadFile(file.Get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) || read != text.size()))
        return false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    return true;
}

// The peak private memory of a command, followed while it runs (every
// millisecond), its standard output in a file: "PEAK_BYTES OUTPUT_BYTES".
int Memory(const std::string& commandLine, const std::string& outputPath)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueFileHandle output(CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    if (!output) return 1;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.Get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION started = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) return 1;
    UniqueHandle process(started.hProcess), thread(started.hThread);
    SIZE_T peak = 0;
    do {
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process.Get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
            peak = std::max({peak, counters.PrivateUsage, counters.PeakPagefileUsage});
    } while (WaitForSingleObject(process.Get(), 1) == WAIT_TIMEOUT);
    output.Reset();
    WIN32_FILE_ATTRIBUTE_DATA facts = {};
    GetFileAttributesExA(outputPath.c_str(), GetFileExInfoStandard, &facts);
    std::printf("%lu %lu\n", static_cast<unsigned long>(peak), static_cast<unsigned long>(facts.nFileSizeLow));
    return 0;
}

int Quality(const std::string& oldPath, const std::string& newPath)
{
    std::string oldText, newText;
    std::vector<std::string_view> oldLines, newLines;
    if (!ReadLines(oldPath, oldText, oldLines) || !ReadLines(newPath, newText, newLines)) {
        std::fprintf(stderr, "diff_bench: cannot read %s or %s\n", oldPath.c_str(), newPath.c_str());
        return 1;
    }
    const double start = Now();
    const size_t kept = MatchLines(oldLines, newLines).size();
    const double seconds = Now() - start;
    std::printf("%zu %.3f\n", oldLines.size() + newLines.size() - 2 * kept, seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 3) return Make(argv[2]);
    if (mode == "capture" && argc == 3) return MakeCapture(argv[2]);
    if (mode == "pages" && argc == 3) return MakePageCaptures(argv[2]);
    if (mode == "profile" && argc == 4) return Profile(argv[2], argv[3]);
    if (mode == "core") return Core(argc > 2 && std::string(argv[2]) == "--quick");
    if (mode == "quality" && argc == 4) return Quality(argv[2], argv[3]);
    if (mode == "memory" && argc == 4) return Memory(argv[2], argv[3]);
    std::fprintf(stderr, "usage: diff_bench make DIR | capture FILE | pages DIR | profile OLD NEW | core [--quick] | quality OLD NEW | "
                         "memory COMMAND OUT\n");
    return 2;
}
