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

// A folder that every user can write into (mode 0777, made from Unix),
// and a private file of this user's outside it, each seen from Windows and
// from Unix. Removed with its links as links, never through them.
class SharedFolder {
public:
    SharedFolder();
    ~SharedFolder();
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    std::string File(const std::string& name) const { return windows_ + name; }  // "" for the folder
    std::string Unix(const std::string& name) const { return unix_ + name; }
    const std::string& Private() const { return private_; }
    const std::string& PrivateUnix() const { return privateUnix_; }
    LinkPlanter& Planter() { return planter_; }
    std::string Describe(const std::string& name) { return planter_.Describe(Unix(name)); }
    bool PrivateUntouched() const;

    static constexpr const char* kSecret = "the user's private bytes";

private:
    ScratchDir dir_, privateDir_;
    std::string unix_, windows_, private_, privateUnix_;
    LinkPlanter planter_;
};

}  // namespace test
