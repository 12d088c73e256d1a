// A rule as the engine holds it once its file is read: what the matchers
// need, the words already in both encodings a record may hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/advice/advice.h"
#include "host/advice/advice_text.h"

namespace advice {

// The matcher vocabulary: the words a rule file's `kind` may say.
enum class MatchKind {
    kIniKey,                // a key in a section of an INI-form file, its value compared
    kHostsEntry,            // a hosts or lmhosts entry for one of the names
    kDosCommand,            // a config.sys or autoexec.bat line of one of the commands
    kFileMissing,           // a value (INI key or DOS command) naming a file that does not exist
    kRecordMissing,         // the file is not captured: an error record, or no record
    kFileLarger,            // the file is larger than a size
    kLmhostsIncludeRemote,  // an lmhosts #INCLUDE of a file on another machine
};

// How ini_key compares the value.
enum class ValueTest { kExpectNot, kProgramsAfter, kNotEmpty };

// Which addresses a hosts_entry rule fires for.
enum class AddressTest { kAny, kNotLoopback };

// What file_larger asks of a hosts file's entries.
enum class BlockingTest { kEither, kOnlyBlockingList, kNotBlockingList };

// A record a rule reads: by name, and by folder when given.
struct FileSelector {
    bool hasFolder = false;
    Words folder, name;
};

struct Rule {
    std::string id;
    Severity severity = Severity::kInfo;
    std::vector<FileSelector> files;
    bool hasFamily = false;
    WindowsFamily family = WindowsFamily::kNT;
    MatchKind kind = MatchKind::kIniKey;

    // ini_key and file_missing over an INI-form file.
    Words section, key;
    ValueTest valueTest = ValueTest::kNotEmpty;
    std::vector<Words> expected;  // expect_not
    Words programBefore;          // programs_after
    // dos_command and file_missing over a DOS start-up file.
    std::vector<Words> commands;
    // hosts_entry
    std::vector<Words> names;
    AddressTest address = AddressTest::kAny;
    // file_larger
    uint64_t bytes = 0;
    BlockingTest blocking = BlockingTest::kEither;

    std::string title[2], advice[2];  // by Language
};

}  // namespace advice
