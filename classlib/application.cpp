#include "classlib/application.h"

namespace {
CWinApp* g_application = nullptr;
}

CWinApp::CWinApp() { g_application = this; }

CWinApp::~CWinApp()
{
    if (g_application == this) g_application = nullptr;
}

CWinApp* AfxGetApp() { return g_application; }

bool CWinApp::PumpOneMessage()
{
    MSG message;
    // Zero means WM_QUIT and -1 an error; both return false, dispatching nothing.
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}
