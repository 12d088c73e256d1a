// One side of a comparison as views of its records: a stored capture
// mapped and indexed where it lies, or a list in memory (a fresh capture,
// or a stored capture the address space has no room to map, loaded).
#pragma once

#include <string>
#include <vector>

#include "cfgfile/cfg_file_list.h"
#include "cfgfile/record_stream.h"
#include "cfgfile/record_view.h"
#include "classlib/file.h"
#include "classlib/mapped_file.h"

class CaptureSource {
public:
    CaptureSource() = default;
    CaptureSource(const CaptureSource&) = delete;
    CaptureSource& operator=(const CaptureSource&) = delete;

    // The stored capture at path, or false with the one-line message the
    // stored-capture reader gives for the same file.
    bool OpenStored(const std::string& path, std::string& error);
    // The same in two steps, so that its records can be compared while
    // they are indexed: the file opened and mapped (or loaded, where it
    // cannot be mapped), then its records read into Stream(), on any one
    // thread, after which Records() holds them.
    bool OpenUnindexed(const std::string& path, std::string& error);
    bool IndexStream(std::string& error);
    const RecordStream& Stream() const { return stream_; }
    // The bytes of the stored capture mapped (0 for one loaded).
    size_t StoredBytes() const { return mapped_.Size(); }
    // Records in memory: filled by the caller, then viewed.
    CCfgFileList& List() { return list_; }
    void ViewList() { records_ = ViewsOfList(list_); }

    // Valid as long as this source is.
    const std::vector<RecordView>& Records() const { return streamed_ ? stream_.Records() : records_; }

private:
    std::string path_;
    CFile file_;  // open, writers kept out, while the view is read
    MappedFile mapped_;
    CCfgFileList list_;
    std::vector<RecordView> records_;  // of the list
    RecordStream stream_;              // a stored capture's records, which point at its marks
    bool streamed_ = false;
};
