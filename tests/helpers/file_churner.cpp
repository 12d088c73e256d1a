// Rewrites a file over and over in a second process, growing and shrinking
// it, until told to stop:  file_churner PATH READY_EVENT STOP_EVENT
// The content is always a prefix of the same pattern, so a reader can tell
// a torn read from a wrong one.
#include <windows.h>

#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!ready || !stop) return 3;
    std::vector<char> pattern(256 * 1024);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = (i % 64 == 63) ? '\n' : static_cast<char>('a' + i % 26);
    unsigned seed = 12345;
    bool signalled = false;
    // Bounded: a minute at the most, even when nobody says stop.
    const DWORD started = GetTickCount();
    while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT && GetTickCount() - started < 60000) {
        HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        seed = seed * 1103515245u + 12345u;
        const DWORD size = (seed >> 8) % static_cast<DWORD>(pattern.size());
        DWORD written = 0;
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        WriteFile(file, pattern.data(), size, &written, nullptr);
        SetEndOfFile(file);
        CloseHandle(file);
        if (!signalled) {
            SetEvent(ready);
            signalled = true;
        }
    }
    return 0;
}
