// The exports: the built VESKARO.DLL loaded as a host loads it and read
// through raw byte offsets, and the lifecycle of its one result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "cfgfile/cfg_file_list.h"
#include "classlib/unique_resource.h"
#include "extdll/exports.h"
#include "host/client/veskaro_client.h"
#include "tests/support/counted_new.h"
#include "tests/support/test_support.h"


namespace {

// Gives each test its own client with VESKARO.DLL already loaded. ASSERT_TRUE in SetUp makes gtest
// skip the test body when the load fails, so the bodies use dll_ without checking it.
class LoadedDll : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(dll_.Load(test::BinDir() + "VESKARO.DLL", error)) << error;
    }

    VeskaroClient dll_;
};

// Copies the bytes out with memcpy, so no aligned or correctly typed pointer is needed. The
// offsets are not bounds-checked, and those used below assume 4-byte pointers, so they hold in a
// 32-bit build only.
template <typename T>
T At(const void* base, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
    return value;
}

TEST_F(LoadedDll, VersionTextStaysAtOneAddress)
{
    dll_.Start();
    const char* first = dll_.Version();
    EXPECT_STREQ(first, "3.20.10.23");
    // EXPECT_EQ on two const char* compares the addresses, not the characters.
    EXPECT_EQ(dll_.Version(), first);
    dll_.Stop();
}

TEST_F(LoadedDll, StringTableTexts)
{
    const struct {
        UINT id;
        const char* text;
    } rows[] = {
        {2000, "情報は取得されていません。"},
        {2036, "ファイルが存在しません"},
        {2681, "バイナリファイルのため表示できません"},
        {2682, "< ファイル日付：%s >"},
    };
    for (const auto& row : rows) {
        char buffer[256];
        const int length = LoadStringA(GetModuleHandleA("VESKARO.DLL"), row.id, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, length > 0 ? length : 0), test::Ansi(row.text)) << row.id;
    }
}

TEST_F(LoadedDll, VersionResource)
{
    const std::string path = test::BinDir() + "VESKARO.DLL";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, &block[0]));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // VerQueryValueA returns a pointer into block, so block has to outlive fixed.
    ASSERT_TRUE(VerQueryValueA(&block[0], "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(20, 3));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(23, 10));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(20, 3));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(23, 10));
}

TEST_F(LoadedDll, ResultReadThroughRawOffsets)
{
    dll_.Start();
    const void* header = dll_.GetCfgFileInfo();
    ASSERT_NE(header, nullptr);
    // Six 4-byte words and the list pointer at offset 24 make 24 + 4 = 28 bytes.
    EXPECT_EQ(At<uint32_t>(header, 0), 28u);
    EXPECT_EQ(At<uint32_t>(header, 4), 0x88000000u);
    for (size_t offset = 8; offset < 24; offset += 4) EXPECT_EQ(At<uint32_t>(header, offset), 0u);
    const void* list = At<const void*>(header, 24);
    ASSERT_NE(list, nullptr);

    // The object list inside the record list: count at 4 + 12, block size
    // at 4 + 24; every node holds next, previous and the record.
    const int32_t count = At<int32_t>(list, 16);
    EXPECT_EQ(At<int32_t>(list, 28), 10);
    int walked = 0;
    // Starts from the head pointer at 4 + 4 and follows next until null. An empty list gives no
    // pass and still has to match a count of 0.
    for (const void* node = At<const void*>(list, 8); node; node = At<const void*>(node, 0), ++walked) {
        const void* record = At<const void*>(node, 8);
        const char* name = At<const char*>(record, 4);
        EXPECT_EQ(At<int32_t>(name - 8, 0), static_cast<int32_t>(std::strlen(name)));  // length before the text
        const int32_t kind = At<int32_t>(record, 12);
        EXPECT_GE(kind, 0);
        EXPECT_LE(kind, 3);
        const int32_t lineCount = At<int32_t>(record, 16 + 8);
        EXPECT_GE(lineCount, 0);
        // The path lies inside the record itself, so its address is computed and not read from a
        // pointer field.
        const char* fullPath = static_cast<const char*>(record) + 44 + 18;
        // strnlen gives 260 when no terminator lies within the buffer, so a smaller result proves
        // the path ends inside it.
        EXPECT_LT(strnlen(fullPath, 260), 260u);
    }
    EXPECT_EQ(walked, count);
    dll_.Stop();
}

TEST_F(LoadedDll, TwoCallsInARowAndStopTwice)
{
    dll_.Start();
    ASSERT_NE(dll_.GetCfgFileInfo(), nullptr);
    ASSERT_NE(dll_.GetCfgFileInfo(), nullptr);
    dll_.Stop();
    dll_.Stop();  // only logs
}

// The same exports linked into this program, so that what they free can be
// counted.
TEST(InProcessLifecycle, EachCallFreesThePreviousResult)
{
    StartDLL();
    // Taken after StartDLL, so whatever that call leaves allocated is part of the baseline.
    const long before = LiveAllocations();
    ASSERT_NE(GetCfgFileInfo(), nullptr);
    const long holdingOne = LiveAllocations();
    ASSERT_NE(GetCfgFileInfo(), nullptr);
    const long holdingSecond = LiveAllocations();
    StopDLL();
    const long stopped = LiveAllocations();
    StopDLL();

    EXPECT_GT(holdingOne, before);
    // Holding two results would raise the count further; equality means the first was freed. This
    // relies on both calls finding the same files, since a different list could need a different
    // number of allocations.
    EXPECT_EQ(holdingSecond, holdingOne);
    EXPECT_EQ(stopped, before);
    // Counted after the second StopDLL: freeing the result again would not leave the number at the
    // baseline.
    EXPECT_EQ(LiveAllocations(), before);
}

TEST(InProcessLifecycle, StopWithoutResultFreesNothing)
{
    StartDLL();
    const long before = LiveAllocations();
    StopDLL();
    EXPECT_EQ(LiveAllocations(), before);
    // The empty slot still takes the next result, and gives it up at the end.
    StartDLL();
    ASSERT_NE(GetCfgFileInfo(), nullptr);
    EXPECT_GT(LiveAllocations(), before);
    StopDLL();
    EXPECT_EQ(LiveAllocations(), before);
}

// A capture that runs out of memory outside the read of any one file (its
// read block) answers null, says in the log what it caught and sets the
// last error, from which the host says why.
TEST(InProcessLifecycle, ACaptureThatFailsSaysWhy)
{
    test::ScratchDir dir;
    const std::string logPath = dir.File("tirvane.log");
    SetEnvironmentVariableA("TIRVANE_LOG", logPath.c_str());
    UniqueLibrary core(LoadLibraryA((test::StageDir("core") + "TIRVANE.DLL").c_str()));
    ASSERT_TRUE(core);
    StartDLL();
    SetLastError(ERROR_SUCCESS);
    FailAllocationsFrom(64 * 1024);
    const CFGINFO_HEADER* header = GetCfgFileInfo();
    const DWORD error = GetLastError();
    FailAllocationsFrom(0);
    // The next capture is whole again.
    EXPECT_NE(GetCfgFileInfo(), nullptr);
    StopDLL();
    core.Reset();
    SetEnvironmentVariableA("TIRVANE_LOG", nullptr);

    EXPECT_EQ(header, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    const std::string log = test::ReadFileBytes(logPath);
    EXPECT_NE(log.find("VESKARO.DLL GetCfgFileInfo returned no result: out of memory (std::bad_alloc was caught)\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(NoResultMessage(error), "GetCfgFileInfo returned no result: the module ran out of memory");
    EXPECT_EQ(NoResultMessage(ERROR_SUCCESS), "GetCfgFileInfo returned no result");
    EXPECT_EQ(NoResultMessage(ERROR_ACCESS_DENIED).rfind("GetCfgFileInfo returned no result: ", 0), 0u);
}

TEST(InProcessLifecycle, StartForgetsWithoutFreeing)
{
    StartDLL();
    CFGINFO_HEADER* header = GetCfgFileInfo();
    ASSERT_NE(header, nullptr);
    const long holding = LiveAllocations();
    StartDLL();  // the slot is cleared, the old result left alone
    EXPECT_EQ(LiveAllocations(), holding);
    EXPECT_EQ(header->kind, 0x88000000u);
    StopDLL();
    EXPECT_EQ(LiveAllocations(), holding);
    // After the second StartDLL this test is the only owner. The list goes first, because its
    // pointer is read from the header, and each block has its own way of being released.
    DeleteObject(header->list);
    std::free(header);
}

}  // namespace
