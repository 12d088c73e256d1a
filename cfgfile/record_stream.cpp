#include "cfgfile/record_stream.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "classlib/checked_size.h"
#include "classlib/file_exception.h"

namespace {

// Block k of a stream holds first << k records, from record first * (2^k - 1) on.
struct BlockPlace {
    size_t block, offset;
};

BlockPlace PlaceOf(size_t i, size_t first)
{
    const size_t step = i / first + 1;  // 1 in block 0, 2-3 in block 1, 4-7 in block 2, ...
    size_t block = 0;
    while ((step >> (block + 1)) != 0) ++block;
    return {block, i - first * ((size_t{1} << block) - 1)};
}

}  // namespace

bool RecordStream::Index(const uint8_t* data, size_t size, CfgFileLoadError* error)
{
    State ended = kFailed;
    try {
        if (IndexStoredRecords(data, size, *this, error)) {
            CollectAll();
            ended = kComplete;
        }
    } catch (const std::bad_alloc&) {
        if (error) *error = {CFileException::generic, ERROR_NOT_ENOUGH_MEMORY, 0};
    } catch (...) {
        End(kFailed);  // readers must not wait for more
        throw;
    }
    End(ended);
    return ended == kComplete;
}

void RecordStream::Fill(const std::vector<RecordView>& records)
{
    try {
        for (const RecordView& record : records) {
            const size_t i = published_.load(std::memory_order_relaxed);
            Slot(i) = record;
            published_.store(i + 1, std::memory_order_release);
        }
        CollectAll();
    } catch (...) {
        End(kFailed);  // readers must not wait for more
        throw;
    }
    End(kComplete);
}

const RecordView* RecordStream::Wait(size_t i) const
{
    for (unsigned spins = 0;; ++spins) {
        const int state = state_.load(std::memory_order_acquire);
        if (state == kFailed) return nullptr;
        if (published_.load(std::memory_order_acquire) > i) return &At(i);
        if (state == kComplete) return nullptr;  // it holds fewer
        // A record takes the index a few microseconds: a short spin, then
        // the processor is offered to others, without a call to the server.
        // An index that takes longer (pages read from a slow disk, or an
        // indexer of lower priority on one processor, which Sleep(0) never
        // lets run) is waited for by Sleep(1), which burns no processor.
        if (spins < 64) YieldProcessor();
        else if (spins < 1024) Sleep(0);
        else Sleep(1);
    }
}

void RecordStream::Mark(uint32_t offset)
{
    if (marksUsed_ == marksRoom_) {
        const size_t held = marksUsed_ - recordMarks_;
        const size_t room = std::max(kMarkBlock, CheckedMultiply(held, 2));
        std::unique_ptr<uint32_t[]> block(new uint32_t[room]);
        std::copy(marks_ + recordMarks_, marks_ + marksUsed_, block.get());
        markBlocks_.push_back(std::move(block));
        marks_ = markBlocks_.back().get();
        recordMarks_ = 0;
        marksUsed_ = held;
        marksRoom_ = room;
    }
    marks_[marksUsed_++] = offset;
}

void RecordStream::Record(const RecordView& view)
{
    const size_t i = published_.load(std::memory_order_relaxed);
    RecordView& placed = Slot(i);
    placed = view;
    placed.lineMarks = view.lineMarkCount != 0 ? marks_ + recordMarks_ : nullptr;
    recordMarks_ = marksUsed_;
    published_.store(i + 1, std::memory_order_release);
}

void RecordStream::CollectAll()
{
    const size_t count = published_.load(std::memory_order_relaxed);
    all_.reserve(count);
    for (size_t i = 0; i < count; ++i) all_.push_back(At(i));
}

void RecordStream::End(State state) { state_.store(state, std::memory_order_release); }

RecordView& RecordStream::Slot(size_t i)
{
    const BlockPlace place = PlaceOf(i, kFirstBlock);
    if (place.block >= kBlocks) throw std::bad_alloc();  // more records than any capture's bytes hold
    std::unique_ptr<RecordView[]>& block = blocks_[place.block];
    if (!block) block.reset(new RecordView[kFirstBlock << place.block]);
    return block[place.offset];
}

const RecordView& RecordStream::At(size_t i) const
{
    const BlockPlace place = PlaceOf(i, kFirstBlock);
    return blocks_[place.block][place.offset];
}
