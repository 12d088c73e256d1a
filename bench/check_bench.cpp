// Data for the check benchmark (bench/check_bench.sh):
//   check_bench capture FILE COUNT
//       a stored capture of COUNT files of 83 lines each (2,000 files:
//       166,000 lines, as the show benchmark's), named as the files the
//       shipped rules read (system.ini, win.ini, hosts, lmhosts,
//       config.sys, autoexec.bat), each in a folder of its own, with lines
//       of their own form; one file of each name in 50 holds a line a rule
//       finds
//   check_bench rules FILE COUNT
//       a rule file of COUNT rules, each a key of its own in a section of
//       system.ini and win.ini, which the capture's files hold
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_list.h"
#include "classlib/unique_resource.h"

namespace {

constexpr int kLinesPerFile = 83;
constexpr int kSections = 8;

// A small generator of its own, so that every run writes the same data.
struct Random {
    uint32_t state;
    uint32_t Next() { return state = state * 1103515245u + 12345u; }
    uint32_t Below(uint32_t n) { return (Next() >> 8) % n; }
};

std::string Word(Random& random, size_t length)
{
    std::string word;
    while (word.size() < length) word += static_cast<char>('a' + random.Below(26));
    return word;
}

// The lines of one file, in the form its name has; hijacked files hold one
// line that a shipped rule finds.
std::vector<std::string> FileLines(const std::string& name, Random& random, bool hijacked)
{
    std::vector<std::string> lines;
    if (name == "hosts" || name == "lmhosts") {
        lines.push_back("# " + name + " of this machine");
        while (lines.size() < kLinesPerFile) {
            lines.push_back("10." + std::to_string(random.Below(256)) + "." + std::to_string(random.Below(256)) + "." +
                            std::to_string(1 + random.Below(254)) + "\t" + Word(random, 8 + random.Below(10)) +
                            ".example.net");
        }
        if (hijacked) lines[1] = "10.6.6.6\tlocalhost";
    } else if (name == "config.sys" || name == "autoexec.bat") {
        const bool config = name == "config.sys";
        while (lines.size() < kLinesPerFile) {
            const uint32_t form = random.Below(4);
            if (config) {
                lines.push_back(form == 0 ? "REM " + Word(random, 30) :
                                form == 1 ? "FILES=" + std::to_string(random.Below(100)) :
                                            "SET " + Word(random, 6) + "=" + Word(random, 20));
            } else {
                lines.push_back(form == 0 ? "REM " + Word(random, 30) :
                                form == 1 ? "PATH C:\\WINDOWS;C:\\" + Word(random, 8) :
                                            "SET " + Word(random, 6) + "=" + Word(random, 20));
            }
        }
        if (hijacked && config) lines[1] = "DEVICE=C:\\DRIVERS\\" + Word(random, 8) + ".sys";
    } else {
        // An INI file: the sections the rules read among others, keys of
        // about 40 bytes with comments and blank lines between.
        static const char* const kSectionNames[] = {"boot", "windows", "386Enh", "drivers", "Desktop", "fonts", "mci", "intl"};
        int section = -1;
        for (int i = 0; static_cast<int>(lines.size()) < kLinesPerFile; ++i) {
            if (i % 10 == 0 && section + 1 < kSections) {
                lines.push_back("[" + std::string(kSectionNames[++section]) + "]");
            } else if (i % 10 == 5) {
                lines.push_back(i % 20 == 5 ? "; " + Word(random, 30) : "");
            } else {
                lines.push_back("key" + std::to_string(i) + "=" + Word(random, 25 + random.Below(20)));
            }
        }
        // After [boot] for system.ini's shell=, after [windows] for win.ini's load=.
        if (hijacked && name == "system.ini") lines[1] = "shell=" + Word(random, 8) + ".exe";
        if (hijacked && name == "win.ini") lines[11] = "load=C:\\WINDOWS\\" + Word(random, 8) + ".exe";
    }
    return lines;
}

int MakeCapture(const std::string& path, int count)
{
    static const char* const kNames[] = {"system.ini", "win.ini", "hosts", "lmhosts", "config.sys", "autoexec.bat"};
    Random random{1729};
    CCfgFileList list;
    for (int f = 0; f < count; ++f) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "C:\\DATA\\f%04d", f);
        const std::string name = kNames[f % 6];
        auto record = std::make_unique<CCfgFileData>();
        record->m_strFolder = folder;
        record->m_strName = name.c_str();
        record->m_nKind = kCfgFileText;
        for (const std::string& line : FileLines(name, random, f / 6 % 50 == 7))
            record->m_saLines.Add(CString(line.c_str(), static_cast<int>(line.size())));
        record->m_Status.m_mtime = CTime(1700000000);
        list.AddTail(record.release());
    }
    return StoreCfgFileList(list, path.c_str()) ? 0 : 1;
}

// Each rule a key of its own, so that a rule file of many rules makes each
// line of those files meet every one of them.
int MakeRules(const std::string& path, int count)
{
    static const char* const kSectionNames[] = {"boot", "windows", "386Enh", "drivers", "Desktop", "fonts", "mci", "intl"};
    std::string text = "# Made by the check benchmark: rules that read every INI line.\n";
    for (int r = 0; r < count; ++r) {
        const std::string id = "bench-" + std::to_string(r);
        text += "\n[[rule]]\nid = \"" + id + "\"\nseverity = \"notice\"\nfiles = [\"system.ini\", \"win.ini\"]\n";
        text += "match = { kind = \"ini_key\", section = \"" + std::string(kSectionNames[r % kSections]) +
                "\", key = \"key" + std::to_string(r % 100) + "z\", not_empty = true }\n";
        text += "title = { ja = \"ベンチマーク " + id + "\", en = \"benchmark " + id + "\" }\n";
        text += "advice = { ja = \"なし\", en = \"none\" }\n";
    }
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file.IsValid() && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                   written == text.size() ?
               0 :
               1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const int count = argc == 4 ? std::atoi(argv[3]) : 0;
    if (mode == "capture" && count > 0) return MakeCapture(argv[2], count);
    if (mode == "rules" && count > 0) return MakeRules(argv[2], count);
    std::fprintf(stderr, "usage: check_bench capture FILE COUNT | rules FILE COUNT\n");
    return 2;
}
