// Endurance: many captures in one process, start/stop cycles, captures
// that meet a text file too big to hold, and render, archive-write and
// archive-read round trips, with the process's private memory compared
// after the first 100 rounds and after the last, and after StopDLL with
// its level before the captures.
// Usage: endurance_bench [--quick]   (registrations: about 20 files);
// exits 1 when a goal is missed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_data.h"
#include "cfgfile/cfg_file_report.h"
#include "classlib/unique_resource.h"
#include "extdll/exports.h"
#include "host/client/veskaro_client.h"
#include "util/module_path.h"
#include "util/product_keys.h"
#include "util/registry_tree.h"

namespace {

Goals g_goals;

void Report(const char* what, const char* from, size_t before, const char* to, size_t after)
{
    const double change = (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(before) * 100.0;
    const bool met = g_goals.AtMost(change < 0 ? -change : change, 0.999);
    std::printf("%-44s private %.2f MB %s, %.2f MB %s: %+.2f %% (goal < 1 %%) %s\n", what, before / 1048576.0, from,
                after / 1048576.0, to, change, Goals::Verdict(met));
}

void Report(const char* what, size_t after100, size_t afterLast)
{
    Report(what, "after 100", after100, "after the last", afterLast);
}

const std::string kAddOnKey = kAddOnKeyPath;

std::string RegisterFiles(int count)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "vsk_endurance\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    UniqueRegKey key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAddOnKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "file" + std::to_string(i) + (i % 4 == 3 ? ".bin" : ".ini");
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        std::string body;
        for (int line = 0; line < 50; ++line) body += "key" + std::to_string(line) + "=value of line " + std::to_string(line) + "\r\n";
        DWORD written = 0;
        WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
        CloseHandle(file);
        const char* flags = i % 4 == 3 ? "BIN ALL" : "ALL";
        RegSetValueExA(key.Get(), path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(flags), static_cast<DWORD>(std::strlen(flags) + 1));
    }
    return folder;
}

// A text file of NUL bytes with no line end, sparse on the host's disk: its
// pieces would take more than a text record may hold.
std::string RegisterOversizedText(const std::string& folder)
{
    const std::string path = folder + "oversized.log";
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    SetFilePointer(file.Get(), 300 * 1024 * 1024, nullptr, FILE_BEGIN);
    SetEndOfFile(file.Get());
    UniqueRegKey key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAddOnKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr);
    RegSetValueExA(key.Get(), path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("ALL"), 4);
    return path;
}

void UnregisterOversizedText(const std::string& path)
{
    UniqueRegKey key;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAddOnKey.c_str(), 0, KEY_WRITE, key.Put());
    RegDeleteValueA(key.Get(), path.c_str());
    DeleteFileA(path.c_str());
}

// One render, archive write and archive read; everything it made is gone
// when it returns.
void RoundTrip(const CCfgFileList& list, const std::string& archivePath)
{
    CStringArray lines;
    list.Render(lines, 84);
    {
        CFile file(archivePath.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        list.WriteToArchive(archive);
    }
    CCfgFileList loaded;
    CFile file(archivePath.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    loaded.LoadFromArchive(archive);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int captures = quick ? 1000 : 10000, cycles = quick ? 200 : 1000, trips = quick ? 200 : 1000;
    const int oversizedCaptures = quick ? 2 : 5;
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kAddOnKey.c_str());
    const std::string folder = RegisterFiles(16);  // with the four standard files, about 20

    VeskaroClient dll;
    std::string error;
    if (!dll.Load(std::string(GetModuleFolder(nullptr).c_str()) + "..\\bin\\VESKARO.DLL", error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    const auto start = [&dll] { dll.Start(); };
    const auto stop = [&dll] { dll.Stop(); };
    const auto capture = [&dll] { return dll.GetCfgFileInfo(); };

    // The level before: after one cycle, which makes what lives as long as
    // the process (the heap's own growth, the log look-up).
    start();
    capture();
    stop();
    const size_t startingLevel = PrivateBytes();

    start();
    size_t after100 = 0;
    int records = 0;
    for (int i = 1; i <= captures; ++i) {
        records = capture()->list->GetCount();
        if (i == 100) after100 = PrivateBytes();
    }
    Report(("GetCfgFileInfo x " + std::to_string(captures) + " (" + std::to_string(records) + " records)").c_str(), after100, PrivateBytes());
    stop();
    Report("after StopDLL", "before the captures", startingLevel, "after StopDLL", PrivateBytes());

    for (int i = 1; i <= cycles; ++i) {
        start();
        capture();
        stop();
        if (i == 100) after100 = PrivateBytes();
    }
    Report(("StartDLL/capture/StopDLL x " + std::to_string(cycles)).c_str(), after100, PrivateBytes());

    // Every capture meets a file too big to hold: it becomes an error
    // record, and what its lines took goes back. The level before is taken
    // after one such cycle, as above.
    const std::string oversized = RegisterOversizedText(folder);
    start();
    capture();
    stop();
    const size_t oversizedLevel = PrivateBytes();
    start();
    int errors = 0;
    for (int i = 0; i < oversizedCaptures; ++i) {
        const CCfgFileList& list = *capture()->list;
        for (POSITION p = list.GetHeadPosition(); p;) {
            const CCfgFileData* record = CCfgFileList::GetNext(p);
            if (record->m_strName == "oversized.log" && record->m_nKind == kCfgFileError) ++errors;
        }
    }
    const size_t afterOversized = PrivateBytes();
    stop();
    UnregisterOversizedText(oversized);
    std::printf("%d captures with a 300 MB text file of one long line: %d error records, private %.2f MB after the last\n",
                oversizedCaptures, errors, afterOversized / 1048576.0);
    Report("oversized file, then StopDLL", "before the captures", oversizedLevel, "after StopDLL", PrivateBytes());

    start();
    const CCfgFileList& list = *capture()->list;
    const std::string archivePath = folder + "round.vsk";
    for (int i = 1; i <= trips; ++i) {
        RoundTrip(list, archivePath);
        if (i == 100) after100 = PrivateBytes();
    }
    Report(("render, archive write and read x " + std::to_string(trips)).c_str(), after100, PrivateBytes());
    stop();
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kAddOnKey.c_str());
    return g_goals.ExitCode();
}
