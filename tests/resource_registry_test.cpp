// String-table texts, system error texts, registry trees and the message
// pump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/unique_resource.h"
#include "tests/support/test_support.h"
#include "util/message_pump.h"
#include "util/registry.h"
#include "util/registry_tree.h"
#include "util/resource_text.h"

namespace {

TEST(ResourceTextTest, LoadResString)
{
    char buffer[256];
    EXPECT_EQ(LoadResString(buffer, sizeof buffer, 2036), 1);
    EXPECT_EQ(std::string(buffer), test::Ansi("ファイルが存在しません"));

    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(LoadResString(small, 6, 2036), 1);
    EXPECT_EQ(std::string(small), test::Ansi("ファイルが存在しません").substr(0, GetACP() == 932 ? 4 : 5));
    EXPECT_EQ(small[7], 'x');

    std::strcpy(buffer, "untouched");
    EXPECT_EQ(LoadResString(buffer, sizeof buffer, 9999), 0);
    EXPECT_STREQ(buffer, "untouched");

    EXPECT_EQ(std::string(LoadResText(2681)), test::Ansi("バイナリファイルのため表示できません"));
    EXPECT_EQ(std::string(LoadResText(2000)), test::Ansi("情報は取得されていません。"));
    EXPECT_TRUE(LoadResText(9999).IsEmpty());
}

TEST(ResourceTextTest, SystemMessages)
{
    UniqueLocal<char> message(GetErrorMessage(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(message);
    EXPECT_GT(std::strlen(message.Get()), 0u);
    // A code for which the system has no text gives null, so callers have to check before they use
    // the result.
    EXPECT_EQ(GetErrorMessage(0x2FFFFFFF), nullptr);

    SetLastError(ERROR_ACCESS_DENIED);
    message.Reset(GetLastErrorMessage());
    ASSERT_TRUE(message);
    // Set again because the calls since the first SetLastError may have changed the thread's last
    // error, and both functions have to describe the same code.
    SetLastError(ERROR_ACCESS_DENIED);
    char buffer[512];
    EXPECT_EQ(GetLastErrorText(buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, message.Get());
    message.Reset();

    SetLastError(0x2FFFFFFF);
    // Unlike LoadResString with a missing id, an unknown error code empties the buffer, so no
    // earlier message is shown for it.
    std::strcpy(buffer, "old");
    GetLastErrorText(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

// Registry trees under a key of the test's own, wiped before and after.
class RegistryTreeTest : public ::testing::Test {
protected:
    static constexpr const char* kRoot = "Software\\VeskaroTest\\Tree";
    // Wiping before the test as well removes what a run that broke off before TearDown left
    // behind.
    void SetUp() override { DeleteRegistryTree(HKEY_CURRENT_USER, kRoot); }
    void TearDown() override { DeleteRegistryTree(HKEY_CURRENT_USER, kRoot); }

    static std::string Path(const char* sub) { return std::string(kRoot) + "\\" + sub; }
    // Stores exactly the bytes given and adds no NUL, so callers count it in themselves:
    // std::string("value\0", 6). A failed ASSERT_EQ here returns from Write only; the calling test
    // goes on.
    static void Write(const char* sub, const char* name, const std::string& data, DWORD type = REG_SZ)
    {
        UniqueRegKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Path(sub).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(),
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key.Get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    }
    static bool Exists(const char* sub) { return RegistryKey(HKEY_CURRENT_USER, Path(sub).c_str()).IsOpen(); }
    // Failures come back as marker texts, so a comparison in a test shows whether the key or the
    // value was missing. Data over 256 bytes reads as "<no value>".
    static std::string Read(const char* sub, const char* name, DWORD* type = nullptr)
    {
        const RegistryKey key(HKEY_CURRENT_USER, Path(sub).c_str());
        if (!key.IsOpen()) return "<no key>";
        std::string data;
        return key.ReadData(name, 256, data, type) ? data : "<no value>";
    }
    // SetUp has deleted this key, so it is created when needed and opened otherwise. The static
    // owner keeps the handle open after the return; callers must not close it.
    static HKEY Root()
    {
        static UniqueRegKey root;
        RegCreateKeyExA(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root.Put(), nullptr);
        return root.Get();
    }
};

TEST_F(RegistryTreeTest, CopyDeleteAndMove)
{
    // The source holds what a copy could lose: a value that is not text, a key (Child) with no
    // values of its own above a deeper one, and a default value, whose name is empty.
    Write("Source", "Text", std::string("value\0", 6));
    Write("Source", "Number", std::string("\x2A\0\0\0", 4), REG_DWORD);
    Write("Source\\Child\\Grandchild", "Deep", std::string("deep\0", 5));
    Write("Source\\Other", "", std::string("default\0", 8));

    CopyRegistryTree(Root(), "Copy", Root(), "Source");
    DWORD type = 0;
    EXPECT_EQ(Read("Copy", "Text"), std::string("value\0", 6));
    // These four bytes are the number 42, low byte first; the type is checked too, since the same
    // bytes under another type would be a different value.
    EXPECT_EQ(Read("Copy", "Number", &type), std::string("\x2A\0\0\0", 4));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(Read("Copy\\Child\\Grandchild", "Deep"), std::string("deep\0", 5));
    EXPECT_EQ(Read("Copy\\Other", ""), std::string("default\0", 8));

    // Onto a key that exists already: nothing is copied.
    Write("Existing", "Own", std::string("mine\0", 5));
    CopyRegistryTree(Root(), "Existing", Root(), "Source");
    EXPECT_EQ(Read("Existing", "Text"), "<no value>");
    EXPECT_FALSE(Exists("Existing\\Child"));

    DeleteRegistryTree(Root(), "Copy");
    EXPECT_FALSE(Exists("Copy"));

    // A move is checked at both ends: the source key is gone and the deepest value has arrived.
    MoveRegistryTree(Root(), "Moved", Root(), "Source");
    EXPECT_FALSE(Exists("Source"));
    EXPECT_EQ(Read("Moved\\Child\\Grandchild", "Deep"), std::string("deep\0", 5));

    // A source that does not exist copies nothing and creates nothing.
    CopyRegistryTree(Root(), "FromNothing", Root(), "Nothing");
    EXPECT_FALSE(Exists("FromNothing"));
}

TEST_F(RegistryTreeTest, KeyReadsTextsBoundedAndCutAtTheirFirstNul)
{
    Write("Values", "Ended", std::string("abc\0", 4));
    Write("Values", "Unended", "abcd", REG_BINARY);  // a text value would gain a NUL
    Write("Values", "Inner", std::string("ab\0cd\0", 6), REG_MULTI_SZ);
    const RegistryKey key(HKEY_CURRENT_USER, Path("Values").c_str());
    ASSERT_TRUE(key.IsOpen());

    // The limit counts stored bytes, the NUL included: "Ended" holds 4 bytes, so 4 reads it and 3
    // fails although the text has three characters. "Inner" fits with its 6 bytes and yields "ab",
    // the part before the first NUL.
    const struct {
        const char* name;
        DWORD maxBytes;
        bool read;
        const char* text;
    } rows[] = {
        {"Ended", 4, true, "abc"},
        {"Ended", 3, false, nullptr},  // one byte too few for the data
        {"Unended", 4, true, "abcd"},  // no NUL needed
        {"Inner", 6, true, "ab"},
        {"Missing", 64, false, nullptr},
    };
    for (const auto& row : rows) {
        // Neither start value can come from a read, so a failed read that cleared or changed an
        // output would show.
        std::string text = "sentinel";
        DWORD type = 0xDEAD;
        EXPECT_EQ(key.ReadText(row.name, row.maxBytes, text, &type), row.read) << row.name << " " << row.maxBytes;
        EXPECT_EQ(text, row.read ? row.text : "sentinel") << row.name << " " << row.maxBytes;
        if (!row.read) {
            EXPECT_EQ(type, 0xDEADu) << row.name << ": type untouched";
        }
    }

    // A key that did not open can still be asked; the read fails and leaves the text alone, as for
    // a missing value.
    const RegistryKey missing(HKEY_CURRENT_USER, Path("NoSuchKey").c_str());
    EXPECT_FALSE(missing.IsOpen());
    std::string text = "sentinel";
    EXPECT_FALSE(missing.ReadText("Ended", 64, text));
    EXPECT_EQ(text, "sentinel");

    // The fixed-buffer read: a full buffer loses its last byte to the NUL.
    char buffer[4];
    EXPECT_TRUE(ReadRegistryText(HKEY_CURRENT_USER, Path("Values").c_str(), "Unended", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    // Here a missing value empties the buffer, where ReadText leaves its output unchanged.
    EXPECT_FALSE(ReadRegistryText(HKEY_CURRENT_USER, Path("Values").c_str(), "Missing", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST_F(RegistryTreeTest, KeyEnumeratesValuesSkippingThoseTooLong)
{
    Write("List", "a", std::string("one\0", 4));
    Write("List", "b-name-too-long", std::string("two\0", 4));
    Write("List", "c", std::string("data too long\0", 14));
    Write("List", "d", std::string("x\0y", 3), REG_BINARY);
    Write("List", "e", std::string("last\0", 5));
    const RegistryKey key(HKEY_CURRENT_USER, Path("List").c_str());

    std::vector<std::string> seen;
    // Limits of 8 for name and data drop "b-name-too-long" by its name and "c" by its 14 bytes of
    // data, and the walk goes on to the next value. In "d=x/3/3" the text ends at the first NUL,
    // while the size still counts all 3 stored bytes; the last number is the type, REG_BINARY.
    key.ForEachValue(8, 8, [&](const RegistryValue& value) {
        seen.push_back(value.name + "=" + value.text + "/" + std::to_string(value.size) + "/" +
                       std::to_string(value.type));
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a=one/4/1", "d=x/3/3", "e=last/5/1"}));

    // Answering false stops the walk.
    seen.clear();
    key.ForEachValue(8, 8, [&](const RegistryValue& value) {
        seen.push_back(value.name);
        return false;
    });
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
}

TEST(MessagePumpTest, DrainsTheQueueAndStopsAtQuit)
{
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    // Posting to a thread fails until it has a message queue, which is why the peek above comes
    // first.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);
    EXPECT_EQ(PumpPendingMessages(), 0);
    // The result is 0 with or without a quit message, so only a look at the queue shows that both
    // messages were taken.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));

    // The quit message ends the pumping, taken from the queue.
    PostQuitMessage(0);
    EXPECT_EQ(PumpPendingMessages(), 0);
    // A quit message left behind would end the next message loop on this thread.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

}  // namespace
