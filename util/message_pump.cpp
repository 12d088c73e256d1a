/*
 * Peeking leaves the message queued, so that PumpMessage, or PumpOneMessage when no application
 * exists, can fetch it.
 */
#include "util/message_pump.h"

#include "classlib/application.h"

int PumpPendingMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        CWinApp* application = AfxGetApp();
        const bool goOn = application ? application->PumpMessage() : CWinApp::PumpOneMessage();
        if (!goOn) break;
    }
    return 0;
}
