// Names compared as Windows compares the names of files: without regard to
// case, each character upper-cased by the platform (double-byte characters
// whole, so a trail byte that looks like a letter or a backslash stays as
// it is), then byte for byte. No locale's collation takes part, and a short
// name is not its long name: a caller that has both forms compares the
// same form of each.
//
// Every file-name comparison of the module and the host goes through here,
// so that a look-up by name and a pairing by name never disagree. Names
// Windows takes without regard to case in the same way (a product type)
// use it too.
#pragma once

#include <string>
#include <string_view>

// The name upper-cased as the comparison takes it: two names are the same
// when their keys are equal, and keys sort names for pairing.
std::string FileNameKey(std::string_view name);
void AppendFileNameKey(std::string_view name, std::string& key);

bool SameFileName(std::string_view a, std::string_view b);
