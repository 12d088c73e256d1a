#include "tests/support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <psapi.h>

#include "classlib/unique_resource.h"

namespace test {

namespace {

// Keeps the trailing backslash, so a file name can be appended directly: "C:\b\tests\x.exe" gives
// "C:\b\tests\". A path without a backslash gives an empty string.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The first call measures, the second converts. With -1 as the input length the count includes the
// terminating null ("ab" gives 3), which the last resize takes off again. A failed conversion
// measures 0, and the empty() test then keeps size() - 1 from wrapping round.
std::wstring Widen(const std::string& text, UINT codePage)
{
    const int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(wide.empty() ? 0 : wide.size() - 1);
    return wide;
}

// The way back from Widen, with the same extra null to drop. The last two arguments have to stay
// null: with CP_UTF8, which Utf8FromAnsi passes, the call fails if they are set.
std::string Narrow(const std::wstring& wide, UINT codePage)
{
    const int length = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.c_str(), -1, &text[0], length, nullptr, nullptr);
    text.resize(text.empty() ? 0 : text.size() - 1);
    return text;
}

// Works depth first, because RemoveDirectoryA takes away empty folders only. folder must end in a
// backslash, since names and the "*" pattern are appended to it as they are.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA((folder + "*").c_str(), &found));
    if (search) {
        do {
            const std::string name = found.cFileName;
            // Following "." would recurse into the same folder without end, and ".." would climb
            // out and delete the parent's contents.
            if (name == "." || name == "..") continue;
            const std::string path = folder + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path + "\\");
            } else {
                // DeleteFileA refuses a read-only file, so the attributes are reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search.Get(), &found));
    }
    // An open search keeps the folder in use, so it is closed before the folder itself is removed.
    search.Close();
    RemoveDirectoryA(folder.c_str());
}

// Quoted so that the C run-time's split gives arg back.
template <typename Text>
Text Quote(const Text& arg)
{
    using Char = typename Text::value_type;
    // The closing 0 ends the set for find_first_of. An empty argument is quoted too, as it would
    // otherwise vanish from the command line and shift the ones after it.
    const Char blanks[] = {' ', '\t', '"', 0};
    if (!arg.empty() && arg.find_first_of(blanks) == Text::npos) return arg;
    Text quoted(1, '"');
    // Backslashes are counted and held back, because how many to write depends on what follows the
    // run.
    size_t backslashes = 0;
    for (Char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the run is doubled and one more escapes the quote itself: a\"b, with one
        // backslash, is written with three, as a\\\"b. Before other characters backslashes are
        // literal and go out unchanged.
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + Char('"');
}

// Starts from this process's variables, drops those that extra names, and appends the extra
// entries. If extra names a variable twice, the later entry wins, since it erases the earlier one.
std::string EnvironmentBlock(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    if (char* block = GetEnvironmentStringsA()) {
        // The block is a row of null-terminated strings ended by an empty one, so each step skips
        // a string and its null.
        for (const char* p = block; *p; p += std::strlen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsA(block);
    }
    for (const std::string& entry : extra) {
        // The name is kept with its "=", so that "PATH=" does not also match "PATHEXT=...".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (auto it = entries.begin(); it != entries.end();) {
            // Variable names ignore letter case on Windows, so "windir=" has to replace "WINDIR=".
            // erase returns the next entry, which is why the iterator moves on just in the other
            // branch.
            if (_strnicmp(it->c_str(), name.c_str(), name.size()) == 0) it = entries.erase(it);
            else ++it;
        }
        entries.push_back(entry);
    }
    std::string block;
    for (const std::string& entry : entries) block += entry + '\0';
    // Every entry already ends in a null; this second one marks the end of the block.
    return block + '\0';
}

}  // namespace

int Scaled(int count)
{
    char value[8];
    // The call returns 0 for a variable that is absent or empty, and the needed size when the
    // value does not fit. In both cases value is not to be compared, and the full count stands.
    const DWORD length = GetEnvironmentVariableA("VESKARO_HEAP_CHECK", value, sizeof value);
    if (length == 0 || length >= sizeof value || std::strcmp(value, "1") != 0) return count;
    // 2500 becomes 25, while 50 would divide down to 0 and is raised to 1, so that the loop still
    // runs.
    return count / 100 > 0 ? count / 100 : 1;
}

std::string BuildDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = FolderOf(path);  // the tests folder
    // Without its trailing backslash the second FolderOf finds the one before it: "C:\b\tests"
    // gives "C:\b\". With it, the same folder would come back.
    folder.pop_back();
    return FolderOf(folder);
}

std::string BinDir() { return BuildDir() + "bin\\"; }

std::string StageDir(const char* stage) { return BuildDir() + "stage\\" + stage + "\\"; }

std::string Ansi(const char* utf8) { return Narrow(Widen(utf8, CP_UTF8), CP_ACP); }

std::string Utf8FromAnsi(const std::string& ansi) { return Narrow(Widen(ansi, CP_ACP), CP_UTF8); }

// A file that cannot be opened reads as empty, so a caller that must tell the two apart has to
// check for the file itself. Sharing for writing lets it read a file another handle still writes
// to.
std::string ReadFileBytes(const std::string& path)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!file) return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) throw std::runtime_error("cannot create " + path);
    DWORD written = 0;
    // Empty contents skip the write: CREATE_ALWAYS has already made the file, or cut an existing
    // one to nothing.
    if (!bytes.empty() && !WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        throw std::runtime_error("cannot write " + path);
}

ScratchDir::ScratchDir()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The counter separates folders within a process, the process id those of processes running at
    // the same time.
    static unsigned counter = 0;
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "vsk%lu_%u\\", GetCurrentProcessId(), ++counter);
        path_ = std::string(temp) + name;
        if (CreateDirectoryA(path_.c_str(), nullptr)) break;
        // A folder left behind by an earlier process with the same id is passed over by trying the
        // next number. Any other error would repeat for each number, so it throws instead of
        // looping.
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
    }
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

namespace {

// Runs program with its command line; standard output into output, or
// into a file read back when output is null; standard input from input, or
// from NUL when input is null.
ProcessResult RunCommandLine(const std::string& program, std::wstring commandLine,
                             const std::vector<std::string>& extraEnvironment, const std::string& workingDir,
                             HANDLE output, HANDLE input = nullptr)
{
    // Declared before the file handles and so destroyed after them: the stream files are closed by
    // the time their folder is deleted.
    ScratchDir scratch;
    const std::string outPath = scratch.File("stdout.txt");
    const std::string errPath = scratch.File("stderr.txt");
    // Handles made with this can be inherited. Without it the child would get handle values in its
    // startup data that mean nothing to it.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueFileHandle out(output ? INVALID_HANDLE_VALUE
                                : CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    UniqueFileHandle err(CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
    UniqueFileHandle in(input ? INVALID_HANDLE_VALUE
                              : CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                            OPEN_EXISTING, 0, nullptr));
    // A narrow block, matching creation flags of 0: CreateProcessW takes the environment as wide
    // text only when CREATE_UNICODE_ENVIRONMENT is set.
    std::string environment = EnvironmentBlock(extraEnvironment);
    const std::wstring wideProgram = Widen(program, CP_ACP), wideFolder = Widen(workingDir, CP_ACP);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input ? input : in.Get();
    startup.hStdOutput = output ? output : out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION info = {};
    ProcessResult result;
    // CreateProcessW may write into the command line, so it gets this function's own copy. On
    // failure exitCode keeps its initial 0xFFFFFFFF and err carries the reason.
    if (!CreateProcessW(wideProgram.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, &environment[0],
                        workingDir.empty() ? nullptr : wideFolder.c_str(), &startup, &info)) {
        result.err = "CreateProcess failed with error " + std::to_string(GetLastError());
        return result;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    // The counters of a process that has ended read zero here: its peak is
    // followed while it runs.
    do {
        // Sampling comes before the wait, so the body runs once even for a very short child. The
        // wait doubles as a pause of up to 5 ms, and PeakPagefileUsage covers a spike between two
        // samples.
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(info.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
            result.peakPrivateBytes =
                std::max({result.peakPrivateBytes, counters.PeakPagefileUsage, counters.PrivateUsage});
    } while (WaitForSingleObject(info.hProcess, 5) == WAIT_TIMEOUT);
    GetExitCodeProcess(info.hProcess, &result.exitCode);
    out.Close();
    err.Close();
    if (!output) result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

// The program comes first because the child's run-time takes the first word as argv[0]. Quote
// leaves plain words bare, so the blank between arguments is the separator.
std::wstring CommandLineOf(const std::string& program, const std::vector<std::wstring>& args)
{
    std::wstring commandLine = Quote(Widen(program, CP_ACP));
    for (const std::wstring& arg : args) commandLine += L" " + Quote(arg);
    return commandLine;
}

std::vector<std::wstring> Widened(const std::vector<std::string>& args)
{
    std::vector<std::wstring> wide;
    for (const std::string& arg : args) wide.push_back(Widen(arg, CP_ACP));
    return wide;
}

}  // namespace

std::string EnvironmentWith(const std::vector<std::string>& extra) { return EnvironmentBlock(extra); }

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnvironment, const std::string& workingDir)
{
    return RunCommandLine(program, CommandLineOf(program, Widened(args)), extraEnvironment, workingDir, nullptr);
}

// The child gets output as it is, so the caller must have made the handle inheritable, and closes
// it afterwards.
ProcessResult RunProcessInto(const std::string& program, const std::vector<std::string>& args, HANDLE output)
{
    return RunCommandLine(program, CommandLineOf(program, Widened(args)), {}, std::string(), output);
}

ProcessResult RunProcessReading(const std::string& program, const std::vector<std::string>& args, HANDLE input)
{
    return RunCommandLine(program, CommandLineOf(program, Widened(args)), {}, std::string(), nullptr, input);
}

ProcessResult RunProcessWithInput(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        ProcessResult failed;
        failed.err = "CreatePipe failed with error " + std::to_string(GetLastError());
        return failed;
    }
    // The parent's read end stays open while the child runs, so a child that quits early does not
    // by itself make the feed's write fail; closing reader after the run does.
    UniqueHandle reader(readEnd), writer(writeEnd);
    // The child must not inherit the end it waits on to close.
    SetHandleInformation(writer.Get(), HANDLE_FLAG_INHERIT, 0);
    // Written while the child reads: the input may be larger than the pipe.
    std::thread feed([&writer, &input] {
        // Sends at most 65536 bytes a time and goes on from what was really written. A failed
        // write means nobody reads any more, which ends the feed without an error.
        for (size_t done = 0; done < input.size();) {
            DWORD written = 0;
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(input.size() - done, 65536));
            if (!WriteFile(writer.Get(), input.data() + done, piece, &written, nullptr) || written == 0) break;
            done += written;
        }
        // Closing the write end is what the child sees as the end of its input, so it has to
        // happen here and not after the run, which waits for the child.
        writer.Close();
    });
    ProcessResult result =
        RunCommandLine(program, CommandLineOf(program, Widened(args)), {}, std::string(), nullptr, reader.Get());
    reader.Close();  // a child that stopped reading must not keep the feed waiting
    feed.join();
    return result;
}

// args skip the code page conversion that RunProcess makes; program and workingDir are still ANSI.
ProcessResult RunProcessWide(const std::string& program, const std::vector<std::wstring>& args,
                             const std::string& workingDir)
{
    return RunCommandLine(program, CommandLineOf(program, args), {}, workingDir, nullptr);
}

HeldFile::HeldFile(const std::string& path, const char* access, const char* share)
{
    static unsigned counter = 0;
    // The process id and the counter keep the event names apart between test programs and between
    // objects in one program.
    const std::string suffix = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
    const std::string readyName = "vsk_ready_" + suffix, releaseName = "vsk_release_" + suffix;
    UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
    // Kept as a member because the destructor signals it; the ready event is needed just until the
    // constructor returns.
    release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
    const std::string program = BuildDir() + "tests\\file_holder.exe";
    std::string commandLine =
        Quote(program) + " " + Quote(path) + " " + access + " " + share + " " + readyName + " " + releaseName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return;
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    // Waiting on the process too makes a holder that exits early end the wait at once: its index
    // gives WAIT_OBJECT_0 + 1, and held_ stays false, as it does after 30 seconds without an
    // answer.
    HANDLE waits[] = {ready.Get(), process_};
    held_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

HeldFile::~HeldFile()
{
    if (release_) SetEvent(release_);
    if (process_) {
        // Waits for the holder to exit, up to 30 seconds, because its hold on the file ends with
        // it; a test may then open or delete the file.
        WaitForSingleObject(process_, 30000);
        CloseHandle(process_);
    }
    if (release_) CloseHandle(release_);
}

WineVersionSetting::WineVersionSetting(const std::string& programName, const char* version)
    : key_("Software\\Wine\\AppDefaults\\" + programName)
{
    UniqueRegKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr) ==
        ERROR_SUCCESS) {
        // The size of a REG_SZ value counts the terminating null, hence the + 1.
        RegSetValueExA(key.Get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                       static_cast<DWORD>(std::strlen(version) + 1));
    }
}

WineVersionSetting::~WineVersionSetting()
{
    UniqueRegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_WRITE, key.Put()) == ERROR_SUCCESS) {
        // The value goes first and the handle is closed before the key is deleted, as a key lives
        // on while a handle to it is open.
        RegDeleteValueA(key.Get(), "Version");
        key.Close();
        RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
    }
}

std::string CopyProgram(const std::string& program, const ScratchDir& dir, const std::string& newName)
{
    const std::string target = dir.File(newName);
    CopyFileA(program.c_str(), target.c_str(), FALSE);
    return target;
}

ProcessResult RunProgramAs(const std::string& program, const std::string& name, const char* setting,
                           const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment)
{
    // The order of these locals matters: the setting is in place before the child starts, stays
    // until RunProcess has seen it end, and is removed before the folder with the copy.
    ScratchDir dir;
    const std::string copy = CopyProgram(program, dir, name);
    WineVersionSetting version(name, setting);
    return RunProcess(copy, args, extraEnvironment);
}

std::string SysinfoJsonAs(const char* setting, const std::vector<std::string>& extraEnvironment)
{
    // The setting is keyed by the program's name, shared by the whole
    // prefix: a name of this process's own, so that tests running at the
    // same time never take or delete each other's setting.
    const std::string name =
        "vsk_sysinfo_" + std::string(setting) + "_" + std::to_string(GetCurrentProcessId()) + ".exe";
    return RunProgramAs(BinDir() + "MERIDAN.EXE", name, setting, {"sysinfo", "--json"}, extraEnvironment).out;
}

// Looks for the first "name": with no blank before the colon, so in {"major":5} the name major
// gives 5. Text that is not a number, such as true, reads as 0.
long long JsonNumber(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    const size_t at = json.find(key);
    if (at == std::string::npos) return -1;
    return std::strtoll(json.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace test
