// Endurance: many captures in one process, start/stop cycles, and render,
// archive-write and archive-read round trips, with the process's private
// memory compared after the first 100 rounds and after the last.
// Usage: endurance_bench [--quick]   (registrations: about 20 files)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_candidates.h"
#include "cfgfile/cfg_file_report.h"
#include "extdll/exports.h"
#include "host/veskaro_client.h"
#include "util/module_path.h"
#include "util/registry_tree.h"
#include "bench/bench_support.h"
#include "util/unique_resource.h"

namespace {


void Report(const char* what, size_t after100, size_t afterLast)
{
    const double change = (static_cast<double>(afterLast) - static_cast<double>(after100)) / static_cast<double>(after100) * 100.0;
    std::printf("%-44s private %.2f MB after 100, %.2f MB after the last: %+.2f %% (goal < 1 %%) %s\n", what,
                after100 / 1048576.0, afterLast / 1048576.0, change, (change < 1.0 && change > -1.0) ? "ok" : "MISSED");
}

const std::string kAddOnKey = std::string(kProductKeyPath) + "\\" + kAddOnSubkey;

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

    start();
    size_t after100 = 0;
    int records = 0;
    for (int i = 1; i <= captures; ++i) {
        records = capture()->list->GetCount();
        if (i == 100) after100 = PrivateBytes();
    }
    Report(("GetCfgFileInfo x " + std::to_string(captures) + " (" + std::to_string(records) + " records)").c_str(), after100, PrivateBytes());
    stop();

    for (int i = 1; i <= cycles; ++i) {
        start();
        capture();
        stop();
        if (i == 100) after100 = PrivateBytes();
    }
    Report(("StartDLL/capture/StopDLL x " + std::to_string(cycles)).c_str(), after100, PrivateBytes());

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
    return 0;
}
