// The files one run of a command reads and writes, checked together before
// anything is read or written: every output must be a name a file can be
// written under, and no output may be an input of the run or another of
// its outputs, however each is spelt.
#pragma once

#include <string>
#include <vector>

// A file the run reads: a stored capture, or "-" for standard input.
struct RunInput {
    std::string path;
    const char* use;  // ends "it is the stored capture X ...": "that is shown"
};

// A file the run writes, as its option names it.
struct RunOutput {
    const char* option;       // "--html"
    const char* what;         // "the page ", as the write's own messages name it ("" for a restored file)
    const std::string* path;  // null when the option was not given
};

// Why a file cannot be written under path, in words ("its folder does not
// exist", "it is a device, not a file on disk"), or empty when it can, as
// far as the name and what stands there now tell. A file that another
// program holds is found out by the write.
std::string OutputRefusal(const std::string& path);

// False with the message of a usage error: an empty output path, one that
// cannot be written (OutputRefusal), an output that is one of the inputs,
// or two outputs that are one file.
bool CheckRunFiles(const std::vector<RunInput>& inputs, const std::vector<RunOutput>& outputs, std::string& error);
