// Holds a file open in a second process until told to let go:
//   file_holder PATH ACCESS SHARE READY_EVENT RELEASE_EVENT
// ACCESS is r, w or rw; SHARE is a combination of r and w, or 0.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 6) return 2;
    DWORD access = 0, share = 0;
    if (std::strchr(argv[2], 'r')) access |= GENERIC_READ;
    if (std::strchr(argv[2], 'w')) access |= GENERIC_WRITE;
    if (std::strchr(argv[3], 'r')) share |= FILE_SHARE_READ;
    if (std::strchr(argv[3], 'w')) share |= FILE_SHARE_WRITE;
    HANDLE file = CreateFileA(argv[1], access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[5]);
    if (!ready || !release) return 3;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    CloseHandle(file);
    return 0;
}
