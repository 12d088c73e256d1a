#include "cfgfile/record_view.h"

#include <algorithm>
#include <new>

#include "cfgfile/cfg_file_capture.h"
#include "classlib/file_exception.h"

namespace {

// Why the stored form does not hold: cut short, or damaged.
struct FormFails {
    int cause;
};
struct LinesNotHeld {
    DWORD lines;
};

// The archive's forms read from a block in place. Every length is checked
// against the bytes left before it is used, as the archive reader does,
// and a failure is the reader's cause for the same bytes.
class StoredForm {
public:
    StoredForm(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

    size_t Left() const { return static_cast<size_t>(end_ - at_); }
    const uint8_t* At() const { return at_; }

    template <typename T>
    T Read()
    {
        if (Left() < sizeof(T)) throw FormFails{CFileException::endOfFile};
        uint64_t value = 0;
        for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(at_[i]) << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(value);
    }

    // A bound read from the form that the bytes left must hold.
    void CheckFits(uint64_t bytes) const
    {
        if (bytes > Left()) Damaged();
    }

    // The text form: 1-byte length below 255, else FF and a 16-bit one
    // (FFFE marks wide text, which this module never writes), else FF FFFF
    // and a 32-bit one.
    std::string_view Text()
    {
        uint32_t length = Read<uint8_t>();
        if (length == 0xFF) {
            const uint16_t middle = Read<uint16_t>();
            if (middle == 0xFFFE) Damaged();
            length = middle == 0xFFFF ? Read<uint32_t>() : middle;
        }
        if (length > 0x7FFFFFFEu) Damaged();
        CheckFits(length);
        const std::string_view text(reinterpret_cast<const char*>(at_), length);
        at_ += length;
        return text;
    }

    // A count: 16-bit below FFFF, else FFFF and a 32-bit one.
    uint32_t Count()
    {
        const uint16_t shortCount = Read<uint16_t>();
        return shortCount != 0xFFFF ? shortCount : Read<uint32_t>();
    }

    // count texts, skipped: a short one (the usual line) takes one test of
    // its length. sink gets the offset from the first of every
    // kLineMarkStep-th text after it, marks their count. True when a text is
    // long enough to be a cut piece of a longer line.
    bool SkipTexts(uint32_t count, IndexSink& sink, uint32_t& marks)
    {
        bool longTexts = false;
        const uint8_t* first = at_;
        marks = 0;
        for (uint32_t done = 0; done < count;) {
            if (done != 0) {
                sink.Mark(static_cast<uint32_t>(at_ - first));
                ++marks;
            }
            const uint32_t block = std::min(count - done, kLineMarkStep);
            for (uint32_t i = 0; i < block; ++i) {
                if (at_ != end_ && *at_ != 0xFF) {
                    const size_t length = *at_;
                    if (length >= static_cast<size_t>(end_ - at_)) Damaged();  // its bytes after the length byte
                    at_ += 1 + length;
                } else if (Text().size() + 1 >= static_cast<size_t>(kMaxCapturedLine)) {
                    longTexts = true;
                }
            }
            done += block;
        }
        return longTexts;
    }

    void Skip(size_t bytes)
    {
        CheckFits(bytes);
        at_ += bytes;
    }

    [[noreturn]] static void Damaged() { throw FormFails{CFileException::invalidFile}; }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

void IndexRecord(StoredForm& form, RecordView& view, IndexSink& sink)
{
    view.name = form.Text();
    view.folder = form.Text();
    view.kind = form.Read<int32_t>();
    view.byteCount = form.Read<int32_t>();
    if (view.kind < kCfgFileError || view.kind > kCfgFileUnicode || view.byteCount < 0) StoredForm::Damaged();
    switch (view.kind) {
    case kCfgFileText: {
        const uint8_t* start = form.At();
        const uint32_t lines = form.Count();
        form.CheckFits(lines);  // a line takes at least its length byte
        if (lines > kMaxStoredTextLines) throw LinesNotHeld{lines};
        view.linesOffset = static_cast<uint32_t>(form.At() - start);
        view.mayHoldCutPieces = form.SkipTexts(lines, sink, view.lineMarkCount);
        view.lineCount = lines;
        view.content = std::string_view(reinterpret_cast<const char*>(start), static_cast<size_t>(form.At() - start));
        break;
    }
    case kCfgFileBinary:
    case kCfgFileUnicode:
        view.bytes = form.At();
        view.bytesLength = static_cast<uint32_t>(view.byteCount);
        form.Skip(view.bytesLength);
        break;
    default: break;  // an error record keeps no lines
    }
    // The stored times are unsigned, as CTime reads them.
    view.created = form.Read<uint32_t>();
    view.modified = form.Read<uint32_t>();
    view.accessed = form.Read<uint32_t>();
    view.size = form.Read<int32_t>();
    view.attribute = form.Read<uint8_t>();
}

}  // namespace

bool IndexStoredRecords(const uint8_t* data, size_t size, IndexSink& sink, CfgFileLoadError* error)
{
    try {
        StoredForm form(data, size);
        const int32_t count = form.Read<int32_t>();
        if (count < 0) StoredForm::Damaged();
        form.CheckFits(static_cast<uint32_t>(count));  // a record takes more than a byte
        // Given record by record: a count read from the file reserves nothing.
        for (int32_t i = 0; i < count; ++i) {
            RecordView view;
            IndexRecord(form, view, sink);
            sink.Record(view);
        }
        if (form.Left() != 0) StoredForm::Damaged();  // more records than the count says
    } catch (const FormFails& failure) {
        if (error) *error = {failure.cause, failure.cause == CFileException::endOfFile ? static_cast<LONG>(ERROR_HANDLE_EOF) : -1, 0};
        return false;
    } catch (const LinesNotHeld& damage) {
        if (error) *error = {CFileException::invalidFile, -1, damage.lines};
        return false;
    } catch (const std::bad_alloc&) {
        if (error) *error = {CFileException::generic, ERROR_NOT_ENOUGH_MEMORY, 0};
        return false;
    }
    return true;
}

namespace {

// Every record and mark in two vectors; the records point at their marks
// once all are in, when the marks move no more.
class VectorSink : public IndexSink {
public:
    VectorSink(std::vector<RecordView>& records, std::vector<uint32_t>& marks) : records_(records), marks_(marks) {}
    void Mark(uint32_t offset) override { marks_.push_back(offset); }
    void Record(const RecordView& view) override { records_.push_back(view); }
    void PointAtMarks()
    {
        size_t firstMark = 0;
        for (RecordView& view : records_) {
            if (view.lineMarkCount != 0) view.lineMarks = marks_.data() + firstMark;
            firstMark += view.lineMarkCount;
        }
    }

private:
    std::vector<RecordView>& records_;
    std::vector<uint32_t>& marks_;
};

}  // namespace

bool IndexStoredCapture(const uint8_t* data, size_t size, std::vector<RecordView>& records, std::vector<uint32_t>& lineMarks,
                        CfgFileLoadError* error)
{
    records.clear();
    lineMarks.clear();
    VectorSink sink(records, lineMarks);
    if (IndexStoredRecords(data, size, sink, error)) {
        sink.PointAtMarks();
        return true;
    }
    records.clear();
    lineMarks.clear();
    return false;
}

std::vector<RecordView> ViewsOfList(const CCfgFileList& list)
{
    std::vector<RecordView> views;
    views.reserve(static_cast<size_t>(list.GetCount()));
    for (POSITION position = list.GetHeadPosition(); position;) {
        const CCfgFileData& record = *CCfgFileList::GetNext(position);
        RecordView view;
        view.name = std::string_view(record.m_strName.c_str(), static_cast<size_t>(record.m_strName.GetLength()));
        view.folder = std::string_view(record.m_strFolder.c_str(), static_cast<size_t>(record.m_strFolder.GetLength()));
        view.kind = record.m_nKind;
        view.byteCount = record.m_nByteCount;
        view.lineCount = static_cast<uint32_t>(record.m_saLines.GetSize());
        if (record.m_pBytes && record.m_nByteCount > 0) {
            view.bytes = record.m_pBytes;
            view.bytesLength = static_cast<uint32_t>(record.m_nByteCount);
        }
        const CFileStatus& status = record.m_Status;
        view.created = status.m_ctime.GetSeconds();
        view.modified = status.m_mtime.GetSeconds();
        view.accessed = status.m_atime.GetSeconds();
        view.size = status.m_size;
        view.attribute = static_cast<uint8_t>(status.m_attribute);
        view.record = &record;
        views.push_back(view);
    }
    return views;
}

void AppendLineViews(const RecordView& view, std::vector<std::string_view>& lines)
{
    lines.reserve(lines.size() + view.lineCount);
    if (view.record) {
        const CStringArray& array = view.record->m_saLines;
        for (int i = 0; i < array.GetSize(); ++i)
            lines.emplace_back(array[i].c_str(), static_cast<size_t>(array[i].GetLength()));
        return;
    }
    // Checked when the capture was indexed: each text fits.
    const auto* at = reinterpret_cast<const uint8_t*>(view.content.data()) + view.linesOffset;
    for (uint32_t i = 0; i < view.lineCount; ++i) {
        const StoredLine line = ReadStoredLine(at);
        lines.push_back(line.text);
        at = line.next;
    }
}
