// A stored capture's records as one thread indexes them, for other threads
// to read while it goes on: a comparison starts on a record while its
// bytes are still in the cache, rather than reading every byte again once
// the whole capture is indexed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "cfgfile/record_view.h"

class RecordStream : private IndexSink {
public:
    RecordStream() = default;
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // The index's side, one thread. The stored capture at data indexed into
    // this stream, which is ended either way (as IndexStoredCapture).
    bool Index(const uint8_t* data, size_t size, CfgFileLoadError* error = nullptr);
    // Records indexed elsewhere (a list in memory, or a capture indexed
    // before), all at once; the stream ends complete.
    void Fill(const std::vector<RecordView>& records);

    // The readers' side, any thread. Record i once it is indexed, waiting
    // for it meanwhile; null when the index ended without it (the capture
    // holds fewer) or failed. It stays where it is as long as the stream.
    const RecordView* Wait(size_t i) const;
    // Once the index ended: whether every record was indexed, and then all
    // of them in order (copies, which point at the same marks).
    bool Complete() const { return state_.load(std::memory_order_acquire) == kComplete; }
    const std::vector<RecordView>& Records() const { return all_; }

private:
    enum State { kIndexing, kComplete, kFailed };
    // Blocks of 64, 128, 256, ... records: a block never moves once made,
    // and the table of them never grows.
    static constexpr size_t kFirstBlock = 64;
    static constexpr size_t kBlocks = 26;
    // Marks are held in blocks of at least this many.
    static constexpr size_t kMarkBlock = 16384;

    void Mark(uint32_t offset) override;
    void Record(const RecordView& view) override;
    void CollectAll();
    void End(State state);
    RecordView& Slot(size_t i);  // made where it is not yet
    const RecordView& At(size_t i) const;

    std::array<std::unique_ptr<RecordView[]>, kBlocks> blocks_;
    std::atomic<size_t> published_{0};
    std::atomic<int> state_{kIndexing};
    std::vector<RecordView> all_;
    // The marks: those of the record being indexed lie together at the
    // end of the last block, and move with it into a larger one when it
    // is full; a published record's never move.
    std::vector<std::unique_ptr<uint32_t[]>> markBlocks_;
    uint32_t* marks_ = nullptr;
    size_t marksUsed_ = 0, marksRoom_ = 0, recordMarks_ = 0;
};
