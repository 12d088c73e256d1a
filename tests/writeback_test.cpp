// Writing captured files back to disk.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cfgfile/cfg_file_capture.h"
#include "cfgfile/cfg_file_writeback.h"
#include "classlib/file.h"
#include "classlib/replacing_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {

TEST(WriteBackTest, TextLinesGetCrLf)
{
    test::ScratchDir dir;
    for (const std::string& original : {std::string("a\nb\nc"), std::string("a\r\nb\r\nc\r\n")}) {
        test::WriteFileBytes(dir.File("in.ini"), original);
        std::unique_ptr<CCfgFileData> record(CaptureCandidate(dir.File("in.ini").c_str()));
        ASSERT_EQ(record->WriteBack(dir.File("out.ini").c_str()), 1);
        EXPECT_EQ(test::ReadFileBytes(dir.File("out.ini")), "a\r\nb\r\nc\r\n");
    }
    CCfgFileData empty;
    empty.m_nKind = kCfgFileText;
    ASSERT_EQ(empty.WriteBack(dir.File("empty.ini").c_str()), 1);
    EXPECT_EQ(GetFileAttributesA(dir.File("empty.ini").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(test::ReadFileBytes(dir.File("empty.ini")), "");

    // Long lines are written whole.
    CCfgFileData longLine;
    longLine.m_nKind = kCfgFileText;
    longLine.m_saLines.Add(CString(std::string(1023, 'L').c_str()));
    ASSERT_EQ(longLine.WriteBack(dir.File("long.ini").c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(dir.File("long.ini")), std::string(1023, 'L') + "\r\n");
}

TEST(WriteBackTest, BinaryBytesAndCapturedTimes)
{
    test::ScratchDir dir;
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i);
    test::WriteFileBytes(dir.File("in.bin"), bytes);
    std::unique_ptr<CCfgFileData> record(CaptureCandidate(("<BIN>" + dir.File("in.bin")).c_str()));
    record->m_Status.m_mtime = CTime(1000000000);
    record->m_Status.m_ctime = CTime(999999000);
    ASSERT_EQ(record->WriteBack(dir.File("out.bin").c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.bin")), bytes);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(dir.File("out.bin").c_str(), status));
    EXPECT_EQ(status.m_mtime.GetTime(), 1000000000);
    // Attributes are cleared as far as the platform lets them be.
    EXPECT_EQ(GetFileAttributesA(dir.File("out.bin").c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
}

TEST(WriteBackTest, ErrorRecordWritesItsErrorLine)
{
    test::ScratchDir dir;
    CCfgFileData error;
    error.m_saLines.Add(CString("CFGFILE : File Read Error"));
    ASSERT_EQ(error.WriteBack(dir.File("err.txt").c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(dir.File("err.txt")), "CFGFILE : File Read Error\r\n");
}

int WriteBackWhy(const CCfgFileData& record, const std::string& target, LONG& osError)
{
    CFileException error;
    const int result = WriteBackCfgFile(record, target.c_str(), &error);
    osError = error.m_lOsError;
    if (!result) {
        EXPECT_STREQ(error.m_strFileName, target.c_str()) << "the error names the target";
    }
    return result;
}

TEST(WriteBackTest, TargetsThatCannotBeWritten)
{
    test::ScratchDir dir;
    CCfgFileData record;
    record.m_nKind = kCfgFileText;
    record.m_saLines.Add(CString("x"));
    LONG why = 0;
    EXPECT_EQ(WriteBackWhy(record, dir.File("nofolder\\out.ini"), why), 0);
    EXPECT_EQ(why, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(WriteBackWhy(record, dir.Path(), why), 0);  // a folder
    EXPECT_EQ(WriteBackWhy(record, dir.Path().substr(0, dir.Path().size() - 1), why), 0);  // the same, without its backslash
    EXPECT_EQ(why, ERROR_ACCESS_DENIED);
    for (const char* device : {"NUL", "COM1", "c:\\aux.txt", "Z:\\dev\\zero"}) {
        EXPECT_EQ(WriteBackWhy(record, device, why), 0) << device;
        EXPECT_EQ(why, ERROR_BAD_DEVICE) << device;
    }

    // A second program holding the target, however it shares it: reported,
    // and the target and its folder stay as they were.
    const std::string target = dir.File("held.ini");
    test::WriteFileBytes(target, "original");
    const struct {
        const char* access;
        const char* share;
    } holders[] = {{"r", "0"}, {"rw", "rw"}, {"w", "r"}, {"r", "r"}};
    for (const auto& holder : holders) {
        test::HeldFile held(target, holder.access, holder.share);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(WriteBackWhy(record, target, why), 0) << holder.access << "/" << holder.share;
        EXPECT_EQ(why, ERROR_SHARING_VIOLATION) << holder.access << "/" << holder.share;
    }
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(WriteBackWhy(record, target, why), 0);
    EXPECT_EQ(why, ERROR_ACCESS_DENIED);
    EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::ReadFileBytes(target), "original");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"held.ini"}) << "no temporary file is left";

    // Let go, it is replaced.
    EXPECT_EQ(WriteBackWhy(record, target, why), 1);
    EXPECT_EQ(test::ReadFileBytes(target), "x\r\n");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"held.ini"});
}

// Windows 95 has no MoveFileExA that works: the old file steps aside and
// goes only once the new one is in place.
TEST(WriteBackTest, ReplacingByRenames)
{
    test::ScratchDir dir;
    const std::string target = dir.File("target.ini");
    test::WriteFileBytes(target, "old");
    test::WriteFileBytes(dir.File("new.tmp"), "new");
    MoveReplacingByRenames(dir.File("new.tmp").c_str(), target.c_str());
    EXPECT_EQ(test::ReadFileBytes(target), "new");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"target.ini"});

    test::WriteFileBytes(dir.File("fresh.tmp"), "fresh");
    MoveReplacingByRenames(dir.File("fresh.tmp").c_str(), dir.File("second.ini").c_str());
    EXPECT_EQ(test::ReadFileBytes(dir.File("second.ini")), "fresh");

    // The new file cannot be moved in: the old one is back in its place.
    EXPECT_THROW(MoveReplacingByRenames(dir.File("gone.tmp").c_str(), target.c_str()), CFileException);
    EXPECT_EQ(test::ReadFileBytes(target), "new");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"second.ini", "target.ini"}));
}

}  // namespace
