// The module's application object: no start-up work of its own.
#pragma once

#include "classlib/application.h"

class CVeskaroApp : public CWinApp {
public:
    CVeskaroApp() = default;
    DECLARE_DELETING_DESTRUCTOR()
};
