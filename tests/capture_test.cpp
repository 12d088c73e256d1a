// Capturing files into records: line rules, kinds, file status and the
// error records, on real files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_capture.h"
#include "classlib/file.h"
#include "tests/support/test_support.h"

namespace {

std::unique_ptr<CCfgFileData> Capture(const std::string& entry)
{
    return std::unique_ptr<CCfgFileData>(CaptureCandidate(CString(entry.c_str())));
}

std::vector<std::string> Lines(const CCfgFileData& record)
{
    std::vector<std::string> lines;
    for (int i = 0; i < record.m_saLines.GetSize(); ++i)
        lines.emplace_back(record.m_saLines[i].c_str(), static_cast<size_t>(record.m_saLines[i].GetLength()));
    return lines;
}

TEST(CaptureTest, LineRules)
{
    using Lines_ = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string bytes;
        Lines_ lines;
    };
    const std::string l1022(1022, 'a'), l1023(1023, 'b'), l1024(1024, 'c'), l2046(2046, 'd'), l2500(2500, 'e');
    std::vector<Row> rows = {
        {"CR-LF", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"LF only", "one\ntwo\nthree", {"one", "two", "three"}},
        {"CR only", "one\rtwo\rthree\r", {"one", "two", "three"}},
        {"lone CR keeps the next letter", "a\rb\n", {"a", "b"}},
        {"empty lines", "\r\n\n\r\r\nx", {"", "", "", "", "x"}},
        {"empty file", "", {}},
        {"no end after the last line", "last", {"last"}},
        {"1022", l1022 + "\r\nz", {l1022, "z"}},
        {"1023 and its line end", l1023 + "\r\nz", {l1023, "z"}},
        {"1023 at the end", l1023, {l1023}},
        {"1024", l1024 + "\nz", {std::string(1023, 'c'), "c", "z"}},
        {"2046", l2046 + "\r\n", {std::string(1023, 'd'), std::string(1023, 'd')}},
        {"2500", l2500 + "\r\n", {std::string(1023, 'e'), std::string(1023, 'e'), std::string(454, 'e')}},
        {"NUL inside", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    if (GetACP() == 932) {
        // The cut falls before a double-byte character that would straddle it.
        const std::string aiu = test::Ansi("あいう");
        rows.push_back({"1022 and a straddling character", l1022 + aiu + "\r\n", {l1022, aiu}});
        rows.push_back({"1021 and a character that ends at the cut", std::string(1021, 'a') + aiu,
                        {std::string(1021, 'a') + aiu.substr(0, 2), aiu.substr(2)}});
        rows.push_back({"1023 and a character after the cut", l1023 + aiu, {l1023, aiu}});
    }
    test::ScratchDir dir;
    for (const Row& row : rows) {
        const std::string path = dir.File("lines.txt");
        test::WriteFileBytes(path, row.bytes);
        const auto record = Capture(path);
        EXPECT_EQ(record->m_nKind, kCfgFileText) << row.name;
        EXPECT_EQ(Lines(*record), row.lines) << row.name;
        EXPECT_EQ(record->m_pBytes, nullptr);
        EXPECT_EQ(record->m_nByteCount, 0);
    }
}

TEST(CaptureTest, NameFolderAndStatus)
{
    test::ScratchDir dir;
    const std::string path = dir.File("system.ini");
    test::WriteFileBytes(path, "[boot]\r\n");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    const auto record = Capture(path);
    EXPECT_STREQ(record->m_strName, "system.ini");
    EXPECT_EQ(std::string(record->m_strFolder) + "\\", dir.Path());
    EXPECT_EQ(record->m_Status.m_size, 8);
    EXPECT_EQ(record->m_Status.m_attribute & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_STRCASEEQ(record->m_Status.m_szFullName, path.c_str());
    CFileStatus disk;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), disk));
    EXPECT_EQ(record->m_Status.m_mtime.GetTime(), disk.m_mtime.GetTime());
    EXPECT_NE(record->m_Status.m_ctime.GetTime(), 0);
    EXPECT_NE(record->m_Status.m_atime.GetTime(), 0);

    // A path without a backslash after its first character.
    EXPECT_STREQ(Capture("nofolder.ini")->m_strName, "nofolder.ini");
    EXPECT_STREQ(Capture("\\root.ini")->m_strFolder, "");
    EXPECT_STREQ(Capture("\\root.ini")->m_strName, "\\root.ini");
}

TEST(CaptureTest, ShiftJisFolderWhoseTrailByteIsABackslash)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    test::ScratchDir dir;
    const std::string folder = dir.Path() + test::Ansi("表");  // 95 5C
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    const std::string path = folder + "\\" + test::Ansi("ソ.ini");
    test::WriteFileBytes(path, "x\r\n");
    const auto record = Capture(path);
    EXPECT_EQ(record->m_nKind, kCfgFileText);
    EXPECT_EQ(std::string(record->m_strName), test::Ansi("ソ.ini"));
    EXPECT_EQ(std::string(record->m_strFolder), folder);
}

TEST(CaptureTest, BinaryAndUnicodeKeepTheirBytes)
{
    test::ScratchDir dir;
    std::string bytes;
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
    test::WriteFileBytes(dir.File("data.bin"), bytes);
    test::WriteFileBytes(dir.File("empty.bin"), "");
    test::WriteFileBytes(dir.File("wide.txt"), std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10));

    const auto binary = Capture("<BIN>" + dir.File("data.bin"));
    EXPECT_EQ(binary->m_nKind, kCfgFileBinary);
    ASSERT_EQ(binary->m_nByteCount, 10000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(binary->m_pBytes), 10000), bytes);
    EXPECT_EQ(binary->m_saLines.GetSize(), 0);
    EXPECT_EQ(binary->m_Status.m_size, 10000);
    EXPECT_STREQ(binary->m_strName, "data.bin");

    const auto empty = Capture("<BIN>" + dir.File("empty.bin"));
    EXPECT_EQ(empty->m_nKind, kCfgFileBinary);
    EXPECT_EQ(empty->m_nByteCount, 0);
    EXPECT_NE(empty->m_pBytes, nullptr);

    const auto wide = Capture("<UTF>" + dir.File("wide.txt"));
    EXPECT_EQ(wide->m_nKind, kCfgFileUnicode);
    ASSERT_EQ(wide->m_nByteCount, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wide->m_pBytes), 10), std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10));
}

TEST(CaptureTest, ErrorRecords)
{
    test::ScratchDir dir;
    const std::string notFound = test::Ansi("ファイルが存在しません");
    const std::string held = dir.File("hosts");
    test::WriteFileBytes(held, "127.0.0.1 localhost\r\n");
    test::HeldFile exclusive(held, "rw", "0");
    ASSERT_TRUE(exclusive.IsHeld());

    const struct {
        std::string entry;
        int32_t kind;
        std::string line;
    } rows[] = {
        {dir.File("config.sys"), kCfgFileError, notFound},
        {dir.File("nofolder\\config.sys"), kCfgFileError, kFileReadError},
        {held, kCfgFileError, kFileReadError},                   // held with share mode 0
        {dir.Path(), kCfgFileError, kFileReadError},             // a folder
        {"<BIN>" + dir.File("missing.bin"), kCfgFileError, notFound},
        {"<UTF>" + held, kCfgFileError, kFileReadError},
    };
    for (const auto& row : rows) {
        const auto record = Capture(row.entry);
        EXPECT_EQ(record->m_nKind, row.kind) << row.entry;
        EXPECT_EQ(Lines(*record), std::vector<std::string>{row.line}) << row.entry;
        EXPECT_EQ(record->m_pBytes, nullptr) << row.entry;
        EXPECT_EQ(record->m_nByteCount, 0) << row.entry;
        EXPECT_EQ(record->m_Status.m_mtime.GetYear(), 1970) << "default status: " << row.entry;
    }
    const auto missing = Capture(dir.File("config.sys"));
    EXPECT_STREQ(missing->m_strName, "config.sys");
}

TEST(CaptureTest, FilesOthersHoldOpenAreStillRead)
{
    test::ScratchDir dir;
    const std::string path = dir.File("win.ini");
    test::WriteFileBytes(path, "[windows]\r\n");
    test::HeldFile writer(path, "w", "rw");
    ASSERT_TRUE(writer.IsHeld());
    const auto record = Capture(path);
    EXPECT_EQ(record->m_nKind, kCfgFileText);
    EXPECT_EQ(Lines(*record), std::vector<std::string>{"[windows]"});
}

TEST(CaptureTest, OneRecordPerCandidateInOrder)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("a.ini"), "a");
    const std::vector<CString> candidates = {dir.File("a.ini").c_str(), dir.File("gone.ini").c_str(),
                                             ("<BIN>" + dir.File("a.ini")).c_str()};
    CCfgFileList list;
    CaptureCandidates(candidates, list);
    ASSERT_EQ(list.GetCount(), 3);
    POSITION p = list.GetHeadPosition();
    EXPECT_EQ(CCfgFileList::GetNext(p)->m_nKind, kCfgFileText);
    EXPECT_EQ(CCfgFileList::GetNext(p)->m_nKind, kCfgFileError);
    EXPECT_EQ(CCfgFileList::GetNext(p)->m_nKind, kCfgFileBinary);
}

}  // namespace
