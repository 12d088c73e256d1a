// What the module promises on bad input: registrations written by other
// programs, macros that never end, odd files, and buffers too small. Each
// case ends in a record, an error record, a 0 or an empty text, and the
// other candidates are not lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_candidates.h"
#include "cfgfile/cfg_file_capture.h"
#include "fileinfo/disk_file.h"
#include "cfgfile/cfg_file_writeback.h"
#include "classlib/string_pool.h"
#include "classlib/unique_resource.h"
#include "fileinfo/file_helpers.h"
#include "fileinfo/version_info.h"
#include "hardware/cpu_identity.h"
#include "pathmacro/path_macro.h"
#include "platform/version.h"
#include "platform/windows_dir.h"
#include "tests/support/addon_registry.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"
#include "util/dbcs_string.h"
#include "util/hex_dump.h"
#include "util/resource_text.h"
#include "util/text_layout.h"
#include "util/text_lists.h"

namespace {

std::vector<std::string> AddOns()
{
    std::vector<std::string> list;
    for (const CString& entry : BuildCandidateList()) list.emplace_back(entry);
    list.erase(list.begin(), list.begin() + 4);  // the standard files
    return list;
}

class BadRegistrations : public AddOnRegistry {};

TEST_F(BadRegistrations, EveryValueTypeAsFlags)
{
    test::ScratchDir dir;
    const std::vector<std::string> names = {"dword_all.ini", "dword_one.ini", "binary.ini", "multi.ini", "empty.ini", "expand.ini"};
    for (const std::string& name : names) test::WriteFileBytes(dir.File(name), "x");
    Register(dir.File("dword_all.ini"), std::string("ALL", 3), REG_DWORD);  // bytes "ALL\0": taken
    Register(dir.File("dword_one.ini"), std::string("\x01\0\0", 3), REG_DWORD);
    Register(dir.File("binary.ini"), "ALL", REG_BINARY, false);            // no NUL at all
    Register(dir.File("multi.ini"), std::string("BIN\0ALL\0", 8), REG_MULTI_SZ);  // the text ends at "BIN"
    Register(dir.File("empty.ini"), "", REG_SZ, false);
    Register(dir.File("expand.ini"), "ALL", REG_EXPAND_SZ);
    EXPECT_EQ(AddOns(), (std::vector<std::string>{dir.File("binary.ini"), dir.File("dword_all.ini"), dir.File("expand.ini")}));
}

TEST_F(BadRegistrations, LongNamesAndDataDoNotStopTheRest)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("kept.ini"), "x");
    // Sorted ahead of the real one: "A..." comes before "C:\...".
    for (size_t length : {4095u, 4096u, 5000u}) Register("A" + std::string(length - 1, 'x'), "ALL");
    Register(dir.File("kept.ini"), std::string(5000, 'Z') + "ALL");  // data too long: skipped
    Register(dir.File("kept*.ini"), "ALL" + std::string(4092, ' '));  // 4095 bytes and a NUL: read
    EXPECT_EQ(AddOns(), std::vector<std::string>{dir.File("kept.ini")});
}

TEST_F(BadRegistrations, FoldersDevicesAndLongPaths)
{
    test::ScratchDir dir;
    CreateDirectoryA(dir.File("folder").c_str(), nullptr);
    test::WriteFileBytes(dir.File("last.ini"), "x");
    Register(dir.File("folder"), "ALL");
    Register("NUL", "ALL");
    Register("CON", "ALL");
    Register(dir.Path() + std::string(300 - dir.Path().size(), 'p'), "ALL");
    Register(dir.Path() + std::string(1100 - dir.Path().size(), 'q'), "ALL");
    Register(dir.File("last.ini"), "ALL");
    const std::vector<std::string> list = AddOns();
    // The folder and the long paths add nothing; the later registration is
    // there all the same.
    EXPECT_NE(std::find(list.begin(), list.end(), dir.File("last.ini")), list.end());
    EXPECT_EQ(std::find(list.begin(), list.end(), dir.File("folder")), list.end());
    CCfgFileList captured;
    std::vector<CString> candidates;
    for (const std::string& entry : list) candidates.emplace_back(entry.c_str());
    CaptureCandidates(candidates, captured);  // ends, whatever the devices answer
    EXPECT_EQ(captured.GetCount(), static_cast<int>(list.size()));
}

TEST_F(BadRegistrations, APatternMatchingFiveThousandFiles)
{
    test::ScratchDir dir;
    const int count = test::Scaled(5000);
    for (int i = 0; i < count; ++i) test::WriteFileBytes(dir.File("f" + std::to_string(i) + ".cfg"), "line");
    Register(dir.File("*.cfg"), "ALL");
    const std::vector<std::string> list = AddOns();
    ASSERT_EQ(list.size(), static_cast<size_t>(count));
    std::vector<CString> candidates;
    for (const std::string& entry : list) candidates.emplace_back(entry.c_str());
    CCfgFileList captured;
    CaptureCandidates(candidates, captured);
    EXPECT_EQ(captured.GetCount(), count);
    for (POSITION p = captured.GetHeadPosition(); p;) EXPECT_EQ(CCfgFileList::GetNext(p)->m_saLines.GetSize(), 1);
}

TEST(BadDevices, DeviceNamesWhereverTheyStand)
{
    const struct {
        const char* path;
        bool device;
    } rows[] = {
        {"COM1", true},
        {"com9", true},
        {"LPT1", true},
        {"lpt9.log", true},           // with an extension
        {"C:\\x\\Aux.ini", true},     // in a folder, any case
        {"Z:\\tmp/prn", true},         // after a slash
        {"C:NUL", true},              // after a drive
        {"CON", true},
        {"nul.tar.gz", true},
        {"COM1 .txt", true},          // trailing blanks before the extension
        {"NUL:", true},
        {"COM0", false},
        {"COM10", false},
        {"LPT", false},
        {"COMX", false},
        {"CONFIG.SYS", false},
        {"console.txt", false},
        {"C:\\NUL\\a.ini", false},    // a folder of that name is not the file
        {"C:\\x\\", false},
        {"", false},
        {"Z:\\dev\\zero", false},     // no DOS name: its open tells
    };
    for (const auto& row : rows) EXPECT_EQ(IsDosDeviceName(row.path), row.device) << row.path;
    EXPECT_FALSE(IsDosDeviceName(nullptr));
}

TEST_F(BadRegistrations, DevicesAndPipesBecomeErrorRecordsWithoutARead)
{
    // A serial port would block its read (and Wine's server with it): the
    // name alone must refuse it.
    ASSERT_TRUE(IsDosDeviceName("COM1"));
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("after.ini"), "kept\r\n");
    Register(dir.File("COM1"), "ALL");
    Register("COM2", "ALL");  // no folder: dropped as a relative path, no record
    Register("Z:\\dev\\zero", "ALL");  // a text read of it would never end
    Register(dir.File("after.ini"), "ALL");
    std::vector<CString> candidates;
    for (const std::string& entry : AddOns()) candidates.emplace_back(entry.c_str());
    // A pipe nobody writes to, with an instance for each open: a read
    // would wait for ever.
    const std::string pipeName = "\\\\.\\pipe\\vsk_capture_" + std::to_string(GetCurrentProcessId());
    UniqueFileHandle pipe(CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096,
                                           0, nullptr));
    UniqueFileHandle pipe2(CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096,
                                            4096, 0, nullptr));
    ASSERT_TRUE(pipe && pipe2);
    candidates.emplace_back(pipeName.c_str());
    candidates.emplace_back(("<BIN>" + pipeName).c_str());
    candidates.emplace_back("<BIN>C:\\somewhere\\lpt1.txt");

    CCfgFileList captured;
    CaptureCandidates(candidates, captured);
    std::vector<std::string> records;
    for (POSITION p = captured.GetHeadPosition(); p;) {
        const CCfgFileData* record = CCfgFileList::GetNext(p);
        std::string text = std::string(record->m_strName) + " " + std::to_string(record->m_nKind);
        for (int i = 0; i < record->m_saLines.GetSize(); ++i) text += " " + std::string(record->m_saLines[i]);
        records.push_back(text);
    }
    const std::string error = std::string(" 0 ") + kFileReadError;
    const std::string pipeFile = "vsk_capture_" + std::to_string(GetCurrentProcessId());
    // Registrations come sorted by name.
    EXPECT_EQ(records, (std::vector<std::string>{"after.ini 1 kept", "COM1" + error, "zero" + error, pipeFile + error,
                                                 pipeFile + error, "lpt1.txt" + error}));
}

TEST_F(BadRegistrations, ALoneLeadByteKeepsTheHostsLineBreak)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("lead.txt"), "abc\x81\nsecond\n");
    Register(dir.File("lead.txt"), "ALL");
    const test::ProcessResult run = test::RunProcess(test::BinDir() + "MERIDAN.EXE", {"capture"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const size_t block = run.out.find("[lead.txt]\n");
    ASSERT_NE(block, std::string::npos) << run.out;
    // The line of the lone lead byte ends where it should; the next line is
    // a line of its own.
    const size_t first = run.out.find("\n0000 : abc", block);
    ASSERT_NE(first, std::string::npos) << run.out;
    const size_t end = run.out.find('\n', first + 1);
    EXPECT_EQ(run.out.compare(end, 15, "\n0001 : second\n"), 0) << run.out.substr(first);
    EXPECT_LE(end - first, 16u);  // "abc" and one character for the lone byte
}

TEST(BadMacros, NestingSelfReferenceAndCuts)
{
    // 100 macros deep: every pass replaces one, within the pass bound.
    std::string nested;
    for (int i = 0; i < 100; ++i) nested += "$(ENV_";
    nested += "X" + std::string(100, ')');
    const CString expanded = ExpandPathMacro(nested.c_str());
    EXPECT_GT(expanded.GetLength(), 0);

    SetEnvironmentVariableA("VSK_SELF", "$(ENV_VSK_SELF)");
    EXPECT_STREQ(ExpandPathMacro("$(ENV_VSK_SELF)\\a"), "$(ENV_VSK_SELF)\\a");
    SetEnvironmentVariableA("VSK_GROW", "$(ENV_VSK_GROW)$(ENV_VSK_GROW)");
    EXPECT_GT(ExpandPathMacro("$(ENV_VSK_GROW)").GetLength(), 0);  // ends
    for (size_t length : {259u, 260u, 261u}) {
        SetEnvironmentVariableA("VSK_LONG", std::string(length, 'L').c_str());
        const CString value = ExpandPathMacro("$(ENV_VSK_LONG)");
        // An expansion that does not fit 260 characters is not a path.
        EXPECT_STREQ(value, length <= 260 ? std::string(length, 'L').c_str() : "%NOTFOUND%") << length;
    }
    for (const char* name : {"VSK_SELF", "VSK_GROW", "VSK_LONG"}) SetEnvironmentVariableA(name, nullptr);

    test::ScratchDir dir;
    const std::string ini = dir.File("self.ini");
    test::WriteFileBytes(ini, "[S]\r\nK=$(INIEX_#_" + ini + "#S#K)\\x\r\n");
    EXPECT_GT(ExpandPathMacro(("$(INIEX_#_" + ini + "#S#K)").c_str()).GetLength(), 0);  // ends

    EXPECT_STREQ(ExpandPathMacro("$("), "$(");
    EXPECT_STREQ(ExpandPathMacro("$(REG_"), "%NOTFOUND%");
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    EXPECT_EQ(std::string(ExpandPathMacro("$(WINDIR)\x83")), std::string(windows) + "\x83");
}

// A file of that many zero bytes, sparse on the host's disk.
void MakeSparseFile(const std::string& path, LONG size)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    SetFilePointer(file.Get(), size, nullptr, FILE_BEGIN);
    SetEndOfFile(file.Get());
}

TEST(BadFiles, OneLineOfTenMegabytesAndABigBinary)
{
    test::ScratchDir dir;
    const std::string line(static_cast<size_t>(test::Scaled(10 * 1024 * 1024)), 'w');
    test::WriteFileBytes(dir.File("one.txt"), line);
    std::unique_ptr<CCfgFileData> text(CaptureCandidate(dir.File("one.txt").c_str()));
    ASSERT_EQ(text->m_nKind, kCfgFileText);
    size_t total = 0;
    for (int i = 0; i < text->m_saLines.GetSize(); ++i) {
        EXPECT_LE(text->m_saLines[i].GetLength(), 1023);
        total += static_cast<size_t>(text->m_saLines[i].GetLength());
    }
    EXPECT_EQ(total, line.size());  // nothing lost in the pieces
    EXPECT_EQ(text->m_saLines.GetSize(), static_cast<int>((line.size() + 1022) / 1023));

    const std::string big = dir.File("big.bin");
    MakeSparseFile(big, 300 * 1024 * 1024);
    std::unique_ptr<CCfgFileData> binary(CaptureCandidate(("<BIN>" + big).c_str()));
    EXPECT_EQ(binary->m_nKind, kCfgFileBinary);
    EXPECT_EQ(binary->m_nByteCount, 300 * 1024 * 1024);
}

TEST(BadFiles, ABinaryTooBigForTheAddressSpace)
{
    // 1900 MB, sparse on the host's disk: a 32-bit process can rarely hold
    // it whole. Either way the record says what happened.
    test::ScratchDir dir;
    const std::string huge = dir.File("huge.bin");
    MakeSparseFile(huge, 1900 * 1024 * 1024);
    std::unique_ptr<CCfgFileData> record(CaptureCandidate(("<BIN>" + huge).c_str()));
    if (record->m_nKind == kCfgFileBinary) {
        EXPECT_EQ(record->m_nByteCount, 1900 * 1024 * 1024);
    } else {
        EXPECT_EQ(record->m_nKind, kCfgFileError);
        ASSERT_EQ(record->m_saLines.GetSize(), 1);
        EXPECT_STREQ(record->m_saLines[0], kFileReadError);
        EXPECT_EQ(record->m_pBytes, nullptr);
    }
}

// Text files whose lines a record cannot hold: a log of short lines and a
// sparse file of NUL bytes without a line end. Each becomes an error record,
// the memory its lines took goes back, and the small file beside is kept.
TEST(BadFiles, TextFilesTooBigToHold)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("small.ini"), "[a]\r\nb=c\r\n");
    {
        // 14 M lines of one byte: about 280 MB as records.
        std::string lines(28u * 1024 * 1024, 'a');
        for (size_t i = 1; i < lines.size(); i += 2) lines[i] = '\n';
        test::WriteFileBytes(dir.File("short.log"), lines);
    }
    {
        UniqueFileHandle file(CreateFileA(dir.File("sparse.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        SetFilePointer(file.Get(), 800 * 1024 * 1024, nullptr, FILE_BEGIN);
        SetEndOfFile(file.Get());
    }
    TrimStringPool();
    const size_t chunksBefore = StringPoolChunkCount();
    const std::vector<CString> candidates = {dir.File("short.log").c_str(), dir.File("small.ini").c_str(),
                                             dir.File("sparse.txt").c_str()};
    CCfgFileList list;
    CaptureCandidates(candidates, list);
    ASSERT_EQ(list.GetCount(), 3);
    POSITION p = list.GetHeadPosition();
    for (const char* name : {"short.log", "small.ini", "sparse.txt"}) {
        const CCfgFileData* record = CCfgFileList::GetNext(p);
        EXPECT_STREQ(record->m_strName, name);
        if (std::strcmp(name, "small.ini") == 0) {
            EXPECT_EQ(record->m_nKind, kCfgFileText);
            EXPECT_EQ(record->m_saLines.GetSize(), 2);
        } else {
            EXPECT_EQ(record->m_nKind, kCfgFileError) << name;
            ASSERT_EQ(record->m_saLines.GetSize(), 1) << name;
            EXPECT_STREQ(record->m_saLines[0], kFileReadError);
        }
    }
    // What is left are the texts of the records: a chunk for each of their
    // few sizes, against the thousands the lines took.
    EXPECT_LE(StringPoolChunkCount(), chunksBefore + 10);
}

// A second process rewrites the file, growing and shrinking it, while it is
// captured again and again: every record is whole and true to some state.
TEST(BadFiles, AFileThatChangesWhileItIsRead)
{
    test::ScratchDir dir;
    const std::string path = dir.File("churn.txt");
    test::WriteFileBytes(path, "");
    static unsigned counter = 0;
    const std::string suffix = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
    UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, ("vsk_churn_ready_" + suffix).c_str()));
    UniqueHandle stop(CreateEventA(nullptr, TRUE, FALSE, ("vsk_churn_stop_" + suffix).c_str()));
    std::string commandLine = test::BuildDir() + "tests\\file_churner.exe \"" + path + "\" vsk_churn_ready_" + suffix +
                              " vsk_churn_stop_" + suffix;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    UniqueHandle process(info.hProcess), thread(info.hThread);
    // The churner stops however the test ends.
    struct StopChurner {
        HANDLE stop, process;
        ~StopChurner()
        {
            SetEvent(stop);
            WaitForSingleObject(process, 30000);
        }
    } stopper{stop.Get(), process.Get()};
    ASSERT_EQ(WaitForSingleObject(ready.Get(), 30000), WAIT_OBJECT_0);

    // A read racing an extending write may see zeros where the new bytes
    // are not there yet; anything else is the pattern.
    const auto expected = [](size_t i) { return (i % 64 == 63) ? '\n' : static_cast<char>('a' + i % 26); };
    for (int round = 0; round < test::Scaled(300); ++round) {
        std::unique_ptr<CCfgFileData> binary(CaptureCandidate(("<BIN>" + path).c_str()));
        if (binary->m_nKind == kCfgFileBinary) {
            ASSERT_LE(binary->m_nByteCount, 256 * 1024);
            for (int32_t i = 0; i < binary->m_nByteCount; ++i) {
                const char byte = static_cast<char>(binary->m_pBytes[i]);
                ASSERT_TRUE(byte == expected(static_cast<size_t>(i)) || byte == '\0') << i;
            }
        } else {
            EXPECT_EQ(binary->m_nKind, kCfgFileError);
        }
        std::unique_ptr<CCfgFileData> text(CaptureCandidate(path.c_str()));
        if (text->m_nKind == kCfgFileText) {
            for (int i = 0; i < text->m_saLines.GetSize(); ++i) ASSERT_LE(text->m_saLines[i].GetLength(), 1023);
        }
    }
}

// A disk that fills while a file is restored or a capture stored: the
// write fails, the old file is kept byte for byte, and nothing else is left.
TEST(BadDisks, AFullDiskKeepsTheOldFile)
{
    test::SmallDisk disk;
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    CCfgFileData binary;  // more than the disk holds, text and bytes alike
    binary.m_nKind = kCfgFileBinary;
    binary.SetBytes(CCfgFileData::AllocateBytes(100 * 1024), 100 * 1024);
    CCfgFileData text;
    text.m_nKind = kCfgFileText;
    for (int i = 0; i < 2000; ++i) text.m_saLines.Add(CString(std::string(60, static_cast<char>('a' + i % 26)).c_str()));
    CCfgFileList big;
    big.AddTail(new CCfgFileData);
    big.m_list.GetHead()->CopyFrom(binary);
    CCfgFileList small;
    small.AddTail(new CCfgFileData);
    small.m_list.GetHead()->m_strName = "small.ini";

    const std::string old = "the old file\r\n";
    const std::string target = disk.File("target");
    for (bool existing : {true, false}) {
        for (const CCfgFileData* record : {&binary, &text}) {
            if (existing) test::WriteFileBytes(target, old);
            CFileException error;
            EXPECT_EQ(WriteBackCfgFile(*record, target.c_str(), &error), 0);
            EXPECT_EQ(error.m_cause, CFileException::diskFull);
            EXPECT_STREQ(error.Reason(), "the disk is full");
            EXPECT_EQ(disk.Names(), existing ? std::vector<std::string>{"target"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(test::ReadFileBytes(target), old);
            }
        }
        DeleteFileA(target.c_str());
    }

    ASSERT_EQ(StoreCfgFileList(small, target.c_str()), 1);
    const std::string stored = test::ReadFileBytes(target);
    CFileException error;
    EXPECT_EQ(StoreCfgFileList(big, target.c_str(), &error), 0);
    EXPECT_EQ(error.m_cause, CFileException::diskFull);
    EXPECT_EQ(test::ReadFileBytes(target), stored);
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"target"});

    // What fits is written, beside the old file and then in its place.
    CCfgFileData fits;
    fits.m_nKind = kCfgFileText;
    fits.m_saLines.Add(CString(std::string(20000, 'f').c_str()));
    EXPECT_EQ(WriteBackCfgFile(fits, target.c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(target), std::string(20000, 'f') + "\r\n");
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"target"});
}

class BigStoredCaptures : public AddOnRegistry {};

// What the writer stores the reader takes back, whatever its size.
TEST_F(BigStoredCaptures, A300MegabyteRecordIsStoredShownAndRestored)
{
    test::ScratchDir dir;
    const LONG size = 300 * 1024 * 1024;
    MakeSparseFile(dir.File("big.bin"), size);
    Register(dir.File("big.bin"), "BIN ALL");
    const std::string meridan = test::BinDir() + "MERIDAN.EXE", archive = dir.File("capture.vsk");
    const test::ProcessResult stored = test::RunProcess(meridan, {"capture", "--archive", archive});
    ASSERT_EQ(stored.exitCode, 0u) << stored.err;
    const test::ProcessResult shown = test::RunProcess(meridan, {"show", archive});
    EXPECT_EQ(shown.exitCode, 0u) << shown.err;
    EXPECT_NE(shown.out.find("big.bin"), std::string::npos);
    DeleteFileA(dir.File("big.bin").c_str());
    const test::ProcessResult restored =
        test::RunProcess(meridan, {"restore", "big.bin", "--from", archive, "--to", dir.File("back.bin")});
    EXPECT_EQ(restored.exitCode, 0u) << restored.err;
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(dir.File("back.bin").c_str(), status));
    EXPECT_EQ(status.m_size, size);

    // Killed half way, a restore leaves the old file whole and no temporary
    // file: the system deletes it as the dead writer's handle closes.
    test::WriteFileBytes(dir.File("back.bin"), "old");
    std::string command = "\"" + meridan + "\" restore big.bin --from \"" + archive + "\" --to \"" + dir.File("back.bin") + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    UniqueHandle process(started.hProcess), thread(started.hThread);
    std::string temporary;
    for (int wait = 0; wait < 6000 && temporary.empty(); ++wait) {
        for (const std::string& name : test::FileNamesIn(dir.Path())) {
            CFileStatus written;
            if (name.rfind("~vsk-", 0) == 0 && CFile::GetStatus(dir.File(name).c_str(), written) &&
                written.m_size > 16 * 1024 * 1024)
                temporary = name;
        }
        if (temporary.empty()) Sleep(10);
    }
    ASSERT_FALSE(temporary.empty()) << "the restore wrote nothing for a minute";
    TerminateProcess(process.Get(), 9);
    WaitForSingleObject(process.Get(), INFINITE);
    EXPECT_EQ(test::ReadFileBytes(dir.File("back.bin")), "old");
    EXPECT_EQ(GetFileAttributesA(dir.File(temporary).c_str()), INVALID_FILE_ATTRIBUTES) << temporary << " left";
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"back.bin", "capture.vsk"}));
}

// A stored capture of one text record whose line count the file's bytes
// could hold (1.5 GiB, sparse: no disk space) but no array can: a count
// whose array size wraps in 32 bits (0x40000400 lines of 4 bytes are 4 KiB
// after the wrap), and one whose array would take the whole address space.
// Each command that reads it calls it damaged, naming the count.
TEST(BadFiles, AStoredCaptureClaimingMoreLinesThanMemoryHolds)
{
    test::ScratchDir dir;
    const std::string meridan = test::BinDir() + "MERIDAN.EXE", archive = dir.File("crafted.vsk");
    const auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    for (const uint32_t lines : {0x40000400u, 0x3FFFFFFFu}) {
        MakeSparseFile(archive, 1536 * 1024 * 1024);
        // One record: name "big.ini", folder "C:", text, then the count in
        // its long form.
        const std::string header = le32(1) + "\x07" "big.ini" "\x02" "C:" + le32(kCfgFileText) + le32(0) +
                                   std::string("\xFF\xFF", 2) + le32(lines);
        {
            UniqueFileHandle file(CreateFileA(archive.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(file.Get(), header.data(), static_cast<DWORD>(header.size()), &written, nullptr));
        }
        const std::string damaged = archive + " is damaged: " + std::to_string(lines) + " lines cannot be held";
        const struct {
            std::vector<std::string> args;
            DWORD exitCode;
        } rows[] = {
            {{"show", archive}, 1},
            {{"show", archive, "--json"}, 1},
            {{"restore", "big.ini", "--from", archive, "--to", dir.File("back.ini")}, 1},
            {{"diff", archive, archive}, 2},
        };
        for (const auto& row : rows) {
            const test::ProcessResult run = test::RunProcess(meridan, row.args);
            EXPECT_EQ(run.exitCode, row.exitCode) << row.args[0] << " " << lines << ": " << run.err;
            EXPECT_NE(run.err.find(damaged), std::string::npos) << row.args[0] << ": " << run.err;
            EXPECT_EQ(run.out, "") << row.args[0];
        }
        EXPECT_EQ(GetFileAttributesA(dir.File("back.ini").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing restored";
    }
}

// Two stored captures of 100 MB whose every line changed, each line 200
// control bytes that the text shows as four characters each: the report
// would take more memory than the host has. The failure is trouble, said
// in one line, never the runtime's "terminate called" and exit code 3.
TEST(BadFiles, ADiffTooBigForMemoryIsTroubleInOneLine)
{
    test::ScratchDir dir;
    const std::string meridan = test::BinDir() + "MERIDAN.EXE";
    const auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t lines = 500000;
    for (const char fill : {'\x01', '\x02'}) {
        std::string bytes = le32(1) + "\x07" "big.ini" "\x02" "C:" + le32(kCfgFileText) + le32(0) +
                            std::string("\xFF\xFF", 2) + le32(lines);
        const std::string line = "\xC8" + std::string(200, fill);
        bytes.reserve(bytes.size() + lines * line.size() + 17);
        for (uint32_t i = 0; i < lines; ++i) bytes += line;
        bytes += le32(1798100000) + le32(1798100000) + le32(1798100000) + le32(lines * 202) + "\x20";
        test::WriteFileBytes(dir.File(fill == '\x01' ? "old.vsk" : "new.vsk"), bytes);
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"diff", dir.File("old.vsk"), dir.File("new.vsk")}, {"diff", dir.File("old.vsk"), dir.File("new.vsk"), "--json"}}) {
        const test::ProcessResult run = test::RunProcess(meridan, args);
        EXPECT_EQ(run.exitCode, 2u) << args.size() << ": " << run.err;
        EXPECT_EQ(run.err, "MERIDAN: not enough memory to compare the captures\n");
        EXPECT_EQ(run.out, "");
    }
}

// A page of a stored capture whose Unicode record is one line of 150 M
// characters (300 MB of "あ", each three bytes in UTF-8): the page's text of
// it does not fit, and std::bad_alloc is thrown inside the C++ library's
// own string code while the page's temporary file is open. The exception
// must reach the command's handler on its way out, as every throw in the
// host does: the command's own words and exit code, the old page as it
// was, the temporary file gone with the writer that unwinds.
TEST(BadFiles, AThrowInsideTheLibraryDuringAPageWriteReachesTheHandler)
{
    test::ScratchDir dir;
    const std::string meridan = test::BinDir() + "MERIDAN.EXE", archive = dir.File("unicode.vsk");
    const auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const uint32_t bytes = 300 * 1024 * 1024;
    {
        UniqueFileHandle file(CreateFileA(archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        DWORD written = 0;
        const std::string header = le32(1) + "\x07" "big.txt" "\x02" "C:" + le32(kCfgFileUnicode) + le32(bytes) + "\xFF\xFE";
        ASSERT_TRUE(WriteFile(file.Get(), header.data(), static_cast<DWORD>(header.size()), &written, nullptr));
        std::string piece;
        for (int i = 0; i < 512 * 1024; ++i) piece += "\x42\x30";
        for (uint32_t done = 2; done < bytes; done += static_cast<uint32_t>(piece.size())) {
            const DWORD count = static_cast<DWORD>(std::min<uint32_t>(bytes - done, static_cast<uint32_t>(piece.size())));
            ASSERT_TRUE(WriteFile(file.Get(), piece.data(), count, &written, nullptr));
        }
        const std::string status = le32(1798100000) + le32(1798100000) + le32(1798100000) + le32(bytes) + "\x20";
        ASSERT_TRUE(WriteFile(file.Get(), status.data(), static_cast<DWORD>(status.size()), &written, nullptr));
    }
    test::WriteFileBytes(dir.File("page.html"), "old page");
    const test::ProcessResult run = test::RunProcess(meridan, {"show", archive, "--html", dir.File("page.html")});
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    EXPECT_EQ(run.err, "MERIDAN: show ran out of memory\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(test::ReadFileBytes(dir.File("page.html")), "old page");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"page.html", "unicode.vsk"})) << "no temporary file";
}

// What a program wrote into a pipe, read as it comes: the byte count and
// the two ends, without holding hundreds of megabytes.
class PipeReader {
public:
    PipeReader()
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        CreatePipe(read_.Put(), write_.Put(), &inherit, 1 << 16);
        SetHandleInformation(read_.Get(), HANDLE_FLAG_INHERIT, 0);
        thread_ = std::thread([this] {
            std::vector<char> buffer(1 << 16);
            DWORD got = 0;
            while (ReadFile(read_.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
                if (head_.size() < 256) head_.append(buffer.data(), std::min<size_t>(got, 256 - head_.size()));
                tail_.append(buffer.data(), got);
                if (tail_.size() > 256) tail_.erase(0, tail_.size() - 256);
                bytes_ += got;
            }
        });
    }
    ~PipeReader() { Finish(); }
    HANDLE WriteEnd() const { return write_.Get(); }
    // After the writer has ended.
    void Finish()
    {
        write_.Close();
        if (thread_.joinable()) thread_.join();
    }
    uint64_t Bytes() const { return bytes_; }
    const std::string& Head() const { return head_; }
    const std::string& Tail() const { return tail_; }

private:
    UniqueHandle read_, write_;
    std::thread thread_;
    uint64_t bytes_ = 0;
    std::string head_, tail_;
};

// The JSON of a 300 MB binary record: whole, its base64 written in pieces,
// with memory for the record and little more: neither the base64 nor its
// escaped copy is ever built whole.
TEST_F(BigStoredCaptures, A300MegabyteRecordAsJsonWithBoundedMemory)
{
    test::ScratchDir dir;
    const LONG size = 300 * 1024 * 1024;
    MakeSparseFile(dir.File("big.bin"), size);
    Register(dir.File("big.bin"), "BIN ALL");
    const std::string meridan = test::BinDir() + "MERIDAN.EXE", archive = dir.File("capture.vsk");
    ASSERT_EQ(test::RunProcess(meridan, {"capture", "--archive", archive}).exitCode, 0u);
    const uint64_t base64Bytes = (static_cast<uint64_t>(size) + 2) / 3 * 4;
    // The record itself, the module and the host: not the base64 again.
    const SIZE_T bound = static_cast<SIZE_T>(size) + 32 * 1024 * 1024;

    const struct {
        std::vector<std::string> args;
        const char* head;
    } rows[] = {
        {{"capture", "--json"}, "{\"version\":\"3.20.10.23\",\"records\":["},
        {{"show", archive, "--json"}, "{\"version\":null,\"records\":["},
    };
    for (const auto& row : rows) {
        PipeReader pipe;
        const test::ProcessResult run = test::RunProcessInto(meridan, row.args, pipe.WriteEnd());
        pipe.Finish();
        EXPECT_EQ(run.exitCode, 0u) << row.args[0] << ": " << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(pipe.Head().rfind(row.head, 0), 0u) << pipe.Head();
        EXPECT_GT(pipe.Bytes(), base64Bytes);
        EXPECT_EQ(pipe.Tail().substr(pipe.Tail().size() - 3), "]}\n") << pipe.Tail();
        EXPECT_GT(run.peakPrivateBytes, static_cast<SIZE_T>(size)) << "the record is held";
        EXPECT_LT(run.peakPrivateBytes, bound) << row.args[0] << ": " << run.peakPrivateBytes / (1024 * 1024) << " MB at the peak";
    }
}

// A copy of Wine's version.dll whose version block says it is longer than
// it is, or whose children run past it: no version information, no fault
// inside VerQueryValueA, and the host's fileinfo still answers.
TEST(BadFiles, AVersionResourceThatDoesNotHoldTogether)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const std::string original = test::ReadFileBytes(std::string(system) + "\\version.dll");
    const std::string key("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0", 30);
    const size_t root = original.find(key);
    ASSERT_NE(root, std::string::npos);
    ASSERT_GE(root, 6u);
    const size_t rootLength = root - 6;  // the length word before length, value length and type
    const std::string child("S\0t\0r\0i\0n\0g\0F\0i\0l\0e\0I\0n\0f\0o\0", 28);
    const size_t strings = original.find(child, root);
    ASSERT_NE(strings, std::string::npos);

    const struct {
        const char* name;
        size_t at;
        unsigned length;
    } rows[] = {
        {"root_ffff.dll", rootLength, 0xFFFF},
        {"root_zero.dll", rootLength, 0},
        {"child_past_root.dll", strings - 6, 0xFFF0},
    };
    test::ScratchDir dir;
    for (const auto& row : rows) {
        std::string bytes = original;
        bytes[row.at] = static_cast<char>(row.length & 0xFF);
        bytes[row.at + 1] = static_cast<char>(row.length >> 8);
        const std::string path = dir.File(row.name);
        test::WriteFileBytes(path, bytes);

        DWORD major = 7, minor = 7, build = 7, revision = 7;
        EXPECT_EQ(GetFileVersionNumbers(path.c_str(), &major, &minor, &build, &revision), 0) << row.name;
        EXPECT_EQ(major + minor + build + revision, 0u) << row.name;
        char text[64] = "untouched";
        EXPECT_EQ(GetFileCompanyName(path.c_str(), text, sizeof text), 0) << row.name;
        EXPECT_STREQ(text, "untouched") << row.name;
        FILE_DETAILS details = {};
        EXPECT_EQ(GetFileDetails(path.c_str(), &details), int(FD_TIME | FD_SIZE | FD_CHECKSUM | FD_TIMESTAMP)) << row.name;

        const test::ProcessResult run = test::RunProcess(test::BinDir() + "MERIDAN.EXE", {"fileinfo", path});
        EXPECT_EQ(run.exitCode, 0u) << row.name << run.err;
        EXPECT_NE(run.out.find("32-bit Windows (PE)"), std::string::npos) << row.name << run.out;
        EXPECT_NE(run.out.find("FD_CHECKSUM"), std::string::npos) << row.name << run.out;
        EXPECT_EQ(run.out.find("FD_FILEVERSION"), std::string::npos) << row.name << run.out;
    }
}

TEST(SmallBuffers, HelpersWithSizesZeroOneAndOneShort)
{
    // Every helper that fills a caller buffer: nothing past the size given.
    const std::string text = "c:\\windows\\system.ini";
    const int exact = static_cast<int>(text.size()) + 1;
    for (int size : {0, 1, exact - 1}) {
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { DbcsCopy(text.c_str(), b, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { ReplaceText(text.c_str(), "\\", "/", b, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { SplitByDelimiter(text.c_str(), "\\", 1, b, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { GetOptionValue("/D:abc", "/D", b, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { CenterText(text.c_str(), b, 0, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { EscapeXmlText("<&>", b, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { GetMultiStringW(L"wide\0", 0, b, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { LoadResString(b, n, 2036); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { GetLastErrorText(b, n); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { HexDump(b, static_cast<unsigned>(n), text.data(), 16, 1, ""); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) { GetWindowsDir(b, static_cast<UINT>(n)); })) << size;
        EXPECT_TRUE(test::StaysInside(size, [&](char* b, int n) {
            char other[64];
            GetCpuDisplayName(b, n, other, sizeof other, other, sizeof other);
        })) << size;
    }
}

}  // namespace
