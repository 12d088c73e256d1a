// Application base of a regular DLL: one object per module, made by static
// initialisation at load and destroyed at unload.
#pragma once

#include <windows.h>

#include "classlib/object.h"

class CWinApp : public CObject {
public:
    CWinApp();
    ~CWinApp();
    DECLARE_DELETING_DESTRUCTOR()

    // Takes one message and dispatches it; false when it was the quit message.
    virtual bool PumpMessage() { return PumpOneMessage(); }
    static bool PumpOneMessage();
};

// The module's application object, or null before it is made.
CWinApp* AfxGetApp();
