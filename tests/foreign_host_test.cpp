// The module as a host of the platform's usual object model sees it: the
// clang-built foreign_host.exe loads VESKARO.DLL, reads the capture of two
// registered files through its own declarations of the interface, calls
// every object's slots and destroys objects it owns, under each Windows the
// tests emulate. Its report must show the files as they are on disk.
#include <gtest/gtest.h>

#include <string>

#include "classlib/file.h"
#include "tests/support/addon_registry.h"
#include "tests/support/test_support.h"

namespace {

// The block the host prints for a record of a file, from the file itself.
std::string ExpectedBlock(const test::ScratchDir& dir, const char* name, int kind, const char* lines,
                          int lineCount, const std::string& data)
{
    CFileStatus status;
    EXPECT_TRUE(CFile::GetStatus(dir.File(name).c_str(), status)) << name;
    std::string folder = dir.Path();
    folder.pop_back();
    const bool bytes = !data.empty();
    return std::string("record ") + name + "\n folder " + folder + "\n kind " + std::to_string(kind) + " lines " +
           std::to_string(lineCount) + " bytes " + std::to_string(bytes ? data.size() / 2 : 0) +
           "\n status size " + std::to_string(status.m_size) + " attribute " +
           std::to_string(status.m_attribute) + " mtime " + std::to_string(status.m_mtime.GetTime()) + " path " +
           status.m_szFullName + "\n" + lines + (bytes ? " data " + data + "\n" : "");
}

class ForeignHost : public AddOnRegistry {};

TEST_F(ForeignHost, ReadsCallsAndDestroysUnderEveryWindows)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("app.ini"), "[app]\r\nkey=value\r\n\r\nlast");
    test::WriteFileBytes(dir.File("app.dat"), std::string("\x00\x01\xFF\xFE\r\n", 6));
    Register(dir.File("app.ini"), "ALL");
    Register(dir.File("app.dat"), "BIN ALL");
    const std::string ini = ExpectedBlock(dir, "app.ini", 1, " line [app]\n line key=value\n line \n line last\n", 4, "");
    const std::string dat = ExpectedBlock(dir, "app.dat", 2, "", 0, "0001fffe0d0a");

    const std::string host = test::BuildDir() + "tests\\foreign_host.exe";
    const std::vector<std::string> args = {test::BinDir() + "VESKARO.DLL",
                                           test::BuildDir() + "tests\\object_source.dll"};
    // nullptr: Wine's own default.
    for (const char* setting :
         {static_cast<const char*>(nullptr), "win95", "win98", "winme", "nt40", "win2k", "winxp", "win2003", "vista",
          "win10"}) {
        const std::string label = setting ? setting : "default";
        const test::ProcessResult run =
            setting ? test::RunProgramAs(host, std::string("vsk_foreign_") + setting + ".exe", setting, args)
                    : test::RunProcess(host, args);
        EXPECT_EQ(run.exitCode, 0u) << label << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find("version 3.20.10.23\n"), std::string::npos) << label;
        EXPECT_NE(run.out.find(ini), std::string::npos) << label << ": expected\n" << ini << "in\n" << run.out;
        EXPECT_NE(run.out.find(dat), std::string::npos) << label << ": expected\n" << dat << "in\n" << run.out;
        EXPECT_NE(run.out.find("owned objects destroyed: 6\n"), std::string::npos) << label;
        EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << label << "\n" << run.out;
    }
}

}  // namespace
