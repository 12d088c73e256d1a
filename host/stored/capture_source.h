// One side of a comparison as views of its records: a stored capture
// mapped and indexed where it lies, or a list in memory (a fresh capture,
// or a stored capture the address space has no room to map, loaded).
#pragma once

#include <string>
#include <vector>

#include "cfgfile/cfg_file_list.h"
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
    // Records in memory: filled by the caller, then viewed.
    CCfgFileList& List() { return list_; }
    void ViewList() { records_ = ViewsOfList(list_); }

    // Valid as long as this source is.
    const std::vector<RecordView>& Records() const { return records_; }

private:
    CFile file_;  // open, writers kept out, while the view is read
    MappedFile mapped_;
    CCfgFileList list_;
    std::vector<RecordView> records_;
    std::vector<uint32_t> lineMarks_;  // a stored capture's, which its records point into
};
