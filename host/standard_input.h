// "-" where a command reads a file: what standard input holds.
#pragma once

#include <string>

// The argument that names standard input.
constexpr char kStandardInputName[] = "-";

// Standard input read to its end, at most limit bytes: false with a
// message when it is the console (nothing was piped or redirected into
// it), cannot be read, or holds more.
bool ReadStandardInput(std::string& bytes, size_t limit, std::string& error);

// Standard input copied into a temporary file, for the readers that open a
// path; the file is removed with the object.
class StandardInputFile {
public:
    StandardInputFile() = default;
    ~StandardInputFile();
    StandardInputFile(const StandardInputFile&) = delete;
    StandardInputFile& operator=(const StandardInputFile&) = delete;

    // False with a message as ReadStandardInput's.
    bool Copy(std::string& error);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
