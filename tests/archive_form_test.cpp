// The stored form of captures: written byte for byte, read back whole, and
// refused cleanly when damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "cfgfile/cfg_file_archive.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {

std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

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
    auto* record = new CCfgFileData;
    record->m_strName = name;
    record->m_strFolder = folder;
    record->m_nKind = kind;
    record->m_Status.m_ctime = CTime(100);
    record->m_Status.m_mtime = CTime(200);
    record->m_Status.m_atime = CTime(300);
    record->m_Status.m_size = 7;
    record->m_Status.m_attribute = 0x20;
    std::strcpy(record->m_Status.m_szFullName, "c:\\x");
    return record;
}

std::string Times() { return Le32(100) + Le32(200) + Le32(300) + Le32(7) + "\x20"; }

TEST(ArchiveFormTest, ErrorRecordBytes)
{
    CCfgFileList list;
    list.AddTail(Record("config.sys", "c:", kCfgFileError));
    list.m_list.GetHead()->m_saLines.Add(CString("not stored"));
    EXPECT_EQ(Stored(list), Le32(1) + "\x0A" "config.sys" "\x02" "c:" + Le32(0) + Le32(0) + Times());
}

TEST(ArchiveFormTest, TextBinaryAndLongNameBytes)
{
    CCfgFileList list;
    CCfgFileData* empty = Record("e", "", kCfgFileText);
    CCfgFileData* text = Record("t", "f", kCfgFileText);
    text->m_saLines.Add(CString("ab"));
    text->m_saLines.Add(CString());
    CCfgFileData* binary = Record(std::string(300, 'n').c_str(), "", kCfgFileBinary);
    uint8_t* bytes = CCfgFileData::AllocateBytes(3);
    std::memcpy(bytes, "\x00\xFF\x01", 3);
    binary->SetBytes(bytes, 3);
    list.AddTail(empty);
    list.AddTail(text);
    list.AddTail(binary);
    const std::string expected = Le32(3) +
                                 std::string("\x01" "e" "\x00", 3) + Le32(1) + Le32(0) + std::string("\x00\x00", 2) + Times() +
                                 "\x01" "t" "\x01" "f" + Le32(1) + Le32(0) + std::string("\x02\x00\x02" "ab" "\x00", 6) +
                                 Times() + "\xFF\x2C\x01" + std::string(300, 'n') + std::string("\x00", 1) + Le32(2) +
                                 Le32(3) + std::string("\x00\xFF\x01", 3) + Times();
    EXPECT_EQ(Stored(list), expected);
}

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
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
    unicode->SetBytes(bytes, count);
    list->AddTail(unicode);
    list->AddTail(Record("gone.ini", "C:\\", kCfgFileError));
    return list;
}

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
        test::HeldFile held(path, "r", "r");
        ASSERT_TRUE(held.IsHeld());
        CFileException error;
        EXPECT_EQ(StoreCfgFileList(*first, path.c_str(), &error), 0);
        EXPECT_EQ(error.m_lOsError, ERROR_SHARING_VIOLATION);
        EXPECT_STREQ(error.m_strFileName, path.c_str());
        EXPECT_STREQ(error.Reason(), "another program is using the file");
    }
    EXPECT_EQ(test::ReadFileBytes(path), Stored(*second));
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"capture.vsk"});
}

TEST(ArchiveFormTest, EveryTruncationAndCorruptionIsRefused)
{
    std::unique_ptr<CCfgFileList> original(Sample(3));
    const std::string bytes = Stored(*original);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CCfgFileList list;
        list.AddTail(Record("kept", "", kCfgFileText));
        EXPECT_EQ(Load(bytes.substr(0, cut), list), 0) << cut;
        ASSERT_EQ(list.GetCount(), 1) << "left as it was at " << cut;
        EXPECT_STREQ(list.m_list.GetHead()->m_strName, "kept");
    }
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
    std::mt19937 random(42);
    for (int round = 0; round < 200; ++round) {
        std::string noise(static_cast<size_t>(random() % 200), '\0');
        for (char& c : noise) c = static_cast<char>(random());
        CCfgFileList list;
        Load(noise, list);  // must end, whatever it answers
    }
}

}  // namespace

// A capture loaded beside another holds the lines its records share with
// their twins (same place, folder and name) once, and reads the same as
// when loaded alone, whatever the archive's block size.
TEST(ArchiveFormTest, LoadingBesideAnotherCaptureSharesCommonLines)
{
    const auto textRecord = [](const char* name, std::initializer_list<const char*> lines) {
        CCfgFileData* record = Record(name, "c:\\etc", kCfgFileText);
        for (const char* line : lines) record->m_saLines.Add(CString(line));
        return record;
    };
    CCfgFileList oldList, newList;
    oldList.AddTail(textRecord("a.ini", {"x=1", "y=2", "z=3", "w=4", ""}));
    oldList.AddTail(textRecord("b.ini", {"same"}));
    newList.AddTail(textRecord("a.ini", {"x=1", "y=changed", "z=3", "added", "w=4", ""}));
    newList.AddTail(textRecord("other.ini", {"same"}));
    const std::string oldBytes = Stored(oldList), newBytes = Stored(newList);

    test::ScratchDir dir;
    const std::string oldPath = dir.File("old.vsk"), newPath = dir.File("new.vsk");
    test::WriteFileBytes(oldPath, oldBytes);
    test::WriteFileBytes(newPath, newBytes);
    for (int blockSize : {16, 4096}) {
        const auto load = [blockSize](const std::string& path, CCfgFileList& list, const CCfgFileList* sharing) {
            CFile file(path.c_str(), CFile::modeRead);
            CArchive archive(&file, CArchive::load, blockSize);
            return LoadCfgFileList(list, archive, nullptr, sharing);
        };
        CCfgFileList oldLoaded, newLoaded;
        ASSERT_EQ(load(oldPath, oldLoaded, nullptr), 1);
        ASSERT_EQ(load(newPath, newLoaded, &oldLoaded), 1);
        EXPECT_EQ(Stored(newLoaded), newBytes) << blockSize;

        const CStringArray& before = oldLoaded.m_list.GetHead()->m_saLines;
        const CStringArray& after = newLoaded.m_list.GetHead()->m_saLines;
        const std::pair<int, int> shared[] = {{0, 0}, {2, 2}, {3, 4}};
        for (const auto& [oldAt, newAt] : shared) {
            EXPECT_EQ(after[newAt].c_str(), before[oldAt].c_str()) << blockSize << " line " << newAt;
            EXPECT_EQ(after[newAt].GetRefCount(), 2);
        }
        EXPECT_EQ(after[1].GetRefCount(), 1);
        EXPECT_EQ(after[3].GetRefCount(), 1);
        // Another file's line stays its own, equal text or not.
        EXPECT_EQ(newLoaded.m_list.GetTail()->m_saLines[0].GetRefCount(), 1);
    }
}
