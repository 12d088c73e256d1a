/*
 * Lets the program start on a Windows without these drawing functions: each wrapper looks its
 * function up in the DLL, passes the arguments on when it is found and otherwise returns 0. A
 * failed call can give 0 too, so the result alone does not tell a missing function from a failed
 * one.
 */
#include "platform/window_effects.h"

#include <cstring>

#include "classlib/module_function.h"

int CallAlphaBlend(HDC destination, int xDest, int yDest, int widthDest, int heightDest, HDC source, int xSource,
                   int ySource, int widthSource, int heightSource, BlendWord blend)
{
    using AlphaBlendFunction = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    OptionalFunction<AlphaBlendFunction> alphaBlend("msimg32.dll", "AlphaBlend");
    if (!alphaBlend.Get()) return 0;
    BLENDFUNCTION function;
    // Copies the four bytes in memory order, so the lowest byte of the word becomes BlendOp and
    // the highest AlphaFormat; 0x00800000 sets SourceConstantAlpha to 128.
    std::memcpy(&function, &blend.value, sizeof function);
    const BOOL result = alphaBlend.Get()(destination, xDest, yDest, widthDest, heightDest, source, xSource, ySource,
                                         widthSource, heightSource, function);
    return result & 0xFF;
}

int CallSetLayeredWindowAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags)
{
    OptionalFunction<BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD)> set("user32.dll", "SetLayeredWindowAttributes");
    return set.Get() ? set.Get()(window, key, alpha, flags) : 0;
}

int CallUpdateLayeredWindow(HWND window, HDC destination, POINT* destinationPoint, SIZE* size, HDC source,
                            POINT* sourcePoint, COLORREF key, void* blend, DWORD flags)
{
    using UpdateFunction = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, void*, DWORD);
    OptionalFunction<UpdateFunction> update("user32.dll", "UpdateLayeredWindow");
    return update.Get() ? update.Get()(window, destination, destinationPoint, size, source, sourcePoint, key, blend, flags)
                        : 0;
}
