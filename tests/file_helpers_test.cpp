// Size, existence and time of files on disk, and files held by another
// process.
#include <gtest/gtest.h>

#include "fileinfo/file_helpers.h"
#include "fileinfo/version_info.h"
#include "tests/support/test_support.h"

namespace {

// Stamps a file with a last-write time given in local time. LocalFileTimeToFileTime applies the
// time zone offset in force now, not the one of the given date. The ASSERTs return from this
// helper only, so a failed step is recorded but the calling test runs on.
void SetLocalWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME local = {};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    FILETIME localTime, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    // Share mode 0 keeps every other opener out while the handle lives, so it must be gone before
    // the test reads the file; it leaves scope on return.
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    // The null arguments leave the creation and access times as they are.
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &utc));
}

TEST(FileHelpersTest, SizeByName)
{
    test::ScratchDir dir;
    // A value no expected result has, so the 0 below shows that the output is written on failure
    // too.
    DWORD size = 12345;
    EXPECT_EQ(GetFileSizeByName(dir.File("missing").c_str(), &size), 0);
    EXPECT_EQ(size, 0u);

    test::WriteFileBytes(dir.File("empty"), "");
    size = 12345;
    // An empty file and a missing one both give size 0; only the return value tells them apart.
    EXPECT_EQ(GetFileSizeByName(dir.File("empty").c_str(), &size), 1);
    EXPECT_EQ(size, 0u);

    test::WriteFileBytes(dir.File("five"), "12345");
    EXPECT_EQ(GetFileSizeByName(dir.File("five").c_str(), &size), 1);
    EXPECT_EQ(size, 5u);
}

TEST(FileHelpersTest, SizeBeyond32BitsIsNoSize)
{
    test::ScratchDir dir;
    const std::string path = dir.File("huge");
    {
        // Sparse on the host's file system: costs no disk.
        UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        LONG high = 1;
        // High part 1 and low part 16 put the end at 4294967296 + 16 = 4294967312 bytes. The
        // enclosing block ends the exclusive handle before the size is asked for.
        SetFilePointer(file.Get(), 16, &high, FILE_BEGIN);
        ASSERT_TRUE(SetEndOfFile(file.Get()));
    }
    DWORD size = 12345;
    EXPECT_EQ(GetFileSizeByName(path.c_str(), &size), 0);
    EXPECT_EQ(size, 0u);
    // The details say no size either, never the low 32 bits (16 here).
    FILE_DETAILS details = {};
    // The flag must be clear although the rest of the details may well be filled in, so only the
    // FD_SIZE bit is tested.
    EXPECT_EQ(GetFileDetails(path.c_str(), &details) & FD_SIZE, 0);
    EXPECT_EQ(details.fileSize, 0u);
}

TEST(FileHelpersTest, ExistenceOfFilesAndFolders)
{
    test::ScratchDir dir;
    const std::string file = dir.File("present.ini");
    test::WriteFileBytes(file, "x");
    EXPECT_EQ(IsFileExist(file.c_str()), 1);
    EXPECT_EQ(IsPathExist(file.c_str()), 1);
    // A folder is a path but no file.
    EXPECT_EQ(IsFileExist(dir.Path().c_str()), 0);
    EXPECT_EQ(IsPathExist(dir.Path().c_str()), 1);
    EXPECT_EQ(IsFileExist(dir.File("missing").c_str()), 0);
    EXPECT_EQ(IsPathExist(dir.File("missing").c_str()), 0);
}

TEST(FileHelpersTest, FilesHeldByAnotherProcess)
{
    test::ScratchDir dir;
    const std::string path = dir.File("held.ini");
    test::WriteFileBytes(path, "x");
    // Each row gives the holder's access and share mode, then the result expected from both
    // IsFileExist and GetFileSizeByName. An existing file that cannot be opened thus counts as
    // absent.
    const struct {
        const char* access;
        const char* share;
        int exists;
    } rows[] = {
        {"w", "rw", 0},  // open for writing: our readers-only share refuses it
        {"r", "0", 0},   // denies every other opener
        {"r", "w", 0},   // denies readers
        {"r", "r", 1},   // another reader is fine
    };
    for (const auto& row : rows) {
        // Lives for one pass of the loop, so one row's holder does not affect the next row.
        test::HeldFile held(path, row.access, row.share);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(IsFileExist(path.c_str()), row.exists) << row.access << "/" << row.share;
        DWORD size = 7;
        EXPECT_EQ(GetFileSizeByName(path.c_str(), &size), row.exists);
    }
}

TEST(FileHelpersTest, DosFieldsFromDateAndTimeWords)
{
    // The date word holds years since 1980 from bit 9, the month from bit 5 and the day below; the
    // time word holds hours from bit 11, minutes from bit 5 and two-second units below. So 0x0021
    // is month 1, day 1 of 1980, and 127 is the highest year, 1980 + 127 = 2107.
    const struct {
        WORD date, time;
        DosDateTimeFields expected;
    } rows[] = {
        {0x0021, 0x0000, {1980, 1, 1, 0, 0, 0}},
        {(26 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, {2006, 12, 31, 23, 59, 29}},
        {(127 << 9) | (12 << 5) | 31, 0, {2107, 12, 31, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        const DosDateTimeFields f = SplitDosDateTime(row.date, row.time);
        EXPECT_EQ(f.year, row.expected.year);
        EXPECT_EQ(f.month, row.expected.month);
        EXPECT_EQ(f.day, row.expected.day);
        EXPECT_EQ(f.hour, row.expected.hour);
        EXPECT_EQ(f.minute, row.expected.minute);
        EXPECT_EQ(f.twoSeconds, row.expected.twoSeconds);
    }
}

TEST(FileHelpersTest, DosDateTimeOfRealFiles)
{
    test::ScratchDir dir;
    const std::string path = dir.File("dated.txt");
    test::WriteFileBytes(path, "x");
    int y, mo, d, h, mi, s;

    // 59 seconds halve to 29 with the remainder lost; doubling the result would give 58.
    SetLocalWriteTime(path, 2004, 6, 15, 14, 30, 59);
    EXPECT_EQ(GetFileDosDateTime(path.c_str(), &y, &mo, &d, &h, &mi, &s), 1);
    EXPECT_EQ(y, 2004);
    EXPECT_EQ(mo, 6);
    EXPECT_EQ(d, 15);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(mi, 30);
    EXPECT_EQ(s, 29);  // seconds in units of two, not multiplied back

    SetLocalWriteTime(path, 1980, 1, 1, 0, 0, 0);
    EXPECT_EQ(GetFileDosDateTime(path.c_str(), &y, &mo, &d, &h, &mi, &s), 1);
    // Folds the date into one number: 1980 * 10000 + 1 * 100 + 1 = 19800101.
    EXPECT_EQ(y * 10000 + mo * 100 + d, 19800101);
    EXPECT_EQ(h + mi + s, 0);

    // No MS-DOS form before 1980.
    SetLocalWriteTime(path, 1979, 12, 31, 12, 0, 0);
    // Nonzero start values make the sum of 0 below show that a failed call clears all six outputs.
    y = mo = d = h = mi = s = 7;
    EXPECT_EQ(GetFileDosDateTime(path.c_str(), &y, &mo, &d, &h, &mi, &s), 0);
    EXPECT_EQ(y + mo + d + h + mi + s, 0);

    // Only the year needs a new start value, as it is the only output checked after this call.
    y = 7;
    EXPECT_EQ(GetFileDosDateTime(dir.File("missing").c_str(), &y, &mo, &d, &h, &mi, &s), 0);
    EXPECT_EQ(y, 0);
}

TEST(FileHelpersTest, UtilVersion)
{
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(GetFileUtilVersion(&a, &b, &c, &d), 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(c, 31);
    EXPECT_EQ(d, 238);
}

}  // namespace
