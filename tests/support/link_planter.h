// The native helper tests/helpers/link_planter.c, another user of a shared
// folder: it makes and looks at Unix links, which Wine shows as the files
// they lead to.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test {

// The Unix path Wine gives a Windows path; empty where it has none.
std::string UnixPath(const std::string& windowsPath);

class LinkPlanter {
public:
    struct Answer {
        bool ok = false;
        std::string text;  // the lines after "ok" or "failed"
    };
    // Runs link_planter COMMAND ARGUMENTS... (Unix paths) and waits for its
    // answer; a command that runs on (watch) answers once it is ready.
    Answer Run(const std::vector<std::string>& commandAndArguments);
    // Starts it and answers at once: the file its DONE will be, the
    // Windows path of DONE.ready beside it.
    std::string Start(const std::vector<std::string>& commandAndArguments);
    Answer Wait(const std::string& done);

    // "link TARGET", "file SIZE", "folder" or "missing", for one path.
    std::string Describe(const std::string& unixPath);

private:
    ScratchDir answers_;
    unsigned count_ = 0;
};

}  // namespace test
