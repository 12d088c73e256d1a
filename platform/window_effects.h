// Window effects that older Windows lack: alpha blending and layered
// windows, looked up by name on every call. Each answers 0 where the
// function is missing.
#pragma once

#include <windows.h>

struct BlendWord {
    DWORD value;  // a BLENDFUNCTION as one 32-bit word
};
int CallAlphaBlend(HDC destination, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSource,
                   int ySource, int widthSource, int heightSource, BlendWord blend);
int CallSetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags);
int CallUpdateLayeredWindow(HWND window, HDC destination, POINT* destinationPoint, SIZE* size, HDC source,
                            POINT* sourcePoint, COLORREF key, void* blend, DWORD flags);
