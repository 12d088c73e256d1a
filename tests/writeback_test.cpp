// Writing captured files back to disk.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cfgfile/cfg_file_capture.h"
#include "classlib/file.h"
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

TEST(WriteBackTest, TargetsThatCannotBeWritten)
{
    test::ScratchDir dir;
    CCfgFileData record;
    record.m_nKind = kCfgFileText;
    record.m_saLines.Add(CString("x"));
    EXPECT_EQ(record.WriteBack(dir.File("nofolder\\out.ini").c_str()), 0);
    EXPECT_EQ(record.WriteBack(dir.Path().c_str()), 0);  // a folder

    test::WriteFileBytes(dir.File("held.ini"), "original");
    {
        test::HeldFile held(dir.File("held.ini"), "r", "0");
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(record.WriteBack(dir.File("held.ini").c_str()), 0);
    }
    EXPECT_EQ(test::ReadFileBytes(dir.File("held.ini")), "original");  // untouched
}

}  // namespace
