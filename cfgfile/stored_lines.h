// A stored text record's lines where they lie, found by number. The
// lengths were checked when the capture was indexed.
#pragma once

#include <cstdint>
#include <string_view>

#include "cfgfile/record_view.h"

// Lines found by number through the record's marks: at most
// kLineMarkStep - 1 lines are walked to reach one.
class StoredLines {
public:
    explicit StoredLines(const RecordView& record);

    int Count() const { return count_; }
    const uint8_t* Begin() const { return begin_; }
    const uint8_t* End() const { return end_; }

    // Where line i starts; i == Count() gives the end.
    const uint8_t* Start(int i) const;
    std::string_view Text(int i) const { return ReadStoredLine(Start(i)).text; }

    // How many of the `most` lines from line i (starting at `at`) end by
    // `limit`; `after` is then where the line after them starts.
    int LinesEndingBy(int i, const uint8_t* at, const uint8_t* limit, int most, const uint8_t*& after) const;

    // The first line that starts at `at` or after it (Count() for none),
    // searched from the mark before it; *start is where it starts.
    int FirstStartingFrom(const uint8_t* at, const uint8_t** start) const;

private:
    const uint8_t* MarkStart(size_t mark) const { return mark == 0 ? begin_ : begin_ + marks_[mark - 1]; }
    // The count of marks at or before offset from the first line.
    size_t MarksBy(size_t offset) const;

    const uint8_t* begin_;
    const uint8_t* end_;
    int count_;
    const uint32_t* marks_;
    size_t markCount_;
};
