// MERIDAN.EXE as a user runs it: usage, exit codes, and the capture output.
#include <gtest/gtest.h>

#include "cfgfile/cfg_file_archive.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {

test::ProcessResult Meridan(const std::vector<std::string>& args)
{
    return test::RunProcess(test::BinDir() + "MERIDAN.EXE", args);
}

TEST(HostTest, UsageAndExitCodes)
{
    const test::ProcessResult help = Meridan({"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.out.find("capture"), std::string::npos);

    const struct {
        std::vector<std::string> args;
        DWORD exitCode;
    } rows[] = {
        {{}, 2},                                // no command
        {{"nosuch"}, 2},                        // unknown command
        {{"capture", "--bogus"}, 2},            // unknown option
        {{"capture", "extra"}, 2},              // stray argument
    };
    for (const auto& row : rows) {
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        if (!row.args.empty()) {
            EXPECT_EQ(run.err.rfind("MERIDAN: ", 0), 0u) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        }
    }
}

TEST(HostTest, ArchiveShowAndRestore)
{
    test::ScratchDir dir;
    const std::string archive = dir.File("capture.vsk");
    const test::ProcessResult capture = Meridan({"capture", "--archive", archive, "--width", "60"});
    ASSERT_EQ(capture.exitCode, 0u) << capture.err;
    EXPECT_NE(capture.out.find("[win.ini]\n"), std::string::npos) << capture.out;

    const test::ProcessResult shown = Meridan({"show", archive, "--width", "60"});
    ASSERT_EQ(shown.exitCode, 0u) << shown.err;
    // The stored capture shows as the capture did, but for error lines,
    // which the stored form leaves out.
    const size_t firstBlockEnd = shown.out.find("\n\n");
    ASSERT_NE(firstBlockEnd, std::string::npos);
    EXPECT_NE(capture.out.find(shown.out.substr(0, firstBlockEnd + 2)), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("[hosts]\n"), std::string::npos);

    const test::ProcessResult json = Meridan({"show", archive, "--json"});
    EXPECT_EQ(json.out.rfind("{\"version\":null,\"records\":[", 0), 0u) << json.out;

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string restored = dir.File("win.ini");
    const test::ProcessResult restore = Meridan({"restore", "win.ini", "--from", archive, "--to", restored});
    ASSERT_EQ(restore.exitCode, 0u) << restore.err;
    std::string original = test::ReadFileBytes(std::string(windows) + "\\win.ini");
    EXPECT_EQ(test::ReadFileBytes(restored).substr(0, 6), original.substr(0, 6));

    const struct {
        std::vector<std::string> args;
        DWORD exitCode;
    } failures[] = {
        {{"show", dir.File("missing.vsk")}, 1},
        {{"show", restored}, 1},                       // not a stored capture
        {{"restore", "nosuch.ini", "--from", archive, "--to", dir.File("x")}, 1},
        {{"restore", "win.ini"}, 2},                   // no --to
        {{"capture", "--width", "wide"}, 2},
    };
    for (const auto& row : failures) {
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.args[0] << ": " << run.err;
        EXPECT_EQ(run.err.rfind("MERIDAN: ", 0), 0u) << run.err;
    }
}

// A full disk and a second program holding the target: exit 1, the file and
// the reason in words, and every old file as it was.
TEST(HostTest, AFullDiskAndAHeldTargetLoseNothing)
{
    test::SmallDisk disk;
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    // A stored capture of one small record: whatever other tests register,
    // it fits.
    const std::string archive = disk.File("capture.vsk"), target = disk.File("win.ini");
    CCfgFileList stored;
    stored.AddTail(new CCfgFileData);
    stored.m_list.GetHead()->m_strName = "win.ini";
    stored.m_list.GetHead()->m_nKind = kCfgFileText;
    stored.m_list.GetHead()->m_saLines.Add(CString("[restored]"));
    ASSERT_EQ(StoreCfgFileList(stored, archive.c_str()), 1);
    const std::string storedBytes = test::ReadFileBytes(archive);
    test::WriteFileBytes(target, "[old]\r\n");
    disk.Fill();

    const struct {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"capture", "--archive", archive}, "cannot write the archive " + archive + ": the disk is full"},
        {{"restore", "win.ini", "--from", archive, "--to", target}, "cannot write " + target + ": the disk is full"},
        {{"restore", "win.ini", "--from", archive, "--to", disk.File("new.ini")},
         "cannot write " + disk.File("new.ini") + ": the disk is full"},
    };
    for (const auto& row : rows) {
        const test::ProcessResult run = Meridan(row.args);
        EXPECT_EQ(run.exitCode, 1u) << row.args[0];
        EXPECT_EQ(run.err, "MERIDAN: " + row.message + "\n");
    }
    EXPECT_EQ(test::ReadFileBytes(archive), storedBytes);
    EXPECT_EQ(test::ReadFileBytes(target), "[old]\r\n");
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"capture.vsk", "filler", "win.ini"}));
    EXPECT_EQ(Meridan({"show", archive}).exitCode, 0u);

    DeleteFileA(disk.File("filler").c_str());
    {
        test::HeldFile held(target, "rw", "rw");
        ASSERT_TRUE(held.IsHeld());
        const test::ProcessResult run = Meridan({"restore", "win.ini", "--from", archive, "--to", target});
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.err, "MERIDAN: cannot write " + target + ": another program is using the file\n");
    }
    EXPECT_EQ(test::ReadFileBytes(target), "[old]\r\n");
    EXPECT_EQ(Meridan({"restore", "win.ini", "--from", archive, "--to", target}).exitCode, 0u);
    EXPECT_EQ(test::ReadFileBytes(target), "[restored]\r\n");
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"capture.vsk", "win.ini"}));
}

TEST(HostTest, CaptureListsVersionAndRecords)
{
    const test::ProcessResult run = Meridan({"capture"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out.rfind("VESKARO.DLL version 3.20.10.23\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("records: "), std::string::npos);
}

TEST(HostTest, CaptureJsonDocument)
{
    const test::ProcessResult run = Meridan({"capture", "--json"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out.rfind("{\"version\":\"3.20.10.23\",\"records\":[", 0), 0u) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - 3), "]}\n");
}

}  // namespace
