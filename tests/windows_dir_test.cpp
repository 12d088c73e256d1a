// The Windows folder, and the NT 4 terminal server that changes it.
#include <gtest/gtest.h>

#include <cstring>

#include "classlib/unique_resource.h"
#include "platform/windows_dir.h"
#include "tests/support/product_options.h"
#include "tests/support/test_support.h"

namespace {

TEST(WindowsDirTest, PlatformAnswerWhenNoTerminalServer)
{
    char expected[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryA(expected, sizeof expected);
    char buffer[MAX_PATH + 1];
    EXPECT_EQ(GetWindowsDir(buffer, sizeof buffer), static_cast<int>(length));
    EXPECT_STREQ(buffer, expected);
    EXPECT_NE(buffer[length - 1], '\\');
    char tiny[3];
    EXPECT_GT(GetWindowsDir(tiny, sizeof tiny), 3);  // the size it needs
}

TEST(WindowsDirTest, ProductSuiteText)
{
    EXPECT_TRUE(ProductSuiteIsTerminalServer("Terminal Server"));
    EXPECT_FALSE(ProductSuiteIsTerminalServer("terminal server"));
    EXPECT_FALSE(ProductSuiteIsTerminalServer("Terminal Server "));
    EXPECT_FALSE(ProductSuiteIsTerminalServer(""));
}

// An NT 4 server with a product suite, seen by a copy of the host.
class TerminalServerRegistry : public ProductOptionsKey {
protected:
    void SetUp() override
    {
        ProductOptionsKey::SetUp();
        SetText("ProductType", "ServerNT");
    }
    static std::string SysinfoAs(const char* setting)
    {
        return test::SysinfoJsonAs(setting, {"windir=C:\\TSUSER\\WINDOWS"});
    }
};

TEST_F(TerminalServerRegistry, NT4TerminalServerTakesWindirFromTheEnvironment)
{
    SetMultiText("ProductSuite", std::string("Terminal Server\0Other\0\0", 23));
    std::string json = SysinfoAs("nt40");
    EXPECT_NE(json.find("\"terminal_server\":true"), std::string::npos) << json;
    EXPECT_NE(json.find("\"windows_dir\":\"C:\\\\TSUSER\\\\WINDOWS\""), std::string::npos) << json;

    // Windows 2000 and later are never taken for one.
    json = SysinfoAs("win2k");
    EXPECT_NE(json.find("\"terminal_server\":false"), std::string::npos) << json;

    // The text is compared exactly.
    SetMultiText("ProductSuite", std::string("terminal server\0\0", 17));
    json = SysinfoAs("nt40");
    EXPECT_NE(json.find("\"terminal_server\":false"), std::string::npos) << json;
    EXPECT_EQ(json.find("TSUSER"), std::string::npos) << json;
}

}  // namespace
