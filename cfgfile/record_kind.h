// The kinds of a record, each named once: its stored number, its word in
// JSON and the reports, its word in a sentence, the registration keyword
// that asks for it and the prefix a candidate entry carries for it.
#pragma once

#include <cstdint>
#include <cstring>

#include "cfgfile/cfg_file_data.h"

struct RecordKindRow {
    CfgFileKind kind;             // m_nKind, as stored
    const char* word;             // JSON, the report, diff: "unicode"
    const char* prose;            // a message: "a Unicode record"
    const char* flagKeyword;      // the registration's flag word, or nullptr
    const char* candidatePrefix;  // "<BIN>"; empty for text
};

// In the order a registration's flags are tested: the first keyword found
// chooses the kind ("UNICODE BIN" is binary).
inline constexpr RecordKindRow kRecordKinds[] = {
    {kCfgFileBinary, "binary", "binary", "BIN", "<BIN>"},
    {kCfgFileUnicode, "unicode", "Unicode", "UNICODE", "<UTF>"},
    {kCfgFileText, "text", "text", nullptr, ""},
    {kCfgFileError, "error", "not captured", nullptr, ""},
};

// The row of a stored number; a number no kind has reads as an error
// record, as the report takes it.
inline const RecordKindRow& RecordKindOf(int32_t kind)
{
    for (const RecordKindRow& row : kRecordKinds)
        if (row.kind == kind) return row;
    return kRecordKinds[3];
}

// The kind a candidate entry carries, and its path after the prefix.
inline CfgFileKind CandidateKind(const char* entry, const char** path)
{
    for (const RecordKindRow& row : kRecordKinds) {
        const size_t length = std::strlen(row.candidatePrefix);
        if (length && std::strncmp(entry, row.candidatePrefix, length) == 0) {
            *path = entry + length;
            return row.kind;
        }
    }
    *path = entry;
    return kCfgFileText;
}
