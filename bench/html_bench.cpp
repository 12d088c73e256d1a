// Where the time of a diff page goes, in the process: the text diff built
// and written to a file against the page written through its replacing
// file, in turns, after one load and comparison.
//   html_bench OLD NEW DIR   (DIR a Windows path; text.txt and page.html go there)
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "cfgfile/cfg_file_compare.h"
#include "classlib/unique_resource.h"
#include "host/output/diff_view.h"
#include "host/output/html_diff.h"
#include "host/stored/stored_capture.h"

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file.IsValid() && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: html_bench OLD NEW DIR\n");
        return 2;
    }
    CCfgFileList oldList, newList;
    std::string error;
    if (!LoadStoredCapture(argv[1], oldList, error) || !LoadStoredCapture(argv[2], newList, error, &oldList)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const CaptureDiff diff = CompareCaptures(oldList, newList);
    const DiffSides sides{argv[1], argv[2]};
    const std::string dir = std::string(argv[3]) + "\\";
    Timings format, text, page;
    bool ok = true;
    for (int round = 0; round < 7; ++round) {
        std::string report;
        format.seconds.push_back(TimeOnce([&] { report = FormatDiffText(diff, sides); }));
        text.seconds.push_back(format.seconds.back() + TimeOnce([&] { ok &= WriteText(dir + "text.txt", report); }));
        page.seconds.push_back(TimeOnce([&] { ok &= WriteDiffPage(dir + "page.html", diff, sides, error); }));
    }
    if (!ok) return 1;
    std::printf("  in the process: the text diff built %.3f s and written %.3f s; the page written %.3f s (minima of 7)\n",
                format.Min(), text.Min(), page.Min());
    return 0;
}
