#include "tests/support/link_planter.h"

#include <windows.h>

#include <stdexcept>

namespace test {

std::string UnixPath(const std::string& windowsPath)
{
    using UnixNameFunction = char*(__cdecl*)(const wchar_t*);
    static const auto unixName = reinterpret_cast<UnixNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "wine_get_unix_file_name")));
    if (!unixName) return std::string();
    wchar_t wide[MAX_PATH * 2];
    if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH * 2)) return std::string();
    char* name = unixName(wide);
    if (!name) return std::string();
    const std::string path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

std::string LinkPlanter::Start(const std::vector<std::string>& commandAndArguments)
{
    const std::string done = answers_.File("answer" + std::to_string(++count_));
    std::string command = "\"" + BuildDir() + "tests\\link_planter\" \"" + UnixPath(done) + "\"";
    for (const std::string& argument : commandAndArguments) command += " \"" + argument + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // Wine starts a Unix program with no handle to wait on: the answer file
    // tells when it is done.
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start link_planter: error " + std::to_string(GetLastError()));
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    return done;
}

LinkPlanter::Answer LinkPlanter::Wait(const std::string& done)
{
    // Not a timing: a bound so that a helper that never answers fails the
    // test instead of hanging it.
    for (int waited = 0; GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 10) {
        if (waited > 120000) throw std::runtime_error("link_planter gave no answer in " + done);
        Sleep(10);
    }
    const std::string text = ReadFileBytes(done);
    DeleteFileA(done.c_str());
    Answer answer;
    const size_t end = text.find('\n');
    answer.ok = text.compare(0, end, "ok") == 0;
    answer.text = end == std::string::npos ? std::string() : text.substr(end + 1);
    return answer;
}

LinkPlanter::Answer LinkPlanter::Run(const std::vector<std::string>& commandAndArguments)
{
    return Wait(Start(commandAndArguments));
}

std::string LinkPlanter::Describe(const std::string& unixPath)
{
    std::string text = Run({"describe", unixPath}).text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

SharedFolder::SharedFolder()
{
    unix_ = UnixPath(dir_.Path()) + "shared/";
    const LinkPlanter::Answer made = planter_.Run({"mkdir", unix_, "0777"});
    if (!made.ok) throw std::runtime_error("cannot make " + unix_ + ": " + made.text);
    windows_ = dir_.File("shared\\");
    private_ = privateDir_.File("private.txt");
    WriteFileBytes(private_, kSecret);
    privateUnix_ = UnixPath(private_);
}

SharedFolder::~SharedFolder() { planter_.Run({"remove", unix_}); }

bool SharedFolder::PrivateUntouched() const { return ReadFileBytes(private_) == kSecret; }

}  // namespace test
