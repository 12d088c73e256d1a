// The captured-file record and list: defaults, clearing and deep copies.
#include <gtest/gtest.h>

#include <cstring>

#include "cfgfile/cfg_file_list.h"
#include "tests/support/record_builder.h"

namespace {

// Checks that a fresh record starts out empty and that assigning one list to another copies whole
// records, not just pointers to them. MakeRecord builds the records the list tests add, with the
// same non-default file status in each, so a field the copy leaves out shows up as its default.
// The assign tests then read the target list back after the source is gone, after self-assignment
// and after assignment from an empty list.
CCfgFileData* MakeRecord(const char* name, int32_t kind, const char* bytes, int lines)
{
    CCfgFileData* record = test::WithLines(test::NewRecord(kind, "c:\\windows", name),
                                           std::vector<std::string>(static_cast<size_t>(lines), "line"));
    // Null skips this step, while "" still goes through it with zero bytes. No length is passed,
    // so the bytes end at the first NUL and test data cannot contain one.
    if (bytes) test::WithBytes(record, bytes);
    record->m_Status.m_mtime = CTime(1000000000);
    record->m_Status.m_size = 77;
    std::strcpy(record->m_Status.m_szFullName, "c:\\windows\\x");
    return record;
}

TEST(CCfgFileDataTest, ConstructionDefaults)
{
    CCfgFileData record;
    EXPECT_TRUE(record.m_strName.IsEmpty());
    EXPECT_TRUE(record.m_strFolder.IsEmpty());
    EXPECT_EQ(record.m_nKind, 0);
    EXPECT_EQ(record.m_saLines.GetSize(), 0);
    // Null here, whereas a copy of a record without bytes is expected to have a non-null buffer of
    // count 0.
    EXPECT_EQ(record.m_pBytes, nullptr);
    EXPECT_EQ(record.m_nByteCount, 0);
    // 31 December 1970 12:12:00 local time, a year the report shows no date for.
    for (const CTime& time : {record.m_Status.m_ctime, record.m_Status.m_mtime, record.m_Status.m_atime}) {
        EXPECT_EQ(time.GetYear(), 1970);
        EXPECT_EQ(time.GetMonth(), 12);
        EXPECT_EQ(time.GetDay(), 31);
        EXPECT_EQ(time.GetHour(), 12);
        EXPECT_EQ(time.GetMinute(), 12);
    }
    EXPECT_EQ(record.m_Status.m_size, 0);
    EXPECT_EQ(record.m_Status.m_attribute, 0);
    EXPECT_STREQ(record.m_Status.m_szFullName, "");
}

TEST(CCfgFileListTest, AssignCopiesEveryRecordDeeply)
{
    CCfgFileList copy;
    {
        CCfgFileList source;
        source.AddTail(MakeRecord("system.ini", kCfgFileText, nullptr, 3));
        source.AddTail(MakeRecord("data.bin", kCfgFileBinary, "\x01\x02\x03", 0));
        source.AddTail(MakeRecord("empty.bin", kCfgFileBinary, "", 0));
        copy = source;
    }  // the source and its records are gone
    // Stops the test on a wrong count, since the three GetNext calls below need three nodes to
    // walk.
    ASSERT_EQ(copy.GetCount(), 3);
    POSITION position = copy.GetHeadPosition();
    // Each call moves position on, so these lines must stay in the order the records were added.
    const CCfgFileData* text = CCfgFileList::GetNext(position);
    const CCfgFileData* binary = CCfgFileList::GetNext(position);
    const CCfgFileData* empty = CCfgFileList::GetNext(position);

    EXPECT_STREQ(text->m_strName, "system.ini");
    EXPECT_STREQ(text->m_strFolder, "c:\\windows");
    EXPECT_EQ(text->m_nKind, kCfgFileText);
    EXPECT_EQ(text->m_saLines.GetSize(), 3);
    // A record without bytes gets a real, empty buffer.
    EXPECT_NE(text->m_pBytes, nullptr);
    EXPECT_EQ(text->m_nByteCount, 0);
    // The file status comes along.
    EXPECT_EQ(text->m_Status.m_mtime.GetTime(), 1000000000);
    EXPECT_EQ(text->m_Status.m_size, 77);
    EXPECT_STREQ(text->m_Status.m_szFullName, "c:\\windows\\x");

    // Must hold before memcmp reads three bytes from the buffer.
    ASSERT_EQ(binary->m_nByteCount, 3);
    EXPECT_EQ(std::memcmp(binary->m_pBytes, "\x01\x02\x03", 3), 0);
    // An empty binary file keeps a real, empty buffer.
    EXPECT_NE(empty->m_pBytes, nullptr);
    EXPECT_EQ(empty->m_nByteCount, 0);
}

TEST(CCfgFileListTest, AssignEmptyAndSelf)
{
    CCfgFileList list;
    list.AddTail(MakeRecord("a", kCfgFileText, nullptr, 1));
    list.AddTail(MakeRecord("b", kCfgFileText, nullptr, 1));
    const CCfgFileList& same = list;
    // Source and target are one object here: clearing the target before copying would leave 0
    // records instead of 2.
    list = same;  // stays as it is
    EXPECT_EQ(list.GetCount(), 2);

    CCfgFileList empty;
    // The two records held so far must go, taking the count from 2 to 0.
    list = empty;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(MakeRecord("c", kCfgFileError, nullptr, 1));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
