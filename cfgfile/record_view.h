// The records of a capture seen where they lie, so that a comparison reads
// them without copying a line: in the bytes of a stored capture (each
// length checked as the stored-capture reader checks it), or in the
// records of a list in memory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_list.h"

// Lines between two marks of a stored text record. The fuzz targets set
// fewer, for small inputs to reach the marks.
#ifndef VESKARO_LINE_MARK_STEP
#define VESKARO_LINE_MARK_STEP 64
#endif
constexpr uint32_t kLineMarkStep = VESKARO_LINE_MARK_STEP;

struct RecordView {
    std::string_view name;
    std::string_view folder;
    int32_t kind = kCfgFileError;  // CfgFileKind
    int32_t byteCount = 0;         // as the record counts it
    // Text and error records: the line count; in a stored capture also
    // the stored form of the count and the lines (`content`), the lines
    // starting `linesOffset` bytes into it.
    uint32_t lineCount = 0;
    std::string_view content;
    uint32_t linesOffset = 0;
    // A stored text record's marks: lineMarks[i] is where line
    // kLineMarkStep * (i + 1) starts, counted from the first line's start,
    // so that a line is found without walking every line before it. They
    // lie in the capture's one block of marks.
    const uint32_t* lineMarks = nullptr;
    uint32_t lineMarkCount = 0;
    // A stored text record with a line long enough to be a piece of a
    // longer one (see line_pieces.h); a record in memory leaves it false.
    bool mayHoldCutPieces = false;
    // Binary and Unicode records: the bytes, in place.
    const uint8_t* bytes = nullptr;
    uint32_t bytesLength = 0;
    // The status as seconds since 1970 (UTC), bytes and the attribute byte.
    int64_t created = 0, modified = 0, accessed = 0;
    int64_t size = 0;
    uint8_t attribute = 0;
    // A record in memory: itself (its lines are its array). Null in a
    // stored capture.
    const CCfgFileData* record = nullptr;

    bool IsStored() const { return record == nullptr; }
};

// The records of a stored capture of size bytes at data, in order, or
// false with *error (when given) saying why, and records left empty. Pure:
// it reads only those bytes. It accepts exactly what LoadCfgFileList
// accepts (a text record counting more lines than a capture holds is
// damage with error->linesNotHeld) and never asks for memory that depends
// on a count or length it read. The text records' line marks are held in
// lineMarks, which the records point into: keep it unchanged as long as
// they are read.
bool IndexStoredCapture(const uint8_t* data, size_t size, std::vector<RecordView>& records,
                        std::vector<uint32_t>& lineMarks, CfgFileLoadError* error = nullptr);

// Where an index gives what it reads, record by record in order: the
// marks of the record being indexed (as IndexStoredCapture's lineMarks
// hold them), then the record itself, whose lineMarkCount says how many
// marks were its own. Either may throw std::bad_alloc, which fails the index.
class IndexSink {
public:
    virtual void Mark(uint32_t offset) = 0;
    virtual void Record(const RecordView& view) = 0;

protected:
    ~IndexSink() = default;
};

// The same index into a sink; the records it was given before a failure
// are of no use.
bool IndexStoredRecords(const uint8_t* data, size_t size, IndexSink& sink, CfgFileLoadError* error = nullptr);

// The records of a list in memory: valid as long as the list is.
std::vector<RecordView> ViewsOfList(const CCfgFileList& list);

// A record's lines as views, appended to lines: a stored record's from
// its bytes (already checked), a record in memory's from its array.
void AppendLineViews(const RecordView& view, std::vector<std::string_view>& lines);

// A stored line: a length (one byte below 255, else FF and 16 bits, else
// FF FFFF and 32 bits), then its bytes; read where the index checked it.
struct StoredLine {
    std::string_view text;
    const uint8_t* next;  // where the line after it starts
};

inline StoredLine ReadStoredLine(const uint8_t* at)
{
    uint32_t length = *at++;
    if (length == 0xFF) {
        length = static_cast<uint32_t>(at[0] | at[1] << 8);
        at += 2;
        if (length == 0xFFFF) {
            length = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
                     static_cast<uint32_t>(at[3]) << 24;
            at += 4;
        }
    }
    return {std::string_view(reinterpret_cast<const char*>(at), length), at + length};
}
