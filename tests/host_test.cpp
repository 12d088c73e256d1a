// MERIDAN.EXE as a user runs it: usage, exit codes, and the capture output.
#include <gtest/gtest.h>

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
