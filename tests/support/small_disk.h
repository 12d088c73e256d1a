// The run's small disk for the full-disk cases: a 64 KiB tmpfs per test
// program, mounted by the small_disk_mount fixture and seen through Z:.
#pragma once

#include <string>
#include <vector>

namespace test {

// The names of the files in folder (with its trailing backslash), sorted.
std::vector<std::string> FileNamesIn(const std::string& folder);

class SmallDisk {
public:
    SmallDisk();   // empty when ready
    ~SmallDisk();  // emptied again
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False, with the reason, where the run could not mount it: the cases
    // then skip.
    bool Ready() const { return !path_.empty(); }
    const std::string& WhyNot() const { return whyNot_; }

    const std::string& Path() const { return path_; }  // trailing backslash
    std::string File(const std::string& name) const { return path_ + name; }
    std::vector<std::string> Names() const { return FileNamesIn(path_); }
    // Takes every byte still free with a file of its own, "filler".
    void Fill() const;

private:
    void Empty() const;

    std::string path_;
    std::string whyNot_;
};

}  // namespace test
