// Helpers shared by the test programs: where the build put things, ANSI
// texts from UTF-8 literals, scratch folders and child processes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A loop count for the run: the full count, or a hundredth of it when the
// suite runs under Wine's heap checking, which validates the whole heap on
// every allocation.
int Scaled(int count);

// The build folder (the parent of the folder of the test programs), with a
// trailing backslash.
std::string BuildDir();
std::string BinDir();    // VESKARO.DLL and MERIDAN.EXE
std::string StageDir(const char* stage);  // staged copies beside a core library

// UTF-8 literal to the running ANSI code page (Shift-JIS under 932).
std::string Ansi(const char* utf8);
std::string Utf8FromAnsi(const std::string& ansi);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A fresh folder under the temporary folder, removed with its files.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }  // trailing backslash
    std::string File(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

struct ProcessResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;  // bytes the child wrote to stdout
    std::string err;
    SIZE_T peakPrivateBytes = 0;  // the most memory the child held as its own
};

// Runs a program with arguments, capturing its output; extraEnvironment
// entries NAME=VALUE are added to (or replace in) this process's.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnvironment = {},
                         const std::string& workingDir = std::string());

// The same with standard output into output (a file on a full disk, a pipe
// whose reader is gone): out stays empty.
ProcessResult RunProcessInto(const std::string& program, const std::vector<std::string>& args, HANDLE output);
// The same with input piped to its standard input.
ProcessResult RunProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input);
// The same with standard input an open handle (a file) that the child inherits.
ProcessResult RunProcessReading(const std::string& program, const std::vector<std::string>& args, HANDLE input);
// The same with arguments that may have no form in the code page.
ProcessResult RunProcessWide(const std::string& program, const std::vector<std::wstring>& args,
                             const std::string& workingDir = std::string());

// This process's environment with entries NAME=VALUE added or replaced,
// as a block for CreateProcess.
std::string EnvironmentWith(const std::vector<std::string>& extra);

// A second process that holds a file open with the given access ("r", "w",
// "rw") and share mode ("0", "r", "w", "rw") for as long as this object
// lives.
class HeldFile {
public:
    HeldFile(const std::string& path, const char* access, const char* share);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool IsHeld() const { return held_; }

private:
    HANDLE process_ = nullptr;
    HANDLE release_ = nullptr;
    bool held_ = false;
};

// Run-time Windows for a program name, as Wine reads it (win98, winxp, ...);
// removed again with the object.
class WineVersionSetting {
public:
    WineVersionSetting(const std::string& programName, const char* version);
    ~WineVersionSetting();
    WineVersionSetting(const WineVersionSetting&) = delete;
    WineVersionSetting& operator=(const WineVersionSetting&) = delete;

private:
    std::string key_;
};

// A copy of a program under a name of its own in a scratch folder, so that
// it can see its own Windows version.
std::string CopyProgram(const std::string& program, const ScratchDir& dir, const std::string& newName);

// Runs a copy of program, named name, that sees the Windows of the Wine
// setting (win98, winxp, ...).
ProcessResult RunProgramAs(const std::string& program, const std::string& name, const char* setting,
                           const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {});
// MERIDAN.EXE sysinfo --json as that Windows sees it.
std::string SysinfoJsonAs(const char* setting, const std::vector<std::string>& extraEnvironment = {});

// The number after "name": in a JSON text, or -1 when absent.
long long JsonNumber(const std::string& json, const std::string& name);

}  // namespace test
