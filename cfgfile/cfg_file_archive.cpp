#include "cfgfile/cfg_file_archive.h"

#include <algorithm>
#include <memory>
#include <new>

#include "cfgfile/capture_buffers.h"
#include "classlib/checked_size.h"
#include "classlib/replacing_file.h"

namespace {

void WriteRecord(const CCfgFileData& record, CArchive& archive)
{
    archive << record.m_strName << record.m_strFolder;
    archive << static_cast<int32_t>(record.m_nKind) << static_cast<int32_t>(record.m_nByteCount);
    switch (record.m_nKind) {
    case kCfgFileText:
        archive.WriteCount(static_cast<DWORD>(record.m_saLines.GetSize()));
        for (int i = 0; i < record.m_saLines.GetSize(); ++i) archive << record.m_saLines[i];
        break;
    case kCfgFileBinary:
    case kCfgFileUnicode:
        if (record.m_pBytes && record.m_nByteCount > 0)
            archive.Write(record.m_pBytes, static_cast<UINT>(record.m_nByteCount));
        break;
    default: break;  // an error record keeps its error line out
    }
    const CFileStatus& status = record.m_Status;
    archive << status.m_ctime.GetTime() << status.m_mtime.GetTime() << status.m_atime.GetTime();
    archive << static_cast<int32_t>(status.m_size) << static_cast<uint8_t>(status.m_attribute);
}

[[noreturn]] void Corrupt() { CFileException::Throw(CFileException::invalidFile); }

// A text record's line count that the file's bytes allow but no capture
// writes or no memory holds: the form is damaged.
struct LinesCannotBeHeld {
    DWORD lines;
};

// Every count and length is bounded by the bytes the file still holds, so
// damage is found before memory is asked for, and any size the writer wrote
// is read back.
void CheckFits(CArchive& archive, uint32_t bytes)
{
    if (bytes > archive.GetBytesLeft()) Corrupt();
}

void ReadBytes(CArchive& archive, int32_t count, CCfgFileData& record)
{
    CheckFits(archive, static_cast<uint32_t>(count));
    uint8_t* owned = CCfgFileData::AllocateBytes(count);
    PopulatePages(owned, static_cast<size_t>(count));  // quicker than a fault per page during the read
    if (count > 0 && archive.Read(owned, static_cast<UINT>(count)) != static_cast<UINT>(count)) {
        CCfgFileData::FreeBytes(owned);
        CFileException::Throw(CFileException::endOfFile);
    }
    record.SetBytes(owned, count);
}

// Lines of a record loaded beside its twin in another capture: each line
// is looked for a few lines on from where the last shared one was, so a
// changed, added or removed line (up to the window) keeps the rest shared.
class TwinLines {
public:
    explicit TwinLines(const CStringArray* lines) : lines_(lines) {}

    void Load(CArchive& archive, CString& line)
    {
        const CString* expected = lines_ && next_ < lines_->GetSize() ? &lines_->GetAt(next_) : nullptr;
        LoadText(archive, line, expected);
        if (!lines_) return;
        const int end = std::min(lines_->GetSize(), next_ + kWindow);
        for (int at = next_; at < end; ++at) {
            const CString& twin = lines_->GetAt(at);
            if (twin.c_str() == line.c_str() || (twin.GetLength() == line.GetLength() && twin == line)) {
                line = twin;
                next_ = at + 1;
                return;
            }
        }
    }

private:
    static constexpr int kWindow = 8;
    const CStringArray* lines_;
    int next_ = 0;
};

void ReadRecord(CArchive& archive, CCfgFileData& record, const CCfgFileData* twin = nullptr)
{
    int32_t kind = 0, count = 0;
    archive >> record.m_strName >> record.m_strFolder >> kind >> count;
    if (kind < kCfgFileError || kind > kCfgFileUnicode || count < 0) Corrupt();
    record.m_nKind = kind;
    switch (kind) {
    case kCfgFileText: {
        const DWORD lines = archive.ReadCount();
        CheckFits(archive, lines);  // a line takes at least its length byte
        if (lines > kMaxStoredTextLines) throw LinesCannotBeHeld{lines};
        CStringArray& texts = record.m_saLines;
        try {
            texts.SetSize(CheckedToInt(lines));
        } catch (const std::bad_alloc&) {
            throw LinesCannotBeHeld{lines};
        }
        const bool paired = twin && twin->m_nKind == kCfgFileText && twin->m_strName == record.m_strName &&
                            twin->m_strFolder == record.m_strFolder;
        TwinLines twinLines(paired ? &twin->m_saLines : nullptr);
        for (int i = 0; i < texts.GetSize(); ++i) twinLines.Load(archive, texts.ElementAt(i));
        record.m_nByteCount = count;
        break;
    }
    case kCfgFileBinary:
    case kCfgFileUnicode: ReadBytes(archive, count, record); break;
    default: record.m_nByteCount = count; break;
    }
    int32_t created = 0, written = 0, accessed = 0, size = 0;
    uint8_t attribute = 0;
    archive >> created >> written >> accessed >> size >> attribute;
    record.m_Status.m_ctime = CTime(created);
    record.m_Status.m_mtime = CTime(written);
    record.m_Status.m_atime = CTime(accessed);
    record.m_Status.m_size = size;
    record.m_Status.m_attribute = attribute;
    record.m_Status.m_szFullName[0] = '\0';  // the stored form keeps no path
}

}  // namespace

int WriteCfgFileData(const CCfgFileData& record, CArchive& archive)
{
    if (!archive.IsStoring()) return 1;
    try {
        WriteRecord(record, archive);
    } catch (const CFileException&) {
        return 0;
    }
    return 1;
}

void WriteList(const CCfgFileList& list, CArchive& archive)
{
    archive << static_cast<int32_t>(list.GetCount());
    // A record's own result is not looked at: its exception is.
    for (POSITION position = list.GetHeadPosition(); position;) WriteRecord(*CCfgFileList::GetNext(position), archive);
}

int WriteCfgFileList(const CCfgFileList& list, CArchive& archive)
{
    if (!archive.IsStoring()) return 1;
    try {
        WriteList(list, archive);
    } catch (const CFileException&) {
        return 0;
    }
    return 1;
}

int StoreCfgFileList(const CCfgFileList& list, const char* path, CFileException* error)
{
    return WriteFileBeside(path, [&list](CArchive& archive) { WriteList(list, archive); }, nullptr, error);
}

int LoadCfgFileData(CCfgFileData& record, CArchive& archive)
{
    if (!archive.IsLoading()) return 0;
    try {
        CCfgFileData loaded;
        ReadRecord(archive, loaded);
        record.CopyFrom(loaded);
    } catch (const CFileException&) {
        return 0;
    } catch (const LinesCannotBeHeld&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int LoadCfgFileList(CCfgFileList& list, CArchive& archive, CfgFileLoadError* error, const CCfgFileList* sharing)
{
    if (!archive.IsLoading()) return 0;
    try {
        int32_t count = 0;
        archive >> count;
        if (count < 0) Corrupt();
        CheckFits(archive, static_cast<uint32_t>(count));  // a record takes more than a byte
        CCfgFileList loaded;
        POSITION twin = sharing ? sharing->GetHeadPosition() : nullptr;
        for (int32_t i = 0; i < count; ++i) {
            auto record = std::make_unique<CCfgFileData>();
            ReadRecord(archive, *record, twin ? CCfgFileList::GetNext(twin) : nullptr);
            loaded.AddTail(record.release());
        }
        if (archive.GetBytesLeft() != 0) Corrupt();  // more records than the count says
        // Whole: only now does the target change.
        list.RemoveAll();
        while (!loaded.IsEmpty()) list.AddTail(loaded.m_list.RemoveHead());
    } catch (const CFileException& failure) {
        if (error) *error = {failure.m_cause, failure.m_lOsError, 0};
        return 0;
    } catch (const LinesCannotBeHeld& damage) {
        if (error) *error = {CFileException::invalidFile, -1, damage.lines};
        return 0;
    } catch (const std::bad_alloc&) {
        if (error) *error = {CFileException::generic, ERROR_NOT_ENOUGH_MEMORY, 0};
        return 0;
    }
    return 1;
}

int CCfgFileData::WriteToArchive(CArchive& archive) const { return WriteCfgFileData(*this, archive); }
int CCfgFileData::LoadFromArchive(CArchive& archive) { return LoadCfgFileData(*this, archive); }
int CCfgFileList::WriteToArchive(CArchive& archive) const { return WriteCfgFileList(*this, archive); }
int CCfgFileList::LoadFromArchive(CArchive& archive) { return LoadCfgFileList(*this, archive); }
