// Stand-in for the product's core library: appends each log line to the
// file that TIRVANE_LOG names, or drops it when the variable is unset.
#include <windows.h>

#include <cstring>

namespace {

void AppendLine(const char* text)
{
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("TIRVANE_LOG", path, sizeof path);
    if (length == 0 || length >= sizeof path) return;

    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" void __cdecl TIRVOutputLogDebug(const char* text)
{
    if (text) AppendLine(text);
}
