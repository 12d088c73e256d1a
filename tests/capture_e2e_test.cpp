// The main job end to end: the real VESKARO.DLL, registrations in the
// prefix's registry, files on disk, and the log through the stand-in core
// library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfgfile/cfg_file_candidates.h"
#include "cfgfile/cfg_file_capture.h"
#include "classlib/file.h"
#include "classlib/unique_resource.h"
#include "extdll/exports.h"
#include "host/client/veskaro_client.h"
#include "tests/support/addon_registry.h"
#include "tests/support/test_support.h"

namespace {

class CaptureEndToEnd : public AddOnRegistry {
protected:
    void SetUp() override
    {
        AddOnRegistry::SetUp();
        // The variable is set before either library loads, so it is already in the environment
        // whenever they look it up.
        SetEnvironmentVariableA("TIRVANE_LOG", log_.File("tirvane.log").c_str());
        // Loaded by full path before VESKARO.DLL: once a module of this base name is in the
        // process, Windows resolves later requests for the bare name to it.
        core_.Reset(LoadLibraryA((test::StageDir("core") + "TIRVANE.DLL").c_str()));
        ASSERT_TRUE(core_);
        std::string error;
        ASSERT_TRUE(dll_.Load(test::BinDir() + "VESKARO.DLL", error)) << error;
    }
    void TearDown() override
    {
        dll_.Unload();
        core_.Reset();
        // A null value deletes the variable, so the next test doesn't inherit a log path in a
        // directory that is gone.
        SetEnvironmentVariableA("TIRVANE_LOG", nullptr);
        AddOnRegistry::TearDown();
    }
    // Reads raw bytes, so line ends stay CR-LF and can be compared exactly.
    std::string Log() const { return test::ReadFileBytes(log_.File("tirvane.log")); }

    test::ScratchDir log_;
    UniqueLibrary core_;
    VeskaroClient dll_;
};

// The pointers are borrowed from the DLL's list and die with it, so use them before Stop().
// GetNext returns the record at p and moves p on; a null position ends the loop, and an empty list
// gives an empty vector.
std::vector<const CCfgFileData*> Records(const CFGINFO_HEADER* header)
{
    std::vector<const CCfgFileData*> records;
    for (POSITION p = header->list->GetHeadPosition(); p;) records.push_back(CCfgFileList::GetNext(p));
    return records;
}

TEST_F(CaptureEndToEnd, RecordsMatchTheFilesOnDisk)
{
    test::ScratchDir dir;
    // Holds an empty third line and a last line without an end, so the record must have four
    // lines.
    test::WriteFileBytes(dir.File("app.ini"), "[app]\r\nkey=value\r\n\r\nlast");
    // The length is spelled out because the first byte is NUL: without it the string would be
    // empty.
    const std::string binary("\x00\x01\xFF\xFE\r\n", 6);
    test::WriteFileBytes(dir.File("app.dat"), binary);
    Register(dir.File("app.ini"), "ALL");
    Register(dir.File("app.dat"), "BIN ALL");
    Register(dir.File("missing*.ini"), "ALL");  // matches nothing: no record

    dll_.Start();
    const CFGINFO_HEADER* header = dll_.GetCfgFileInfo();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->kind, 0x88000000u);
    const std::vector<const CCfgFileData*> records = Records(header);
    ASSERT_EQ(records.size(), 6u);  // four standard files and two matches

    // Registrations come sorted by name under Wine: app.dat, app.ini.
    const CCfgFileData& dat = *records[4];
    EXPECT_STREQ(dat.m_strName, "app.dat");
    // Record folders carry no trailing backslash while dir.Path() ends in one, hence the added
    // separator.
    EXPECT_EQ(std::string(dat.m_strFolder) + "\\", dir.Path());
    EXPECT_EQ(dat.m_nKind, kCfgFileBinary);
    ASSERT_EQ(dat.m_nByteCount, 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dat.m_pBytes), 6), binary);

    const CCfgFileData& ini = *records[5];
    EXPECT_STREQ(ini.m_strName, "app.ini");
    EXPECT_EQ(ini.m_nKind, kCfgFileText);
    ASSERT_EQ(ini.m_saLines.GetSize(), 4);
    EXPECT_STREQ(ini.m_saLines[0], "[app]");
    EXPECT_STREQ(ini.m_saLines[1], "key=value");
    EXPECT_STREQ(ini.m_saLines[2], "");
    EXPECT_STREQ(ini.m_saLines[3], "last");
    // The status is read afresh from disk and compared with the one stored in the record, so time,
    // size and attributes must be the file's own and not the defaults of an error record.
    CFileStatus disk;
    ASSERT_TRUE(CFile::GetStatus(dir.File("app.ini").c_str(), disk));
    EXPECT_EQ(ini.m_Status.m_mtime.GetTime(), disk.m_mtime.GetTime());
    EXPECT_EQ(ini.m_Status.m_size, disk.m_size);
    EXPECT_EQ(ini.m_Status.m_attribute, disk.m_attribute);
    EXPECT_STRCASEEQ(ini.m_Status.m_szFullName, dir.File("app.ini").c_str());

    // Standard files are listed whether or not they exist.
    for (const CCfgFileData* record : records) {
        const std::string path = std::string(record->m_strFolder) + "\\" + std::string(record->m_strName);
        // Only absent files are checked here. An absent one must be an error record whose single
        // line is the message; which of the standard files exist depends on the machine.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        EXPECT_EQ(record->m_nKind, kCfgFileError) << path;
        ASSERT_EQ(record->m_saLines.GetSize(), 1);
        EXPECT_EQ(std::string(record->m_saLines[0]), test::Ansi("ファイルが存在しません"));
    }

    // One log line per candidate, in list order, each error after its file.
    std::vector<std::string> expected = {"VESKARO.DLL Start DLL"};
    // The expected log is built from the records themselves, so it holds for any set of standard
    // files. An error record adds two lines, its path and then its message. The strings are copied
    // here because the records don't survive Stop().
    for (const CCfgFileData* record : records) {
        const std::string folder(record->m_strFolder);
        expected.push_back("    " + folder + "\\" + std::string(record->m_strName));
        if (record->m_nKind == kCfgFileError) expected.push_back(std::string(record->m_saLines[0]));
    }
    expected.push_back("VESKARO.DLL Stop DLL");
    dll_.Stop();  // the records are gone from here on
    // Read only after Stop(), since the closing "Stop DLL" line is part of the comparison. The
    // whole text must match, so a stray line for missing*.ini would fail the test.
    const std::string log = Log();
    std::string joined;
    for (const std::string& line : expected) joined += line + "\r\n";
    EXPECT_EQ(log, joined);
}

TEST_F(CaptureEndToEnd, SkippedRegistrationsAreLoggedAndTheRestCaptured)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("a-long-flags.ini"), "a");
    test::WriteFileBytes(dir.File("b.ini"), "b");
    // Values come sorted by name: the faulty ones before the good one.
    Register(dir.File("a-long-flags.ini"), "ALL " + std::string(5000, 'x'));
    Register("$(UNKNOWN)\\*", "ALL");
    Register(dir.File("b.ini"), "ALL");
    // 1,109 bytes, too long once clean: skipped, never cut to a shorter path.
    std::string longPath = dir.Path() + std::string(300, 'l') + "\\";
    while (longPath.size() < 1109 - 5) longPath += "\\";
    longPath = longPath.substr(0, 1109 - 5) + "b.ini";
    ASSERT_EQ(longPath.size(), 1109u);
    Register(longPath, "ALL");

    dll_.Start();
    const CFGINFO_HEADER* header = dll_.GetCfgFileInfo();
    ASSERT_NE(header, nullptr);
    const std::vector<const CCfgFileData*> records = Records(header);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_STREQ(records[4]->m_strName, "b.ini");

    const std::string log = Log();
    EXPECT_NE(log.find("CFGFILE : Registration skipped, its flags (5005 bytes) are longer than 4096 bytes: " +
                       dir.File("a-long-flags.ini")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("CFGFILE : Registration skipped, its path is not absolute: $(UNKNOWN)\\* gives \"*\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("CFGFILE : Registration skipped, its path (" + std::to_string(dir.Path().size() + 306) +
                       " bytes) is longer than 259 bytes: " + longPath),
              std::string::npos)
        << log;
}

TEST_F(CaptureEndToEnd, ATextFileHoldingNulBytesIsATextRecordOfAllItsLines)
{
    test::ScratchDir dir;
    // Not named nul.ini: that name is the NUL device on Windows, refused
    // as such.
    test::WriteFileBytes(dir.File("zero.ini"), std::string("a=1\r\nb\0c=2\r\n\0\r\nlast\0", 20));
    Register(dir.File("zero.ini"), "ALL");
    const std::string host = test::BinDir() + "MERIDAN.EXE";
    // The host runs as a process of its own and finds the registration through the registry. This
    // one run both prints the report and writes the archive that is examined further down.
    const test::ProcessResult text = test::RunProcess(host, {"capture", "--archive", dir.File("zero.arc")});
    ASSERT_EQ(text.exitCode, 0u) << text.err;
    EXPECT_NE(text.out.find("[zero.ini]"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find(kFileReadError), std::string::npos) << text.out;
    for (const char* line : {"0000 : a=1\n", "0001 : b\\x00c=2\n", "0002 : \\x00\n", "0003 : last\\x00\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << " in " << text.out;

    const test::ProcessResult json = test::RunProcess(host, {"capture", "--json"});
    EXPECT_NE(json.out.find(R"("kind":"text","kind_code":1,"error":null,"lines":["a=1","b\u0000c=2","\u0000","last\u0000"])"), std::string::npos)
        << json.out;
    // The stored form: each line its length and its bytes, NUL and all.
    const std::string stored = test::ReadFileBytes(dir.File("zero.arc"));
    // The literals are split because a hex escape takes in every hex digit after it: "\x03a" would
    // be one escape. The third line is the length 1 and a single NUL. sizeof counts the terminator
    // the compiler adds, so one is taken off when searching.
    const char storedLines[] = "\x03" "a=1" "\x05" "b\0c=2" "\x01\0" "\x05" "last\0";
    EXPECT_NE(stored.find(std::string(storedLines, sizeof storedLines - 1)), std::string::npos);
    // Reads the archive back, so the NUL must survive storing and loading as well as capturing.
    const test::ProcessResult shown = test::RunProcess(host, {"show", dir.File("zero.arc")});
    EXPECT_NE(shown.out.find("0001 : b\\x00c=2\n"), std::string::npos) << shown.out;
}

TEST_F(CaptureEndToEnd, FileDeletedBetweenListingAndCapture)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("fleeting.ini"), "x");
    test::WriteFileBytes(dir.File("fleeting.bin"), "x");
    Register(dir.File("fleeting.*"), "ALL");
    // Listing and capturing are called directly, without the DLL's Start(), so that the files can
    // change between the two steps.
    const std::vector<CString> candidates = BuildCandidateList();
    ASSERT_EQ(candidates.size(), 6u);
    DeleteFileA(dir.File("fleeting.ini").c_str());
    // Replaced by a folder of the same name meanwhile.
    DeleteFileA(dir.File("fleeting.bin").c_str());
    CreateDirectoryA(dir.File("fleeting.bin").c_str(), nullptr);

    CCfgFileList list;
    CaptureCandidates(candidates, list);
    ASSERT_EQ(list.GetCount(), 6);
    // Records() wants a CFGINFO_HEADER, and here there is only a bare list.
    const std::vector<const CCfgFileData*> records = [&] {
        std::vector<const CCfgFileData*> all;
        for (POSITION p = list.GetHeadPosition(); p;) all.push_back(CCfgFileList::GetNext(p));
        return all;
    }();
    EXPECT_STREQ(records[4]->m_strName, "fleeting.bin");
    // The path still exists but is a folder, so it gives the read error; the deleted fleeting.ini
    // gives the "does not exist" message instead.
    EXPECT_EQ(records[4]->m_nKind, kCfgFileError);
    EXPECT_STREQ(records[4]->m_saLines[0], "CFGFILE : File Read Error");
    EXPECT_STREQ(records[5]->m_strName, "fleeting.ini");
    EXPECT_EQ(records[5]->m_nKind, kCfgFileError);
    EXPECT_EQ(std::string(records[5]->m_saLines[0]), test::Ansi("ファイルが存在しません"));
}

}  // namespace
