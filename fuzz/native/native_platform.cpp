// The platform calls the natively built readers link against that are not
// pure enough to live in windows.h.
#include <windows.h>

int WideCharToMultiByte(UINT, DWORD, const wchar_t*, int, char*, int, const char*, BOOL*)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

int MultiByteToWideChar(UINT, DWORD, const char*, int, wchar_t*, int)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}
