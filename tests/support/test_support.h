// Helpers shared by the test programs: where the build put things, ANSI
// texts from UTF-8 literals, scratch folders and child processes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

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
};

// Runs a program with arguments, capturing its output; extraEnvironment
// entries NAME=VALUE are added to (or replace in) this process's.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnvironment = {},
                         const std::string& workingDir = std::string());

}  // namespace test
