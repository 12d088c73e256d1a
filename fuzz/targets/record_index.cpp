// Any bytes as a stored capture indexed where they lie, as diff reads one:
// the index takes exactly what the stored-capture reader takes (through a
// memory file under the class library's file and archive), calls damage
// what it calls damage with the same cause and line count, and views the
// same records: names, kinds, lines (also as found by number), bytes and
// status. Indexed into a stream, as diff indexes while it compares, the
// same bytes give the same answer and the same records.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/record_stream.h"
#include "cfgfile/record_view.h"
#include "cfgfile/stored_lines.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/native/memory_files.h"

namespace {

constexpr char kInput[] = "C:\\fuzz\\input.arc";

std::string_view Viewed(const CString& text) { return std::string_view(text.c_str(), static_cast<size_t>(text.GetLength())); }

bool SameRecord(const RecordView& view, const CCfgFileData& record)
{
    if (view.name != Viewed(record.m_strName) || view.folder != Viewed(record.m_strFolder) || view.kind != record.m_nKind ||
        view.byteCount != record.m_nByteCount || view.lineCount != static_cast<uint32_t>(record.m_saLines.GetSize()))
        return false;
    std::vector<std::string_view> lines;
    AppendLineViews(view, lines);
    for (int i = 0; i < record.m_saLines.GetSize(); ++i)
        if (lines[static_cast<size_t>(i)] != Viewed(record.m_saLines[i])) return false;
    // A text record's lines found by number through its marks.
    if (view.kind == kCfgFileText) {
        const StoredLines stored(view);
        for (int i = 0; i < stored.Count(); ++i)
            if (stored.Text(i) != lines[static_cast<size_t>(i)]) return false;
        if (stored.Start(stored.Count()) != stored.End()) return false;
    }
    const uint32_t held = record.m_pBytes && record.m_nByteCount > 0 ? static_cast<uint32_t>(record.m_nByteCount) : 0;
    if (view.bytesLength != held || (held > 0 && std::memcmp(view.bytes, record.m_pBytes, held) != 0)) return false;
    const CFileStatus& status = record.m_Status;
    return view.created == status.m_ctime.GetSeconds() && view.modified == status.m_mtime.GetSeconds() &&
           view.accessed == status.m_atime.GetSeconds() && view.size == status.m_size && view.attribute == status.m_attribute;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The index reads exactly these bytes: a step past them is a report.
    fuzz::ExactBuffer block(size);
    if (size > 0) std::memcpy(block.get(), data, size);
    std::vector<RecordView> views;
    std::vector<uint32_t> marks;
    CfgFileLoadError indexError = {};
    const bool indexed = IndexStoredCapture(reinterpret_cast<const uint8_t*>(block.get()), size, views, marks, &indexError);
    RecordStream stream;
    CfgFileLoadError streamError = {};
    FUZZ_CHECK(stream.Index(reinterpret_cast<const uint8_t*>(block.get()), size, &streamError) == indexed);
    FUZZ_CHECK(stream.Complete() == indexed);
    FUZZ_CHECK(stream.Wait(views.size()) == nullptr);

    memory_files::Clear();
    memory_files::Put(kInput, data, size);
    CCfgFileList list;
    CfgFileLoadError loadError = {};
    {
        CFile file;
        FUZZ_CHECK(file.Open(kInput, CFile::modeRead | CFile::shareDenyWrite));
        CArchive archive(&file, CArchive::load, 1 << 18);
        FUZZ_CHECK((LoadCfgFileList(list, archive, &loadError) == 1) == indexed);
    }
    if (!indexed) {
        FUZZ_CHECK(views.empty());
        FUZZ_CHECK(indexError.cause == loadError.cause);
        FUZZ_CHECK(indexError.linesNotHeld == loadError.linesNotHeld);
        FUZZ_CHECK(streamError.cause == indexError.cause && streamError.linesNotHeld == indexError.linesNotHeld);
        FUZZ_CHECK(stream.Records().empty() && stream.Wait(0) == nullptr);
        return 0;
    }
    FUZZ_CHECK(views.size() == static_cast<size_t>(list.GetCount()));
    FUZZ_CHECK(stream.Records().size() == views.size());
    POSITION position = list.GetHeadPosition();
    for (size_t i = 0; i < views.size(); ++i) {
        const CCfgFileData& record = *CCfgFileList::GetNext(position);
        FUZZ_CHECK(SameRecord(views[i], record));
        FUZZ_CHECK(stream.Wait(i) && SameRecord(*stream.Wait(i), record) && SameRecord(stream.Records()[i], record));
    }
    return 0;
}
