// The log bridge against real modules: the stand-in core library with and
// without its export, the host program, and neither.
#include <gtest/gtest.h>

#include "classlib/unique_resource.h"
#include "tests/support/test_support.h"
#include "util/log_bridge.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(LogBridgeTest, NeitherModuleLosesTheLine)
{
    // This program is not the host, and no core library is beside it.
    ASSERT_EQ(GetModuleHandleA("TIRVANE.DLL"), nullptr);
    // Zero says that no module was found. It does not stand for a line that went unwritten: a
    // loaded library without the export drops its line and the result is still nonzero.
    EXPECT_EQ(WriteDebugLog("lost"), 0);
    EXPECT_EQ(WriteMessageLog(7), 0);
}

TEST(LogBridgeTest, LoadedCoreLibraryIsUsedAndKept)
{
    test::ScratchDir dir;
    const std::string logPath = dir.File("tirvane.log");
    // Set before the load, so the library finds the path whenever it reads it, and cleared at the
    // end because the variable belongs to the whole test process.
    SetEnvironmentVariableA("TIRVANE_LOG", logPath.c_str());
    UniqueLibrary core(LoadLibraryA((test::StageDir("core") + "TIRVANE.DLL").c_str()));
    ASSERT_TRUE(core);

    EXPECT_NE(WriteDebugLog("first line"), 0);
    EXPECT_NE(WriteDebugLog("second line"), 0);
    // The one reference is held by core. Had a write released the handle it looked up, the library
    // would be unloaded and this lookup would give null.
    EXPECT_EQ(GetModuleHandleA("TIRVANE.DLL"), core.Get());  // borrowed, not released
    EXPECT_EQ(test::ReadFileBytes(logPath), "first line\r\nsecond line\r\n");
    SetEnvironmentVariableA("TIRVANE_LOG", nullptr);
}

TEST(LogBridgeTest, CoreLibraryWithoutExportLogsNothing)
{
    UniqueLibrary core(LoadLibraryA((test::StageDir("noexport") + "TIRVANE.DLL").c_str()));
    ASSERT_TRUE(core);
    EXPECT_NE(WriteDebugLog("dropped"), 0);
}

// The host's own run: StartDLL and StopDLL log through whichever module the
// folder offers.
TEST(LogBridgeTest, HostFolderWithCoreLibrary)
{
    test::ScratchDir dir;
    const std::string logPath = dir.File("core.log");
    const test::ProcessResult run =
        test::RunProcess(test::StageDir("core") + "MERIDAN.EXE", {"capture", "--log"}, {"TIRVANE_LOG=" + logPath});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string log = test::ReadFileBytes(logPath);
    // Position 0 makes the start line the first thing logged; the stop line may stand anywhere in
    // the file.
    EXPECT_EQ(log.find("VESKARO.DLL Start DLL\r\n"), 0u) << log;
    EXPECT_TRUE(Contains(log, "VESKARO.DLL Stop DLL\r\n")) << log;
    // The host prints the lines it is given to standard error, as OnlyTheHost shows, so silence
    // there means it was not asked.
    EXPECT_FALSE(Contains(run.err, "Start DLL")) << "the host must not be tried";
}

TEST(LogBridgeTest, HostFolderWithCoreLibraryWithoutExport)
{
    const test::ProcessResult run = test::RunProcess(test::StageDir("noexport") + "MERIDAN.EXE", {"capture", "--log"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // A library without the export ends the search: the line is lost and does not fall through to
    // the host.
    EXPECT_FALSE(Contains(run.err, "Start DLL")) << run.err;
}

TEST(LogBridgeTest, OnlyTheHost)
{
    const test::ProcessResult run = test::RunProcess(test::BinDir() + "MERIDAN.EXE", {"capture", "--log"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const size_t start = run.err.find("VESKARO.DLL Start DLL");
    const size_t stop = run.err.find("VESKARO.DLL Stop DLL");
    // Both positions must be real before they are compared. A missing stop line would be npos, the
    // largest size_t, and the order check would pass.
    ASSERT_NE(start, std::string::npos) << run.err;
    ASSERT_NE(stop, std::string::npos) << run.err;
    EXPECT_LT(start, stop);
}

TEST(LogBridgeTest, CoreLibraryInTheCurrentFolderIsNotPicked)
{
    // The search path would take the current folder's TIRVANE.DLL first.
    test::ScratchDir dir;
    const std::string logPath = dir.File("planted.log");
    const test::ProcessResult run = test::RunProcess(test::BinDir() + "MERIDAN.EXE", {"capture", "--log"},
                                                     {"TIRVANE_LOG=" + logPath}, test::StageDir("core"));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_TRUE(Contains(run.err, "VESKARO.DLL Start DLL")) << run.err;
    // The child runs with the staged folder as its current one, yet that library's log stays
    // empty.
    EXPECT_EQ(test::ReadFileBytes(logPath), "");
}

}  // namespace
