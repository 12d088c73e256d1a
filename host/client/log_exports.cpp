#include "host/client/log_exports.h"

#include <string>

#include "host/output/text_output.h"

namespace {
bool g_logEnabled = false;
}

void EnableHostLog(bool enabled) { g_logEnabled = enabled; }

extern "C" void __cdecl OutputLogDebug(const char* text)
{
    if (g_logEnabled && text) StandardError().LineAnsi(ShowControlBytes(text));
}

extern "C" void __cdecl MessageLog(DWORD value)
{
    if (g_logEnabled) StandardError().LineAnsi("MessageLog " + std::to_string(value));
}
