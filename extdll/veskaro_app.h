// The module's application object: no start-up work of its own.
#pragma once

#include "classlib/application.h"

class CVeskaroApp : public CWinApp {
public:
    CVeskaroApp() : CWinApp("VESKARO") {}
    DECLARE_DELETING_DESTRUCTOR()
};
