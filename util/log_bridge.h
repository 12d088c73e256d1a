// Hands log lines to the product's logging, which lives in the core library
// or the host program; both are optional.
#pragma once

#include <windows.h>

#include <memory>

// One line, without its end. Nonzero when a logging module was found.
int WriteDebugLog(const char* text);

// One value for the host's message log. Nonzero when the host was found.
int WriteMessageLog(DWORD value);

// Finds the log target once and keeps it until the scope ends, so that an
// operation that logs a line per file looks for the product's modules once
// rather than per line. Lines written meanwhile go to that target; an inner
// scope uses the outer one's.
class LogBridgeScope {
public:
    LogBridgeScope();
    ~LogBridgeScope();
    LogBridgeScope(const LogBridgeScope&) = delete;
    LogBridgeScope& operator=(const LogBridgeScope&) = delete;

    struct Target;

private:
    std::unique_ptr<Target> owned_;  // the outermost scope's; null in an inner one
};
