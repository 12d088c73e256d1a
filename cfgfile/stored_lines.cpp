/*
 * Finds lines of a stored text by number or byte position, jumping to a mark and walking the
 * length-prefixed lines from there. Lengths are not rechecked, and the record's bytes and marks
 * must outlive the object.
 */
#include "cfgfile/stored_lines.h"

#include <algorithm>

StoredLines::StoredLines(const RecordView& record)
    : begin_(reinterpret_cast<const uint8_t*>(record.content.data()) + record.linesOffset),
      end_(reinterpret_cast<const uint8_t*>(record.content.data()) + record.content.size()),
      count_(static_cast<int>(record.lineCount)), marks_(record.lineMarks),
      markCount_(record.lineMarkCount)
{
}

size_t StoredLines::MarksBy(size_t offset) const
{
    // A mark equal to offset counts too, so the result is the number MarkStart takes.
    return static_cast<size_t>(std::upper_bound(marks_, marks_ + markCount_, offset) - marks_);
}

const uint8_t* StoredLines::Start(int i) const
{
    if (i >= count_) return end_;
    const size_t mark = static_cast<size_t>(i) / kLineMarkStep;
    const uint8_t* at = MarkStart(mark);
    for (int walked = static_cast<int>(mark * kLineMarkStep); walked < i; ++walked) at = ReadStoredLine(at).next;
    return at;
}

int StoredLines::LinesEndingBy(int i, const uint8_t* at, const uint8_t* limit, int most, const uint8_t*& after) const
{
    int count = 0;
    // The furthest mark within reach that starts by limit: every line
    // before it ends by its start.
    const size_t lastReachable = static_cast<size_t>(i + most) / kLineMarkStep;
    const size_t byLimit = MarksBy(static_cast<size_t>(limit - begin_));
    const size_t mark = std::min(lastReachable, byLimit);
    if (mark * kLineMarkStep > static_cast<size_t>(i)) {
        count = static_cast<int>(mark * kLineMarkStep) - i;
        at = MarkStart(mark);
    }
    for (; count < most; ++count) {
        const uint8_t* next = ReadStoredLine(at).next;
        if (next > limit) break;
        at = next;
    }
    after = at;
    return count;
}

int StoredLines::FirstStartingFrom(const uint8_t* at, const uint8_t** start) const
{
    const size_t mark = MarksBy(static_cast<size_t>(at - begin_));
    const uint8_t* line = MarkStart(mark);
    int i = static_cast<int>(mark * kLineMarkStep);
    // The count check keeps the walk from reading a line at the end.
    for (; line < at && i < count_; ++i) line = ReadStoredLine(line).next;
    *start = line;
    return i;
}
