// The stored form of captures: written byte for byte, read back whole, and
// refused cleanly when damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/record_view.h"
#include "classlib/mapped_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_support.h"

namespace {

// Takes the integer's bytes as they lie in memory, which on Windows is lowest byte first: 300
// becomes 2C 01 00 00.
std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Gives the exact bytes a list is stored as, by way of a real file. The archive is closed before
// its file, and both before the read, so that nothing is still waiting in a buffer when the bytes
// are compared.
std::string Stored(const CCfgFileList& list)
{
    test::ScratchDir dir;
    const std::string path = dir.File("capture.vsk");
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store);
    EXPECT_EQ(list.WriteToArchive(archive), 1);
    archive.Close();
    file.Close();
    return test::ReadFileBytes(path);
}

// Writes the bytes over the same file on each call and returns the loader's own answer, 1 or 0.
// Damage is not reported as a test failure here; that is left to the caller.
int Load(const std::string& bytes, CCfgFileList& list)
{
    static test::ScratchDir dir;  // one folder for every load of the run
    const std::string path = dir.File("capture.vsk");
    test::WriteFileBytes(path, bytes);
    CFile file(path.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    return list.LoadFromArchive(archive);
}

CCfgFileData* Record(const char* name, const char* folder, int32_t kind)
{
    CCfgFileData* record = test::NewRecord(kind, folder, name);
    record->m_Status.m_ctime = CTime(100);
    record->m_Status.m_mtime = CTime(200);
    record->m_Status.m_atime = CTime(300);
    record->m_Status.m_size = 7;
    record->m_Status.m_attribute = 0x20;
    std::strcpy(record->m_Status.m_szFullName, "c:\\x");
    return record;
}

// The 17 bytes that close a record made by Record: created, modified and accessed time, size, then
// the attribute in a single byte. The values must be kept equal to those set in Record.
std::string Times() { return Le32(100) + Le32(200) + Le32(300) + Le32(7) + "\x20"; }

// An error record stores no body: after the folder come kind 0 and byte count 0, then the status
// at once, although the record holds a line.
TEST(ArchiveFormTest, ErrorRecordBytes)
{
    CCfgFileList list;
    list.AddTail(Record("config.sys", "c:", kCfgFileError));
    list.m_list.GetHead()->m_saLines.Add(CString("not stored"));
    // The length bytes stand in literals of their own because a hex escape takes in all hex digits
    // that follow; joined, \x0A would swallow the c of config.sys.
    EXPECT_EQ(Stored(list), Le32(1) + "\x0A" "config.sys" "\x02" "c:" + Le32(0) + Le32(0) + Times());
}

// Pins the body of each kind and the step from a one-byte length to the longer form. A text body
// is a 16-bit line count followed by the lines, each with its length; a binary body is the bare
// bytes, as many as the byte count says.
TEST(ArchiveFormTest, TextBinaryAndLongNameBytes)
{
    CCfgFileList list;
    CCfgFileData* empty = Record("e", "", kCfgFileText);
    CCfgFileData* text = Record("t", "f", kCfgFileText);
    text->m_saLines.Add(CString("ab"));
    text->m_saLines.Add(CString());
    CCfgFileData* binary = Record(std::string(300, 'n').c_str(), "", kCfgFileBinary);
    // The buffer comes from the record class's own allocator and is not freed here once SetBytes
    // has been given it.
    uint8_t* bytes = CCfgFileData::AllocateBytes(3);
    std::memcpy(bytes, "\x00\xFF\x01", 3);
    binary->SetBytes(bytes, 3);
    list.AddTail(empty);
    list.AddTail(text);
    list.AddTail(binary);
    // Strings with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero. The name of 300 characters does not fit one length byte, so it is written
    // as FF followed by 2C 01, which is 0x012C.
    const std::string expected = Le32(3) +
                                 std::string("\x01" "e" "\x00", 3) + Le32(1) + Le32(0) + std::string("\x00\x00", 2) + Times() +
                                 "\x01" "t" "\x01" "f" + Le32(1) + Le32(0) + std::string("\x02\x00\x02" "ab" "\x00", 6) +
                                 Times() + "\xFF\x2C\x01" + std::string(300, 'n') + std::string("\x00", 1) + Le32(2) +
                                 Le32(3) + std::string("\x00\xFF\x01", 3) + Times();
    EXPECT_EQ(Stored(list), expected);
}

// Writing to an archive opened for loading must do nothing and still answer 1. Reading xyz
// afterwards shows that the position has not moved either.
TEST(ArchiveFormTest, LoadingArchiveIsLeftAlone)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("a"), "xyz");
    CFile file(dir.File("a").c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    CCfgFileList list;
    CCfgFileData record;
    EXPECT_EQ(list.WriteToArchive(archive), 1);
    EXPECT_EQ(record.WriteToArchive(archive), 1);
    char rest[4] = {};
    EXPECT_EQ(archive.Read(rest, 3), 3u);  // nothing was read by them
    EXPECT_STREQ(rest, "xyz");
}

CCfgFileList* Sample(int lines = 50)
{
    auto* list = new CCfgFileList;
    CCfgFileData* text = Record("system.ini", "C:\\WINDOWS", kCfgFileText);
    for (int i = 0; i < lines; ++i) text->m_saLines.Add(CString(std::string(i * 7, 'a' + i % 26).c_str()));
    if (lines > 3) text->m_saLines.Add(CString(std::string(70000, 'L').c_str()));  // the 32-bit length form
    list->AddTail(text);
    CCfgFileData* unicode = Record("u.txt", "C:\\", kCfgFileUnicode);
    const int32_t count = lines > 3 ? 600 : 6;
    uint8_t* bytes = CCfgFileData::AllocateBytes(count);
    // The cast wraps at 256, so in the 600-byte case each byte value occurs at least twice, zero
    // included.
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
    unicode->SetBytes(bytes, count);
    list->AddTail(unicode);
    list->AddTail(Record("gone.ini", "C:\\", kCfgFileError));
    return list;
}

// Compares the loaded records with the originals field by field, then as stored bytes. The count
// is asserted first, because the loop stops at the end of the shorter list and would pass over
// missing records.
TEST(ArchiveFormTest, RoundTrip)
{
    std::unique_ptr<CCfgFileList> original(Sample());
    const std::string bytes = Stored(*original);
    CCfgFileList loaded;
    ASSERT_EQ(Load(bytes, loaded), 1);
    ASSERT_EQ(loaded.GetCount(), 3);
    POSITION a = original->GetHeadPosition(), b = loaded.GetHeadPosition();
    while (a && b) {
        const CCfgFileData* x = CCfgFileList::GetNext(a);
        const CCfgFileData* y = CCfgFileList::GetNext(b);
        EXPECT_EQ(x->m_strName, y->m_strName);
        EXPECT_EQ(x->m_strFolder, y->m_strFolder);
        EXPECT_EQ(x->m_nKind, y->m_nKind);
        EXPECT_EQ(x->m_nByteCount, y->m_nByteCount);
        if (x->m_nKind == kCfgFileText) {
            ASSERT_EQ(x->m_saLines.GetSize(), y->m_saLines.GetSize());
            for (int i = 0; i < x->m_saLines.GetSize(); ++i) EXPECT_EQ(x->m_saLines[i], y->m_saLines[i]);
        }
        if (x->m_pBytes) {
            EXPECT_EQ(std::memcmp(x->m_pBytes, y->m_pBytes, static_cast<size_t>(x->m_nByteCount)), 0);
        }
        EXPECT_EQ(y->m_Status.m_mtime.GetTime(), 200);
        EXPECT_EQ(y->m_Status.m_attribute, 0x20);
        EXPECT_STREQ(y->m_Status.m_szFullName, "");  // the form keeps no path
    }
    // Stored again, the same bytes.
    EXPECT_EQ(Stored(loaded), bytes);
}

// Stored beside the old file, which goes only once the new one is whole.
TEST(ArchiveFormTest, StoringReplacesAnOldCaptureOnlyWhenWhole)
{
    test::ScratchDir dir;
    const std::string path = dir.File("capture.vsk");
    std::unique_ptr<CCfgFileList> first(Sample(3)), second(Sample());
    ASSERT_EQ(StoreCfgFileList(*first, path.c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(path), Stored(*first));
    ASSERT_EQ(StoreCfgFileList(*second, path.c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(path), Stored(*second));
    {
        // While this hold lasts the old file cannot be replaced, so the store has to fail, name
        // the capture's own path and give the sharing violation as the cause.
        test::HeldFile held(path, "r", "r");
        ASSERT_TRUE(held.IsHeld());
        CFileException error;
        EXPECT_EQ(StoreCfgFileList(*first, path.c_str(), &error), 0);
        EXPECT_EQ(error.m_lOsError, ERROR_SHARING_VIOLATION);
        EXPECT_STREQ(error.m_strFileName, path.c_str());
        EXPECT_STREQ(error.Reason(), "another program is using the file");
    }
    EXPECT_EQ(test::ReadFileBytes(path), Stored(*second));
    // With one name left in the folder, the failed store has also removed the new file it wrote
    // beside the old one.
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"capture.vsk"});
}

// Damaged input must give 0 and leave the list as it was. The cuts stop one byte short of the full
// length, so no round loads a whole capture.
TEST(ArchiveFormTest, EveryTruncationAndCorruptionIsRefused)
{
    std::unique_ptr<CCfgFileList> original(Sample(3));
    const std::string bytes = Stored(*original);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CCfgFileList list;
        // A record already in the list shows that a failed load neither clears the list nor adds
        // the records read before the damage.
        list.AddTail(Record("kept", "", kCfgFileText));
        EXPECT_EQ(Load(bytes.substr(0, cut), list), 0) << cut;
        ASSERT_EQ(list.GetCount(), 1) << "left as it was at " << cut;
        EXPECT_STREQ(list.m_list.GetHead()->m_strName, "kept");
    }
    // Each row breaks one number of the form: a count or length that is negative or larger than
    // the bytes behind it, or a kind outside the known ones. A loader that trusted such a number
    // would allocate or read far too much.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"negative count", Le32(-1)},
        {"count past the end", Le32(1000000)},
        {"kind 9", Le32(1) + std::string("\x01" "a" "\x00", 3) + Le32(9) + Le32(0)},
        {"negative byte count", Le32(1) + std::string("\x01" "a" "\x00", 3) + Le32(2) + Le32(-5)},
        {"bytes past the end", Le32(1) + std::string("\x01" "a" "\x00", 3) + Le32(2) + Le32(0x7FFFFFF0) + "abc"},
        {"name past the end", Le32(1) + "\xFF\xFF\xFF\xF0\xFF\xFF\x7F"},
        {"lines past the end", Le32(1) + std::string("\x01" "a" "\x00", 3) + Le32(1) + Le32(0) + "\xFF\xFF\xFF\xFF\xFF\x7F"},
    };
    // The count must agree with the records the form holds.
    std::string oneCountedOfThree = bytes;
    // The first four bytes are the record count; replacing just these leaves all three records
    // intact behind a count that is wrong.
    oneCountedOfThree.replace(0, 4, Le32(1));
    std::string fourCountedOfThree = bytes;
    fourCountedOfThree.replace(0, 4, Le32(4));
    const struct {
        const char* name;
        std::string bytes;
    } disagreements[] = {
        {"fewer counted than held", oneCountedOfThree},
        {"more counted than held", fourCountedOfThree},
        {"a byte after the last record", bytes + "x"},
        {"a whole record after the last", bytes + bytes.substr(4)},
    };
    // These rows hold well-formed records, so nothing fails while a record is read; only comparing
    // the count with the end of the data can refuse them.
    for (const auto& row : disagreements) {
        CCfgFileList list;
        EXPECT_EQ(Load(row.bytes, list), 0) << row.name;
        EXPECT_EQ(list.GetCount(), 0) << row.name;
    }
    for (const auto& row : rows) {
        CCfgFileList list;
        EXPECT_EQ(Load(row.bytes, list), 0) << row.name;
        EXPECT_EQ(list.GetCount(), 0) << row.name;
    }
    // The fixed seed produces the same noise on each run, so a hang or crash can be repeated. The
    // answer is not checked, since noise may happen to be a valid capture: four zero bytes alone
    // mean no records.
    std::mt19937 random(42);
    for (int round = 0; round < 200; ++round) {
        std::string noise(static_cast<size_t>(random() % 200), '\0');
        for (char& c : noise) c = static_cast<char>(random());
        CCfgFileList list;
        Load(noise, list);  // must end, whatever it answers
    }
}

// What the stored-capture reader and the indexer make of the same bytes.
struct BothReadings {
    // One round's results side by side; `loaded` equal to 1 corresponds to `indexed` being true.
    // The views refer to `bytes` of the same object, so it must not be changed or moved while they
    // are in use.
    int loaded;
    CfgFileLoadError loadError;
    CCfgFileList list;
    bool indexed;
    CfgFileLoadError indexError;
    std::vector<RecordView> views;
    std::vector<uint32_t> lineMarks;
    std::string bytes;  // the indexer's views point into these
};

// Runs the archive reader over a file and the indexer over memory, both with the same bytes. Both
// error values are zeroed first so that they can be compared even where a reader leaves them
// alone.
void ReadBoth(const std::string& bytes, BothReadings& both)
{
    static test::ScratchDir dir;
    const std::string path = dir.File("both.vsk");
    test::WriteFileBytes(path, bytes);
    {
        CFile file(path.c_str(), CFile::modeRead);
        CArchive archive(&file, CArchive::load);
        both.loadError = {};
        both.loaded = LoadCfgFileList(both.list, archive, &both.loadError);
    }
    // Copied before indexing because the views must point at bytes that live as long as `both`;
    // the argument is often a temporary.
    both.bytes = bytes;
    both.indexError = {};
    both.indexed = IndexStoredCapture(reinterpret_cast<const uint8_t*>(both.bytes.data()), both.bytes.size(), both.views,
                                      both.lineMarks, &both.indexError);
}

// The bar after each line keeps the borders visible: the lines a and b give a|b| while the single
// line ab gives ab|, and an empty line still adds a bar. LinesText does the same for the reader's
// lines, so the two texts can be compared.
std::string LineViewsText(const RecordView& view)
{
    std::vector<std::string_view> lines;
    AppendLineViews(view, lines);
    std::string text;
    for (std::string_view line : lines) text.append(line).append("|");
    return text;
}

// Uses the stored length and does not stop at a zero byte. The changed-byte test puts zeros into
// names, and a comparison up to the first zero would miss what follows.
std::string_view Viewed(const CString& text) { return std::string_view(text.c_str(), static_cast<size_t>(text.GetLength())); }

std::string LinesText(const CStringArray& lines)
{
    std::string text;
    for (int i = 0; i < lines.GetSize(); ++i) text.append(lines[i].c_str(), static_cast<size_t>(lines[i].GetLength())).append("|");
    return text;
}

// The indexer agrees with the reader: the same answer, the same cause and
// line count of damage, and for a whole capture views of the same records.
void ExpectAgreement(const std::string& bytes, const std::string& label)
{
    BothReadings both;
    ReadBoth(bytes, both);
    ASSERT_EQ(both.indexed, both.loaded == 1) << label;
    if (!both.indexed) {
        EXPECT_EQ(both.indexError.cause, both.loadError.cause) << label;
        EXPECT_EQ(both.indexError.linesNotHeld, both.loadError.linesNotHeld) << label;
        EXPECT_TRUE(both.views.empty()) << label;
        return;
    }
    ASSERT_EQ(both.views.size(), static_cast<size_t>(both.list.GetCount())) << label;
    POSITION position = both.list.GetHeadPosition();
    for (const RecordView& view : both.views) {
        const CCfgFileData& record = *CCfgFileList::GetNext(position);
        EXPECT_EQ(view.name, Viewed(record.m_strName)) << label;
        EXPECT_EQ(view.folder, Viewed(record.m_strFolder)) << label;
        EXPECT_EQ(view.kind, record.m_nKind) << label;
        EXPECT_EQ(view.byteCount, record.m_nByteCount) << label;
        EXPECT_EQ(view.lineCount, static_cast<uint32_t>(record.m_saLines.GetSize())) << label;
        EXPECT_EQ(LineViewsText(view), LinesText(record.m_saLines)) << label;
        const uint32_t held = record.m_pBytes && record.m_nByteCount > 0 ? static_cast<uint32_t>(record.m_nByteCount) : 0;
        ASSERT_EQ(view.bytesLength, held) << label;
        if (held > 0) {
            EXPECT_EQ(std::memcmp(view.bytes, record.m_pBytes, held), 0) << label;
        }
        EXPECT_EQ(view.created, record.m_Status.m_ctime.GetSeconds()) << label;
        EXPECT_EQ(view.modified, record.m_Status.m_mtime.GetSeconds()) << label;
        EXPECT_EQ(view.accessed, record.m_Status.m_atime.GetSeconds()) << label;
        EXPECT_EQ(view.size, record.m_Status.m_size) << label;
        EXPECT_EQ(view.attribute, record.m_Status.m_attribute) << label;
    }
}

// Writes the one-byte length form, so it is for short texts only; FF as the first byte introduces
// the longer forms.
std::string Text(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}

// One record: name "a", folder "", then kind, byte count and body as given,
// then the status.
std::string OneRecord(int32_t kind, int32_t count, const std::string& body, const std::string& status = Times())
{
    // Count, body and status are taken as given and not checked against each other, which lets the
    // rows below build records that contradict themselves. An empty status leaves the record
    // without its last 17 bytes.
    return Le32(1) + Text("a") + Text("") + Le32(kind) + Le32(count) + body + status;
}

TEST(RecordIndexTest, AgreesWithTheReaderOnGoodAndDamagedBytes)
{
    // The temporary list lives until the end of this full expression, so it is still there while
    // Stored writes it.
    const std::string good = Stored(*std::unique_ptr<CCfgFileList>(Sample()));
    // Rows cover both whole captures and damage without saying which is which: the test asks for
    // the same verdict from both readers, not for a particular one. Where substr(4) is used, it
    // drops the record count that OneRecord puts in front.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"the sample: text with a 32-bit length, Unicode, error", good},
        {"no records", Le32(0)},
        {"a text record of no lines", OneRecord(kCfgFileText, 0, std::string("\x00\x00", 2))},
        {"a text record of empty lines", OneRecord(kCfgFileText, 5, std::string("\x03\x00\x00\x00\x00", 5))},
        {"the 32-bit count form", OneRecord(kCfgFileText, 1, "\xFF\xFF" + Le32(1) + Text("x"))},
        {"a short line in the 16-bit length form", OneRecord(kCfgFileText, 1, std::string("\x01\x00\xFF\x03\x00" "abc", 8))},
        {"a short line in the 32-bit length form", OneRecord(kCfgFileText, 1, "\x01\x00\xFF\xFF\xFF" + Le32(3) + "abc")},
        {"a binary record", OneRecord(kCfgFileBinary, 3, "xyz")},
        {"an empty binary record", OneRecord(kCfgFileBinary, 0, "")},
        {"an error record with a byte count", OneRecord(kCfgFileError, 1234, "")},
        {"a Unicode record", OneRecord(kCfgFileUnicode, 4, "\xFF\xFE" "a\0")},
        {"empty", ""},
        {"a count cut short", "\x01\x00"},
        {"negative count", Le32(-1)},
        {"count past the end", Le32(1000000)},
        {"fewer records than counted", Le32(2) + OneRecord(kCfgFileBinary, 1, "x").substr(4)},
        {"a byte after the last record", OneRecord(kCfgFileBinary, 1, "x") + "!"},
        {"name past the end", Le32(1) + "\xFF\xFF\xFF\xF0\xFF\xFF\x7F"},
        {"name's 16-bit length cut short", Le32(1) + "\xFF\x01"},
        {"the wide-text marker", Le32(1) + "\xFF\xFE\xFF" + std::string(20, 'w')},
        {"a 32-bit length beyond any text", Le32(1) + "\xFF\xFF\xFF" + Le32(0x7FFFFFFF) + std::string(20, 'w')},
        {"kind 4", OneRecord(4, 0, "")},
        {"kind -1", OneRecord(-1, 0, "")},
        {"negative byte count", OneRecord(kCfgFileBinary, -5, "")},
        {"bytes past the end", OneRecord(kCfgFileBinary, 0x7FFFFFF0, "abc")},
        {"line count cut short", Le32(1) + Text("a") + Text("") + Le32(kCfgFileText) + Le32(0) + "\x01"},
        {"lines past the end", OneRecord(kCfgFileText, 0, "\xFF\xFF\xFF\xFF\xFF\x7F")},
        {"more lines than bytes", OneRecord(kCfgFileText, 0, std::string("\x09\x00\x00", 3), "")},
        {"a line past the end", OneRecord(kCfgFileText, 0, std::string("\x01\x00\x10" "abc", 6))},
        {"status cut short", OneRecord(kCfgFileBinary, 1, "x", Times().substr(0, 16))},
        {"no status", OneRecord(kCfgFileBinary, 1, "x", "")},
    };
    for (const auto& row : rows) ExpectAgreement(row.bytes, row.name);
}

// Repeats the comparison for each prefix of a small capture and for five values at each byte
// position. Unlike the cuts in the loader's test, these include the full length, where both
// readers must accept.
TEST(RecordIndexTest, AgreesWithTheReaderOnEveryCutAndChangedByte)
{
    const std::string good = Stored(*std::unique_ptr<CCfgFileList>(Sample(3)));
    for (size_t cut = 0; cut <= good.size(); ++cut) ExpectAgreement(good.substr(0, cut), "cut at " + std::to_string(cut));
    for (size_t at = 0; at < good.size(); ++at) {
        // The values take in zero, a small number, the top of the signed byte range and the bytes
        // that introduce longer length forms. Where the byte already has that value, the round
        // compares an undamaged capture.
        for (const uint8_t value : {0x00, 0x01, 0x7F, 0xFE, 0xFF}) {
            std::string changed = good;
            changed[at] = static_cast<char>(value);
            ExpectAgreement(changed, "byte " + std::to_string(at) + " as " + std::to_string(value));
        }
    }
}

// A text record counting more lines than a capture holds (each takes at
// least its place in the array, within the capture's 256 MB) was never
// written by a capture: damage, said with its count, whatever memory is
// left. The file holds a byte per line, so the count itself fits; sparse,
// it takes no disk space. The indexer reads it through a mapping; at the
// limit it takes the record (the reader's array might not fit).
TEST(RecordIndexTest, MoreLinesThanACaptureHoldsIsDamage)
{
    test::ScratchDir dir;
    const std::string path = dir.File("many.vsk");
    // One line above the limit comes first and must be refused; the limit itself must pass.
    // CREATE_ALWAYS empties the file between the two rounds.
    for (const DWORD lines : {kMaxStoredTextLines + 1, kMaxStoredTextLines}) {
        const std::string header = Le32(1) + Text("a") + Text("") + Le32(kCfgFileText) + Le32(0) + "\xFF\xFF" + Le32(lines);
        {
            // Empty lines (zero bytes, never written), then a status.
            UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            // The handle is opened without sharing, so it has to be closed at the end of this
            // block before the file can be opened for reading below.
            ASSERT_TRUE(file.IsValid());
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(file.Get(), header.data(), static_cast<DWORD>(header.size()), &written, nullptr));
            // Jumps over the bytes of the lines without writing them. The gap reads as zeros, and
            // each zero is the length byte of an empty line, so the file holds as many lines as
            // its header counts.
            ASSERT_NE(SetFilePointer(file.Get(), static_cast<LONG>(header.size() + lines), nullptr, FILE_BEGIN),
                      INVALID_SET_FILE_POINTER);
            const std::string status = Times();
            ASSERT_TRUE(WriteFile(file.Get(), status.data(), static_cast<DWORD>(status.size()), &written, nullptr));
        }
        // The file and its mapping are local to the round: Windows refuses to truncate a file that
        // is still mapped, so both must be gone before the next CREATE_ALWAYS.
        CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
        MappedFile mapped;
        ASSERT_TRUE(mapped.Map(file.GetHandle(), file.GetLength())) << GetLastError();
        std::vector<RecordView> views;
        std::vector<uint32_t> lineMarks;
        CfgFileLoadError indexError = {};
        const bool indexed = IndexStoredCapture(mapped.Data(), mapped.Size(), views, lineMarks, &indexError);
        // At the limit only the indexer is asked, and the round ends here without running the
        // reader.
        if (lines == kMaxStoredTextLines) {
            ASSERT_TRUE(indexed);
            ASSERT_EQ(views.size(), 1u);
            EXPECT_EQ(views[0].lineCount, lines);
            continue;
        }
        EXPECT_FALSE(indexed);
        // The refused count itself is reported, by the indexer here and by the reader below, and
        // not just the fact of damage.
        EXPECT_EQ(indexError.linesNotHeld, lines);
        CCfgFileList list;
        CArchive archive(&file, CArchive::load, 1 << 18);
        CfgFileLoadError loadError = {};
        EXPECT_EQ(LoadCfgFileList(list, archive, &loadError), 0);
        EXPECT_EQ(loadError.linesNotHeld, lines);
    }
}

}  // namespace

// A capture loaded beside another holds the lines its records share with
// their twins (same place, folder and name) once, and reads the same as
// when loaded alone, whatever the archive's block size.
TEST(ArchiveFormTest, LoadingBesideAnotherCaptureSharesCommonLines)
{
    // All records get the same folder and kind, so whether two of them are twins depends on the
    // name alone.
    const auto textRecord = [](const char* name, std::initializer_list<const char*> lines) {
        CCfgFileData* record = Record(name, "c:\\etc", kCfgFileText);
        for (const char* line : lines) record->m_saLines.Add(CString(line));
        return record;
    };
    CCfgFileList oldList, newList;
    oldList.AddTail(textRecord("a.ini", {"x=1", "y=2", "z=3", "w=4", ""}));
    oldList.AddTail(textRecord("b.ini", {"same"}));
    // Against the old a.ini one line is changed and one inserted, which moves w=4 from index 3 to
    // 4. Sharing it therefore needs the lines to be matched up, not just compared at equal
    // indexes.
    newList.AddTail(textRecord("a.ini", {"x=1", "y=changed", "z=3", "added", "w=4", ""}));
    newList.AddTail(textRecord("other.ini", {"same"}));
    const std::string oldBytes = Stored(oldList), newBytes = Stored(newList);

    test::ScratchDir dir;
    const std::string oldPath = dir.File("old.vsk"), newPath = dir.File("new.vsk");
    test::WriteFileBytes(oldPath, oldBytes);
    test::WriteFileBytes(newPath, newBytes);
    // Blocks of 16 bytes make records straddle block borders, while one of 4096 takes in the whole
    // small capture at once.
    for (int blockSize : {16, 4096}) {
        const auto load = [blockSize](const std::string& path, CCfgFileList& list, const CCfgFileList* sharing) {
            CFile file(path.c_str(), CFile::modeRead);
            CArchive archive(&file, CArchive::load, blockSize);
            return LoadCfgFileList(list, archive, nullptr, sharing);
        };
        // Declared inside the loop so that each block size starts with new lists; lists left from
        // the round before could add to the reference counts checked below.
        CCfgFileList oldLoaded, newLoaded;
        ASSERT_EQ(load(oldPath, oldLoaded, nullptr), 1);
        // The old capture must be loaded by now, since its lines are the ones to be shared.
        ASSERT_EQ(load(newPath, newLoaded, &oldLoaded), 1);
        EXPECT_EQ(Stored(newLoaded), newBytes) << blockSize;

        const CStringArray& before = oldLoaded.m_list.GetHead()->m_saLines;
        const CStringArray& after = newLoaded.m_list.GetHead()->m_saLines;
        const std::pair<int, int> shared[] = {{0, 0}, {2, 2}, {3, 4}};
        for (const auto& [oldAt, newAt] : shared) {
            // Both sides are plain character pointers, so this compares addresses and not text:
            // equal means that both lists use the same buffer.
            EXPECT_EQ(after[newAt].c_str(), before[oldAt].c_str()) << blockSize << " line " << newAt;
            // Two references, one from each list; a third would mean that the load kept an extra
            // one.
            EXPECT_EQ(after[newAt].GetRefCount(), 2);
        }
        // The changed and the inserted line have no counterpart in the old record, so the new list
        // is their sole holder.
        EXPECT_EQ(after[1].GetRefCount(), 1);
        EXPECT_EQ(after[3].GetRefCount(), 1);
        // Another file's line stays its own, equal text or not.
        EXPECT_EQ(newLoaded.m_list.GetTail()->m_saLines[0].GetRefCount(), 1);
    }
}
