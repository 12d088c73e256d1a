// The class library on the real platform: strings, arrays, lists, files,
// archives and times.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/archive.h"
#include "classlib/checked_size.h"
#include "classlib/file.h"
#include "classlib/object_list.h"
#include "classlib/parallel_work.h"
#include "classlib/string_array.h"
#include "classlib/string_pool.h"
#include "classlib/time.h"
#include "classlib/unique_resource.h"
#include "tests/support/test_support.h"

namespace {

// ---- text string ----

// The runtime's exceptions thrown from its inline and template members reach
// a handler: their unwind tables lie in sections of their own, which the
// link must keep (lld drops them, GNU ld keeps them).
TEST(RuntimeExceptions, ThrownInsideInlineMembersAreCaught)
{
    std::string text(8, 'x');
    EXPECT_THROW(text.append(text.max_size(), 'y'), std::length_error);
    std::vector<char> bytes;
    EXPECT_THROW(bytes.reserve(bytes.max_size() + 1), std::length_error);
    EXPECT_EQ(text, "xxxxxxxx");
}

TEST(CStringTest, EmptyStringsShareOneUncountedText)
{
    CString a, b;
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.GetRefCount(), -1);
    EXPECT_STREQ(a, "");
    CString fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
}

TEST(CStringTest, CopiesShareUntilWritten)
{
    CString original("hosts");
    {
        CString copy(original);
        EXPECT_EQ(copy.c_str(), original.c_str());
        EXPECT_EQ(original.GetRefCount(), 2);
        copy.SetAt(0, 'H');
        EXPECT_NE(copy.c_str(), original.c_str());
        EXPECT_STREQ(copy, "Hosts");
        EXPECT_STREQ(original, "hosts");
        EXPECT_EQ(original.GetRefCount(), 1);
        CString third = original;
        third += ".sam";
        EXPECT_STREQ(third, "hosts.sam");
        EXPECT_STREQ(original, "hosts");
    }
    EXPECT_EQ(original.GetRefCount(), 1);
}

TEST(CStringTest, LengthCapacityAndCountPrecedeTheText)
{
    CString text("win.ini");
    const auto* header = reinterpret_cast<const CStringData*>(text.c_str()) - 1;
    EXPECT_EQ(header->nRefs, 1);
    EXPECT_EQ(header->nDataLength, 7);
    EXPECT_GE(header->nAllocLength, 7);
}

TEST(CStringTest, SelfAppendAndSubstrings)
{
    CString text("ab");
    text += text;
    EXPECT_STREQ(text, "abab");
    EXPECT_STREQ(text.Left(1), "a");
    EXPECT_STREQ(text.Mid(1, 2), "ba");
    EXPECT_STREQ(text.Mid(3), "b");
    EXPECT_STREQ(text.Right(10), "abab");
    EXPECT_STREQ(text.Mid(9), "");
    EXPECT_EQ(text.Find('b'), 1);
    EXPECT_EQ(text.Find("ab", 1), 2);
    EXPECT_EQ(text.Find('z'), -1);
}

TEST(CStringTest, FormatAndBuffer)
{
    CString text;
    text.Format("%04d %s", 7, "x");
    EXPECT_STREQ(text, "0007 x");
    char* buffer = text.GetBuffer(100);
    std::strcpy(buffer, "written");
    text.ReleaseBuffer();
    EXPECT_EQ(text.GetLength(), 7);
    CString shared(text);
    shared.GetBuffer(10)[0] = 'W';  // a buffer is never shared
    shared.ReleaseBuffer();
    EXPECT_STREQ(text, "written");
    EXPECT_STREQ(shared, "Written");
}

TEST(CStringTest, MakeUpperKeepsDoubleByteCharacters)
{
    // Shift-JIS "ソ" is 83 5C; its trail byte must survive upper-casing.
    CString text(test::Ansi("aソb").c_str());
    text.MakeUpper();
    EXPECT_EQ(std::string(text), test::Ansi("AソB"));
}

TEST(CStringTest, ManyAppendsStayLinear)
{
    // Linear when the text grows by a factor: a new block only a few dozen
    // times for a million appends, where growth by a constant step would
    // move it thousands of times.
    CString text;
    const int count = test::Scaled(1000000);
    int moves = 0;
    const char* block = text.c_str();
    for (int i = 0; i < count; ++i) {
        text += static_cast<char>('a' + i % 26);
        if (text.c_str() != block) {
            block = text.c_str();
            ++moves;
        }
    }
    EXPECT_EQ(text.GetLength(), count);
    EXPECT_LE(moves, 64);
    bool intact = true;
    for (int i = 0; i < count; ++i) intact = intact && text[i] == static_cast<char>('a' + i % 26);
    EXPECT_TRUE(intact) << "every appended character in its place";
}

// ---- checked sizes ----

bool Overflows(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::bad_array_new_length&) {
        return true;
    }
    return false;
}

TEST(CheckedSizeTest, EdgesOfAddMultiplyAndToInt)
{
    constexpr size_t kMax = SIZE_MAX;
    const struct {
        const char* name;
        std::function<size_t()> step;
        size_t expected;  // 0 with overflows
        bool overflows;
    } rows[] = {
        {"0 + 0", [] { return CheckedAdd(0, 0); }, 0, false},
        {"max - 1 + 1", [] { return CheckedAdd(kMax - 1, 1); }, kMax, false},
        {"max + 1", [] { return CheckedAdd(kMax, 1); }, 0, true},
        {"INT_MAX + INT_MAX", [] { return CheckedAdd(INT_MAX, INT_MAX); }, 2u * INT_MAX, false},
        {"-1 + 5", [] { return CheckedAdd(-1, 5); }, 0, true},
        {"5 + -1", [] { return CheckedAdd(5, -1); }, 0, true},
        {"0 * max", [] { return CheckedMultiply(0, kMax); }, 0, false},
        {"0x3FFFFFFF * 4", [] { return CheckedMultiply(0x3FFFFFFFu, 4); }, 0xFFFFFFFCu, false},
        {"0x40000000 * 4", [] { return CheckedMultiply(0x40000000u, 4); }, 0, true},
        {"0x40000400 lines of 4 bytes", [] { return CheckedMultiply(0x40000400u, sizeof(CString)); }, 0, true},
        {"0x10000 * 0x10000", [] { return CheckedMultiply(0x10000u, 0x10000u); }, 0, true},
        {"0xFFFF * 0x10001", [] { return CheckedMultiply(0xFFFFu, 0x10001u); }, 0xFFFFFFFFu, false},
        {"-2 * -3", [] { return CheckedMultiply(-2, -3); }, 0, true},
        {"a 64-bit size past 32 bits", [] { return CheckedAdd(uint64_t{1} << 32, 0); }, 0, true},
    };
    for (const auto& row : rows) {
        size_t got = 0;
        EXPECT_EQ(Overflows([&] { got = row.step(); }), row.overflows) << row.name;
        if (!row.overflows) {
            EXPECT_EQ(got, row.expected) << row.name;
        }
    }
    const struct {
        const char* name;
        std::function<int()> step;
        int expected;
        bool overflows;
    } toInt[] = {
        {"0", [] { return CheckedToInt(0u); }, 0, false},
        {"INT_MAX", [] { return CheckedToInt(static_cast<size_t>(INT_MAX)); }, INT_MAX, false},
        {"INT_MAX + 1", [] { return CheckedToInt(static_cast<size_t>(INT_MAX) + 1); }, 0, true},
        {"a DWORD count of 0x80000001", [] { return CheckedToInt(DWORD{0x80000001u}); }, 0, true},
        {"-1", [] { return CheckedToInt(-1); }, 0, true},
        {"a 64-bit 2^31", [] { return CheckedToInt(int64_t{1} << 31); }, 0, true},
    };
    for (const auto& row : toInt) {
        int got = 0;
        EXPECT_EQ(Overflows([&] { got = row.step(); }), row.overflows) << row.name;
        if (!row.overflows) {
            EXPECT_EQ(got, row.expected) << row.name;
        }
    }
    // Those who cope with too little memory cope with an overflow too.
    EXPECT_THROW(CheckedMultiply(0x40000000u, 4), std::bad_alloc);
}

// Sizes from outside reach the array and the text blocks; one that cannot
// be counted throws before anything is written, and the array stays whole.
TEST(CheckedSizeTest, ArraysAndTextsRefuseSizesThatWrap)
{
    CStringArray lines;
    lines.Add(CString("kept"));
    // 0x40000400 elements of 4 bytes wrap to 4 KiB in 32 bits.
    EXPECT_TRUE(Overflows([&] { lines.SetSize(0x40000400); }));
    ASSERT_EQ(lines.GetSize(), 1);
    EXPECT_STREQ(lines[0], "kept");
    // Memory that cannot be had, without a wrap: the plain bad_alloc.
    EXPECT_THROW(lines.SetSize(0x3FFFFFFF), std::bad_alloc);
    EXPECT_EQ(lines.GetSize(), 1);

    // A negative capacity is the caller's fault, not an empty block.
    EXPECT_TRUE(Overflows([] { AllocateStringData(-1); }));
    EXPECT_TRUE(Overflows([] { AllocateStringData(INT_MIN); }));
    EXPECT_THROW(AllocateStringData(INT_MAX), std::bad_alloc);  // 2 GiB and its header: never had here
    CStringData* const smallest = AllocateStringData(0);
    EXPECT_EQ(smallest->nAllocLength, 3);
    FreeStringData(smallest);
}

// ---- string pool ----

int CapacityOf(const CString& text) { return (reinterpret_cast<const CStringData*>(text.c_str()) - 1)->nAllocLength; }

TEST(StringPoolTest, CapacityFollowsTheSizeClass)
{
    // Blocks of 16-byte steps hold the 12-byte header, the text and a NUL;
    // from 1028 bytes on the heap gives the exact size.
    const struct {
        int length, capacity;
    } rows[] = {{1, 3}, {3, 3}, {4, 19}, {19, 19}, {20, 35}, {40, 51}, {1023, 1027}, {1027, 1027}, {1028, 1028}, {5000, 5000}};
    for (const auto& row : rows) {
        const CString text(std::string(static_cast<size_t>(row.length), 'x').c_str());
        EXPECT_EQ(text.GetLength(), row.length);
        EXPECT_EQ(CapacityOf(text), row.capacity) << row.length;
    }
    // Growing within the class keeps the block.
    CString grown("abcd");
    const char* block = grown.c_str();
    grown += "efghijklmnopqrs";  // 19
    EXPECT_EQ(grown.c_str(), block);
}

TEST(StringPoolTest, ChunksAreReusedAndGivenBackWhenEmpty)
{
    TrimStringPool();
    const size_t before = StringPoolChunkCount();
    std::vector<CString> texts;
    for (int i = 0; i < 20000; ++i) texts.emplace_back(std::string(static_cast<size_t>(i % 100), 'q').c_str());
    const size_t filled = StringPoolChunkCount();
    EXPECT_GT(filled, before);
    // Freed blocks are taken again: the same texts need no new chunk.
    texts.clear();
    for (int i = 0; i < 20000; ++i) texts.emplace_back(std::string(static_cast<size_t>(i % 100), 'r').c_str());
    EXPECT_EQ(StringPoolChunkCount(), filled);

    // A text still alive keeps its chunk through a trim.
    const CString survivor = texts[5];
    texts.clear();
    TrimStringPool();
    EXPECT_EQ(StringPoolChunkCount(), before + 1);
    EXPECT_STREQ(survivor, "rrrrr");
}

DWORD WINAPI ChurnStrings(void*)
{
    for (int round = 0; round < test::Scaled(200); ++round) {
        std::vector<CString> texts;
        for (int i = 0; i < 500; ++i) texts.emplace_back(std::string(static_cast<size_t>(i % 64 + 1), 'a' + i % 26).c_str());
        for (int i = 0; i < 500; ++i)
            if (texts[static_cast<size_t>(i)].GetLength() != i % 64 + 1) return 1;
    }
    return 0;
}

TEST(StringPoolTest, ThreadsShareThePool)
{
    TrimStringPool();
    const size_t before = StringPoolChunkCount();
    HANDLE threads[4];
    for (HANDLE& thread : threads) thread = CreateThread(nullptr, 0, ChurnStrings, nullptr, 0, nullptr);
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) {
        DWORD code = 99;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(thread);
    }
    TrimStringPool();
    EXPECT_EQ(StringPoolChunkCount(), before);
}

TEST(StringPoolTest, ChunksLetGoOfAtUnloadStayValid)
{
    const CString live(std::string(300, 'u').c_str());
    ReleaseStringPool();
    EXPECT_EQ(StringPoolChunkCount(), 0u);
    EXPECT_EQ(std::string(live), std::string(300, 'u'));
    CString another = live;  // shares the let-go block; freeing both frees its chunk
    another.SetAt(0, 'v');    // a new block from a new chunk
    EXPECT_EQ(another[0], 'v');
    EXPECT_EQ(live[0], 'u');
}

// Windows 95 answers VirtualLock from a stub that fails: every page of a
// fresh chunk is brought in by touching it, and nothing is unlocked.
struct PageLockCalls {
    static LONG locks, unlocks;
    static BOOL WINAPI Failing(LPVOID, SIZE_T)
    {
        InterlockedIncrement(&locks);
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    static BOOL WINAPI CountedLock(LPVOID address, SIZE_T size)
    {
        InterlockedIncrement(&locks);
        return VirtualLock(address, size);
    }
    static BOOL WINAPI CountedUnlock(LPVOID address, SIZE_T size)
    {
        InterlockedIncrement(&unlocks);
        return VirtualUnlock(address, size);
    }
};
LONG PageLockCalls::locks = 0;
LONG PageLockCalls::unlocks = 0;

// Puts a page-locking pair in place for one test, and the old one back.
class PageLockingScope {
public:
    explicit PageLockingScope(PageLocking functions) : before_(SetStringPoolPageLocking(functions))
    {
        PageLockCalls::locks = PageLockCalls::unlocks = 0;
    }
    ~PageLockingScope() { SetStringPoolPageLocking(before_); }

private:
    PageLocking before_;
};

// Pages of the 64 KiB chunk holding text that the process has in memory now.
int ResidentPagesOfChunk(const CString& text)
{
    const auto chunk = reinterpret_cast<uintptr_t>(text.c_str()) & ~static_cast<uintptr_t>(0xFFFF);
    PSAPI_WORKING_SET_EX_INFORMATION pages[16] = {};
    for (int i = 0; i < 16; ++i) pages[i].VirtualAddress = reinterpret_cast<void*>(chunk + 4096u * i);
    if (!QueryWorkingSetEx(GetCurrentProcess(), pages, sizeof pages)) return -1;
    int resident = 0;
    for (const auto& page : pages) resident += page.VirtualAttributes.Valid ? 1 : 0;
    return resident;
}

TEST(StringPoolTest, PagesOfAFreshChunkComeInWhetherOrNotLockingWorks)
{
    const struct {
        const char* name;
        PageLocking functions;
        LONG unlocks;
    } rows[] = {
        {"locking fails", {PageLockCalls::Failing, PageLockCalls::CountedUnlock}, 0},
        {"locking works", {PageLockCalls::CountedLock, PageLockCalls::CountedUnlock}, 1},
    };
    for (const auto& row : rows) {
        ReleaseStringPool();  // no chunk left to take from: the next text makes one
        const PageLockingScope scope(row.functions);
        const CString text(std::string(700, 'p').c_str());
        EXPECT_EQ(PageLockCalls::locks, 1) << row.name;
        EXPECT_EQ(PageLockCalls::unlocks, row.unlocks) << row.name;
        EXPECT_EQ(StringPoolChunkCount(), 1u) << row.name;
        EXPECT_EQ(ResidentPagesOfChunk(text), 16) << row.name;
        // The chunk serves as any other: its blocks are handed out and back.
        std::vector<CString> more;
        for (int i = 0; i < 80; ++i) more.emplace_back(std::string(700, static_cast<char>('a' + i % 26)).c_str());
        for (int i = 0; i < 80; ++i) EXPECT_EQ(more[static_cast<size_t>(i)][699], static_cast<char>('a' + i % 26));
        EXPECT_EQ(std::string(text), std::string(700, 'p'));
    }
}

// A chunk is made while other threads take and give back blocks: its
// pages coming in (here a page lock that waits until told) holds no one up.
struct SlowChunk {
    static HANDLE entered, go;
    static BOOL WINAPI WaitingLock(LPVOID, SIZE_T)
    {
        SetEvent(entered);
        WaitForSingleObject(go, 20000);
        return FALSE;
    }
    static DWORD WINAPI MakeText(void*)
    {
        const CString text(std::string(500, 's').c_str());  // a size class with no chunk yet
        return std::string(text) == std::string(500, 's') ? 0 : 1;
    }
    static DWORD WINAPI Churn(void*)
    {
        for (int i = 0; i < 1000; ++i) {
            const CString text(std::string(100, 'c').c_str());
            if (text[99] != 'c') return 1;
        }
        return 0;
    }
};
HANDLE SlowChunk::entered = nullptr;
HANDLE SlowChunk::go = nullptr;

TEST(StringPoolTest, AFreshChunkIsMadeOutsideTheLock)
{
    ReleaseStringPool();
    const CString warm(std::string(100, 'w').c_str());  // the churn's size class has its chunk
    const UniqueHandle entered(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const UniqueHandle go(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    SlowChunk::entered = entered.Get();
    SlowChunk::go = go.Get();
    const PageLockingScope scope({SlowChunk::WaitingLock, nullptr});
    const UniqueHandle maker(CreateThread(nullptr, 0, SlowChunk::MakeText, nullptr, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(entered.Get(), 20000), WAIT_OBJECT_0);
    const UniqueHandle churn(CreateThread(nullptr, 0, SlowChunk::Churn, nullptr, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(churn.Get(), 10000), WAIT_OBJECT_0) << "texts wait for a chunk being made";
    SetEvent(go.Get());
    for (HANDLE thread : {maker.Get(), churn.Get()}) {
        ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(code, 0u);
    }
}

// Threads make texts no other thread makes and hand them on, each freeing
// the texts of another, while one more trims the pool and lets go of its
// chunks as an unload does: every text arrives whole, every block goes
// back to its own chunk.
struct TextRelay {
    static constexpr int kThreads = 4;
    static constexpr int kSlots = 64;
    static CString* volatile slots[kThreads][kSlots];  // thread i hands on to thread i + 1
    static volatile LONG running;

    static CString Text(int thread, int round, int slot)
    {
        char head[48];
        std::snprintf(head, sizeof head, "%d/%d/%d:", thread, round, slot);
        return CString(head) + CString(static_cast<char>('a' + slot % 26), (round * 7 + slot) % 900);
    }

    static CString* Swap(CString* volatile& slot, CString* text)
    {
        return static_cast<CString*>(InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&slot), text));
    }

    // Its round is not known to the taker: the text says it, and must agree.
    static bool Whole(const CString& text, int thread, int slot)
    {
        int maker = -1, round = -1, at = -1;
        return std::sscanf(text.c_str(), "%d/%d/%d:", &maker, &round, &at) == 3 && maker == thread && at == slot &&
               text == Text(thread, round, slot);
    }

    static DWORD WINAPI Run(void* parameter)
    {
        const int self = static_cast<int>(reinterpret_cast<intptr_t>(parameter));
        const int from = (self + kThreads - 1) % kThreads;
        DWORD bad = 0;
        for (int round = 0; round < test::Scaled(100); ++round) {
            for (int slot = 0; slot < kSlots; ++slot) {
                // A text not taken yet is taken back by its maker.
                CString* const untaken = Swap(slots[self][slot], new CString(Text(self, round, slot)));
                if (untaken && !Whole(*untaken, self, slot)) ++bad;
                delete untaken;
                CString* const theirs = Swap(slots[from][slot], nullptr);
                if (theirs && !Whole(*theirs, from, slot)) ++bad;
                delete theirs;
            }
        }
        InterlockedDecrement(&running);
        return bad;
    }

    static DWORD WINAPI Trim(void*)
    {
        for (int i = 0; running > 0; ++i) {
            if (i % 8 == 7) ReleaseStringPool();
            else TrimStringPool();
            Sleep(0);
        }
        return 0;
    }
};
CString* volatile TextRelay::slots[TextRelay::kThreads][TextRelay::kSlots];
volatile LONG TextRelay::running = 0;

TEST(StringPoolTest, ThreadsFreeEachOthersTexts)
{
    ReleaseStringPool();  // the texts alive now are in chunks of their own
    TextRelay::running = TextRelay::kThreads;
    std::vector<UniqueHandle> threads;
    for (int i = 0; i < TextRelay::kThreads; ++i)
        threads.emplace_back(CreateThread(nullptr, 0, TextRelay::Run, reinterpret_cast<void*>(static_cast<intptr_t>(i)), 0, nullptr));
    threads.emplace_back(CreateThread(nullptr, 0, TextRelay::Trim, nullptr, 0, nullptr));
    for (const UniqueHandle& thread : threads) {
        ASSERT_EQ(WaitForSingleObject(thread.Get(), 120000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeThread(thread.Get(), &code);
        EXPECT_EQ(code, 0u) << "texts that arrived changed";
    }
    for (auto& row : TextRelay::slots) {
        for (CString* volatile& slot : row) {
            delete slot;
            slot = nullptr;
        }
    }
    TrimStringPool();
    EXPECT_EQ(StringPoolChunkCount(), 0u) << "every block went back to its chunk";
}

// Threads hold copies of one text and let go of them at the same moment,
// the original gone first: whichever copy goes last, the block goes back
// to its chunk once, neither twice (its chunk would count it missing and
// never come empty) nor never.
struct SharedTextRelease {
    static constexpr int kThreads = 6;
    static CString* volatile copies[kThreads];
    static volatile LONG round;    // raised by the test to start a round
    static volatile LONG finished; // rounds done, summed over the threads

    static DWORD WINAPI Run(void* parameter)
    {
        const int self = static_cast<int>(reinterpret_cast<intptr_t>(parameter));
        for (LONG seen = 0;;) {
            LONG now;
            while ((now = round) == seen) Sleep(0);
            if (now < 0) return 0;
            seen = now;
            delete copies[self];
            copies[self] = nullptr;
            InterlockedIncrement(&finished);
        }
    }
};
CString* volatile SharedTextRelease::copies[SharedTextRelease::kThreads];
volatile LONG SharedTextRelease::round = 0;
volatile LONG SharedTextRelease::finished = 0;

TEST(StringPoolTest, ASharedTextGoesBackOnceWhicheverCopyGoesLast)
{
    using R = SharedTextRelease;
    ReleaseStringPool();  // the texts alive now are in chunks of their own
    std::vector<UniqueHandle> threads;
    for (int i = 0; i < R::kThreads; ++i)
        threads.emplace_back(CreateThread(nullptr, 0, R::Run, reinterpret_cast<void*>(static_cast<intptr_t>(i)), 0, nullptr));
    const int rounds = test::Scaled(2000);
    for (int i = 1; i <= rounds; ++i) {
        {
            const CString original(CString('s', 100 + i % 200));
            for (CString* volatile& copy : R::copies) copy = new CString(original);
            EXPECT_EQ(original.GetRefCount(), R::kThreads + 1);
        }
        InterlockedExchange(&R::round, i);
        while (R::finished < i * R::kThreads) Sleep(0);
    }
    InterlockedExchange(&R::round, -1);
    for (const UniqueHandle& thread : threads) ASSERT_EQ(WaitForSingleObject(thread.Get(), 120000), WAIT_OBJECT_0);
    TrimStringPool();
    EXPECT_EQ(StringPoolChunkCount(), 0u) << "each shared block went back exactly once";
}

// ---- string array ----

TEST(CStringArrayTest, AddShrinkAndGrowth)
{
    CStringArray lines;
    const int count = test::Scaled(1000000);
    for (int i = 0; i < count; ++i) lines.Add(CString("line"));
    EXPECT_EQ(lines.GetSize(), count);
    lines.SetSize(20);
    ASSERT_EQ(lines.GetSize(), 20);
    lines.ElementAt(0) = CString("first");
    lines.SetSize(26);
    EXPECT_STREQ(lines[0], "first");
    EXPECT_STREQ(lines[19], "line");
    EXPECT_STREQ(lines[21], "");
    EXPECT_EQ(lines.GetSize(), 26);
    lines.Add(lines[0]);  // an element of itself, while growing
    EXPECT_STREQ(lines[26], "first");
    CStringArray copy;
    copy.Copy(lines);
    lines.RemoveAll();
    EXPECT_EQ(copy.GetSize(), 27);
    EXPECT_TRUE(lines.IsEmpty());
}

// ---- object list ----

class Item : public CObject {
public:
    Item(int v) : value(v) {}  // NOLINT: built from plain numbers below
    int value;
};

TEST(CObListTest, NodesComeFromBlocksAndLinkBothWays)
{
    CTypedPtrList<CObList, Item*> list(10);
    Item items[25] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (Item& item : items) list.AddTail(&item);
    EXPECT_EQ(list.GetCount(), 25);
    int expected = 0;
    for (POSITION p = list.GetHeadPosition(); p;) EXPECT_EQ(list.GetNext(p)->value, expected++);
    expected = 24;
    for (POSITION p = list.GetTailPosition(); p;) EXPECT_EQ(list.GetPrev(p)->value, expected--);

    EXPECT_EQ(list.RemoveHead()->value, 0);
    EXPECT_EQ(list.RemoveTail()->value, 24);
    list.RemoveAt(list.Find(&items[12]));
    list.AddHead(&items[0]);
    EXPECT_EQ(list.GetHead()->value, 0);
    EXPECT_EQ(list.GetTail()->value, 23);
    EXPECT_EQ(list.GetCount(), 23);
    EXPECT_EQ(list.Find(&items[12]), nullptr);
    while (!list.IsEmpty()) list.RemoveHead();
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(CObListTest, ManyAppendsAndRemovals)
{
    CObList list(10);
    Item item(1);
    for (int round = 0; round < 3; ++round) {
        const int count = test::Scaled(200000);
        for (int i = 0; i < count; ++i) list.AddTail(&item);
        for (int i = 0; i < count / 2; ++i) list.RemoveHead();
        for (int i = count / 2; i < count; ++i) list.RemoveTail();
        EXPECT_TRUE(list.IsEmpty());
    }
}

// ---- handle owner ----

bool IsOpenHandle(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != 0;
}

TEST(UniqueResourceTest, OwnershipMovesAndEveryPathCloses)
{
    // a starts with the first event, b with the second.
    const struct {
        const char* name;
        void (*act)(UniqueHandle& a, UniqueHandle& b);
        bool firstOpen, secondOpen;
        int aHolds, bHolds;  // 0 nothing, 1 the first, 2 the second
    } rows[] = {
        {"move construct leaves the source empty",
         [](UniqueHandle& a, UniqueHandle& b) { b.Reset(); UniqueHandle moved(std::move(a)); b = std::move(moved); },
         true, false, 0, 1},
        {"move assign closes what the target held", [](UniqueHandle& a, UniqueHandle& b) { b = std::move(a); }, true,
         false, 0, 1},
        {"self move keeps the handle",
         [](UniqueHandle& a, UniqueHandle&) { UniqueHandle& same = a; a = std::move(same); }, true, true, 1, 2},
        {"reset closes and takes the new one", [](UniqueHandle& a, UniqueHandle& b) { a.Reset(b.Release()); }, false,
         true, 2, 0},
        {"put closes before the call fills it", [](UniqueHandle& a, UniqueHandle&) { a.Put(); }, false, true, 0, 2},
        {"close", [](UniqueHandle& a, UniqueHandle&) { EXPECT_TRUE(a.Close()); }, false, true, 0, 2},
    };
    for (const auto& row : rows) {
        const HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const HANDLE held[] = {nullptr, first, second};
        {
            UniqueHandle a(first), b(second);
            row.act(a, b);
            EXPECT_EQ(a.Get(), held[row.aHolds]) << row.name;
            EXPECT_EQ(b.Get(), held[row.bHolds]) << row.name;
            EXPECT_EQ(IsOpenHandle(first), row.firstOpen) << row.name;
            EXPECT_EQ(IsOpenHandle(second), row.secondOpen) << row.name;
        }
        EXPECT_FALSE(IsOpenHandle(first)) << row.name << ": closed at the end of scope";
        EXPECT_FALSE(IsOpenHandle(second)) << row.name << ": closed at the end of scope";
    }

    // Release gives the handle up without closing it.
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    UniqueHandle owner(event);
    EXPECT_EQ(owner.Release(), event);
    EXPECT_FALSE(owner);
    EXPECT_TRUE(owner.Close()) << "nothing held";
    EXPECT_TRUE(IsOpenHandle(event));
    CloseHandle(event);
}

TEST(UniqueResourceTest, CloseKeepsTheLastError)
{
    UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(event.Close());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // A close that fails answers false, and still the caller's error stays.
    UniqueHandle bogus(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FFFFFF0)));
    SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(bogus.Close());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    // The file handle's empty value is INVALID_HANDLE_VALUE, the others' null.
    EXPECT_EQ(UniqueFileHandle().Get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(UniqueHandle().Get(), nullptr);
    EXPECT_FALSE(UniqueFileHandle(nullptr));
}

// ---- files and their exceptions ----

int OpenCause(const std::string& path, UINT flags)
{
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path.c_str(), flags, &error));
    return error.m_cause;
}

TEST(CFileTest, OpenFailuresCarryTheirCause)
{
    test::ScratchDir dir;
    EXPECT_EQ(OpenCause(dir.File("missing.ini"), CFile::modeRead), CFileException::fileNotFound);
    EXPECT_EQ(OpenCause(dir.File("nofolder\\x.ini"), CFile::modeRead), CFileException::badPath);

    const std::string held = dir.File("held.ini");
    test::WriteFileBytes(held, "x");
    UniqueFileHandle holder(CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_EQ(OpenCause(held, CFile::modeRead | CFile::shareDenyNone), CFileException::sharingViolation);

    try {
        CFile thrown(dir.File("missing.ini").c_str(), CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    }
}

TEST(CFileTest, ErrorToCauseTable)
{
    const struct {
        LONG error;
        int cause;
    } rows[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_INVALID_NAME, CFileException::badPath},
        {NO_ERROR, CFileException::none},
        {ERROR_NOT_ENOUGH_MEMORY, CFileException::generic},  // no cause of its own
    };
    for (const auto& row : rows) EXPECT_EQ(CFileException::OsErrorToException(row.error), row.cause) << row.error;
}

TEST(CFileTest, StatusOfAnOpenFile)
{
    test::ScratchDir dir;
    const std::string path = dir.File("status.txt");
    test::WriteFileBytes(path, "12345");
    CFile file(path.c_str(), CFile::modeRead);
    CFileStatus status;
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_STRCASEEQ(status.m_szFullName, path.c_str());
    EXPECT_GT(status.m_mtime.GetTime(), 0);
    EXPECT_NE(status.m_ctime.GetTime(), 0);
    EXPECT_EQ(status.m_attribute & FILE_ATTRIBUTE_DIRECTORY, 0);
}

TEST(CFileTest, SetStatusPutsTimesAndClearsAttributes)
{
    test::ScratchDir dir;
    const std::string path = dir.File("restored.txt");
    test::WriteFileBytes(path, "x");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    CFileStatus status = {};
    status.m_mtime = CTime(1000000000);
    status.m_ctime = CTime(999999999);
    CFile::SetStatus(path.c_str(), status);
    CFileStatus after;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), after));
    EXPECT_EQ(after.m_mtime.GetTime(), 1000000000);
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// Every way between writable and read-only: the times arrive, and the
// attributes are the new ones. From read-only to read-only the file must
// not be made read-only again before it is opened for its times, which
// Windows refuses (under Wine run by root, who may write any file, that
// open works).
TEST(CFileTest, SetStatusBetweenReadOnlyAndWritable)
{
    const struct {
        DWORD before;
        BYTE after;
    } rows[] = {
        {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
    };
    test::ScratchDir dir;
    for (const auto& row : rows) {
        const std::string path = dir.File("status.txt");
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        test::WriteFileBytes(path, "x");
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), row.before));
        CFileStatus status = {};
        status.m_mtime = CTime(1000000000);
        status.m_atime = CTime(1000000001);
        status.m_attribute = row.after;
        EXPECT_NO_THROW(CFile::SetStatus(path.c_str(), status)) << row.before << " to " << int{row.after};
        CFileStatus after;
        ASSERT_TRUE(CFile::GetStatus(path.c_str(), after));
        EXPECT_EQ(after.m_mtime.GetTime(), 1000000000) << row.before << " to " << int{row.after};
        // Wine shows every file with the archive attribute.
        const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        EXPECT_EQ(GetFileAttributesA(path.c_str()) & kept, row.after & kept) << row.before << " to " << int{row.after};
    }
    SetFileAttributesA(dir.File("status.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

    // A file held open without sharing takes no times: the exception says
    // so, and the file is read-only as it was.
    const std::string held = dir.File("held.txt");
    test::WriteFileBytes(held, "x");
    ASSERT_TRUE(SetFileAttributesA(held.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        const UniqueFileHandle holder(CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        CFileStatus status = {};
        status.m_mtime = CTime(1000000000);
        status.m_attribute = FILE_ATTRIBUTE_ARCHIVE;
        try {
            CFile::SetStatus(held.c_str(), status);
            ADD_FAILURE() << "times set on a file another handle holds exclusively";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        }
    }
    EXPECT_EQ(GetFileAttributesA(held.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
    SetFileAttributesA(held.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---- archive ----

std::string StoreWith(void (*write)(CArchive&))
{
    test::ScratchDir dir;
    const std::string path = dir.File("archive.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        write(archive);
        archive.Close();
        file.Close();
    }
    return test::ReadFileBytes(path);
}

std::string StoredText(int length)
{
    static int s_length;
    s_length = length;
    return StoreWith([](CArchive& archive) { archive << CString('a', s_length); });
}

TEST(CArchiveTest, StringFormAtItsBoundaries)
{
    const struct {
        int length;
        const char* prefix;
        size_t prefixSize;
    } rows[] = {
        {0, "\x00", 1},
        {254, "\xFE", 1},
        {255, "\xFF\xFF\x00", 3},
        {300, "\xFF\x2C\x01", 3},
        {65533, "\xFF\xFD\xFF", 3},
        {65534, "\xFF\xFF\xFF\xFE\xFF\x00\x00", 7},
        {70000, "\xFF\xFF\xFF\x70\x11\x01\x00", 7},
    };
    for (const auto& row : rows) {
        const std::string bytes = StoredText(row.length);
        ASSERT_EQ(bytes.size(), row.prefixSize + row.length) << row.length;
        EXPECT_EQ(bytes.substr(0, row.prefixSize), std::string(row.prefix, row.prefixSize)) << row.length;
        EXPECT_EQ(bytes.find_first_not_of('a', row.prefixSize), std::string::npos);
    }
}

TEST(CArchiveTest, CountFormAndIntegersAreLittleEndian)
{
    const std::string bytes = StoreWith([](CArchive& archive) {
        archive.WriteCount(3);
        archive.WriteCount(0xFFFE);
        archive.WriteCount(0xFFFF);
        archive << static_cast<int32_t>(-2) << static_cast<uint8_t>(7);
    });
    EXPECT_EQ(bytes, std::string("\x03\x00\xFE\xFF\xFF\xFF\xFF\xFF\x00\x00\xFE\xFF\xFF\xFF\x07", 15));
}

TEST(CArchiveTest, LoadsWhatItStoredAndReportsTheEnd)
{
    test::ScratchDir dir;
    const std::string path = dir.File("round.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store, 16);  // small buffer: many flushes
        archive << CString("config.sys") << CString('z', 70000);
        archive.WriteCount(100000);
        archive << static_cast<int32_t>(42);
    }
    CFile file(path.c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load, 16);
    CString name, big;
    int32_t value = 0;
    archive >> name >> big;
    EXPECT_STREQ(name, "config.sys");
    EXPECT_EQ(big.GetLength(), 70000);
    EXPECT_EQ(archive.ReadCount(), 100000u);
    archive >> value;
    EXPECT_EQ(value, 42);
    try {
        archive >> value;
        ADD_FAILURE() << "read past the end";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::endOfFile);
    }
}

TEST(CArchiveTest, ReadStringLineRules)
{
    using Pieces = std::vector<std::string>;
    const bool dbcs = GetACP() == 932;
    const std::string a = test::Ansi("あ"), smallA = test::Ansi("ぁ");  // 82 A0; 82 9F, whose trail is a lead value
    const struct {
        const char* name;
        std::string bytes;
        Pieces pieces;
        bool needsDbcs;
    } rows[] = {
        // CR-LF, LF, a lone CR that keeps the next byte, and a last line
        // without an end.
        {"line ends", "one\r\ntwo\nthree\rXfour\r\n" + std::string(10, 'y') + "\nlast",
         {"one", "two", "three", "Xfour", "yyyyyyy", "yyy", "last"}, false},
        {"a line end at every place in a word", "a\nbb\nccc\ndddd\neeeee\r\n\r\n", {"a", "bb", "ccc", "dddd", "eeeee", ""}, false},
        {"bytes above 0x80 and control bytes", "\x8D\x8A\t\x0E\x0C\n\xFF", {"\x8D\x8A\t\x0E\x0C", "\xFF"}, false},
        {"a full piece takes its CR-LF along", "abcdefg\r\nh", {"abcdefg", "h"}, false},
        {"a full piece takes a lone CR along", "abcdefg\rh", {"abcdefg", "h"}, false},
        {"a full piece, then more", "abcdefgh\n", {"abcdefg", "h"}, false},
        {"NUL bytes are kept", std::string("a\0b\r\n\0", 6), {std::string("a\0b", 3), std::string(1, '\0')}, false},
        {"a CR as the last byte", "abc\r", {"abc"}, false},
        {"empty", "", {}, false},
        // The cut never splits a double-byte character.
        {"cut before a straddling character", "aaaaaa" + a + "b", {"aaaaaa", a + "b"}, true},
        {"a trail byte of lead value is no lead", "aaaaa" + smallA + "b", {"aaaaa" + smallA, "b"}, true},
        {"after a character that ends at the cut", "aaaa" + a + a, {"aaaa" + a, a}, true},
        {"a lone lead byte before the line end", "aaaaaa\x82\r\nz", {"aaaaaa\x82", "z"}, true},
        {"a lone lead byte at the end", "aaaaaa\x82", {"aaaaaa\x82"}, true},
        {"a lead byte before a NUL", std::string("aaaaaa\x82\0b", 9), {"aaaaaa\x82", std::string("\0b", 2)}, true},
    };
    test::ScratchDir dir;
    const std::string path = dir.File("lines.txt");
    for (const auto& row : rows) {
        if (row.needsDbcs && !dbcs) continue;
        test::WriteFileBytes(path, row.bytes);
        // The archive's own buffer, and the smallest caller's block that
        // holds a piece with its line end, which refills within lines.
        for (int blockSize : {0, 9}) {
            CFile file(path.c_str(), CFile::modeRead);
            std::vector<char> block(static_cast<size_t>(blockSize));
            CArchive archive(&file, CArchive::load, blockSize ? blockSize : 4096, blockSize ? block.data() : nullptr);
            CString line;
            Pieces pieces;
            while (archive.ReadString(line, 7)) pieces.emplace_back(line.c_str(), static_cast<size_t>(line.GetLength()));
            EXPECT_EQ(pieces, row.pieces) << row.name << ", block " << blockSize;
        }
    }
}

// A caller's block too small for a piece of two bytes and its line end
// (where a double-byte character never fits, and empty pieces would come
// for ever): the archive then reads through a buffer of its own.
TEST(CArchiveTest, ReadStringWithATinyCallersBlock)
{
    const std::string bytes = "ab\n" + test::Ansi("あ") + "c\r\nxyz";
    test::ScratchDir dir;
    const std::string path = dir.File("tiny.txt");
    test::WriteFileBytes(path, bytes);
    const auto read = [&](int blockSize) {
        CFile file(path.c_str(), CFile::modeRead);
        std::vector<char> block(static_cast<size_t>(blockSize ? blockSize : 1));
        CArchive archive(&file, CArchive::load, blockSize ? blockSize : 4096, blockSize ? block.data() : nullptr);
        CString line;
        std::vector<std::string> pieces;
        while (pieces.size() < 100 && archive.ReadString(line, 7))
            pieces.emplace_back(line.c_str(), static_cast<size_t>(line.GetLength()));
        return pieces;
    };
    const std::vector<std::string> expected = read(0);
    EXPECT_EQ(expected.size(), 3u);
    for (int blockSize : {1, 2, 3}) EXPECT_EQ(read(blockSize), expected) << "block " << blockSize;
}

// ---- time ----

TEST(CTimeTest, LocalFieldsRoundTripAndFormat)
{
    const CTime time(2001, 9, 9, 10, 46, 40);
    EXPECT_EQ(time.GetYear(), 2001);
    EXPECT_EQ(time.GetMonth(), 9);
    EXPECT_EQ(time.GetSecond(), 40);
    EXPECT_STREQ(time.Format("%Y/%m/%d %H:%M:%S"), "2001/09/09 10:46:40");
    EXPECT_STREQ(CTime(0).Format("%%%y"), CTime(0).GetYear() == 1970 ? "%70" : "%69");

    FILETIME ft;
    CTime(1000000000).ToFileTime(ft);
    EXPECT_EQ(CTime(ft).GetTime(), 1000000000);
}

// The 32 bits are unsigned: 2038 to 2106 are times, not negative ones, and
// what they cannot hold is 0.
TEST(CTimeTest, ThirtyTwoBitsReachTo2106)
{
    const auto fileTime = [](int64_t unixSeconds) {
        const int64_t intervals = 116444736000000000LL + unixSeconds * 10000000LL;
        return FILETIME{static_cast<DWORD>(intervals), static_cast<DWORD>(static_cast<uint64_t>(intervals) >> 32)};
    };
    const struct {
        int64_t seconds, held;
    } rows[] = {
        {1000000000, 1000000000},
        {2147483647, 2147483647},   // 2038-01-19T03:14:07Z
        {2147483648, 2147483648},   // one second on
        {2524608000, 2524608000},   // 2050-01-01
        {4294967295, 4294967295},   // 2106-02-07T06:28:15Z, the last
        {4294967296, 0},            // past 2106
        {-1, 0},                    // before 1970
    };
    for (const auto& row : rows) {
        const CTime time(fileTime(row.seconds));
        EXPECT_EQ(time.GetSeconds(), row.held) << row.seconds;
        if (row.held == 0) continue;
        FILETIME back;
        time.ToFileTime(back);
        EXPECT_EQ(CTime(back).GetSeconds(), row.held) << row.seconds;
        EXPECT_EQ(back.dwHighDateTime, fileTime(row.seconds).dwHighDateTime) << row.seconds;
    }
    EXPECT_EQ(CTime(2050, 1, 1, 0, 0, 0).GetYear(), 2050);
}

}  // namespace


// Each worker's scratch is its own: a worker's calls never overlap, every
// item is done once, and the workers are numbered below the threads asked.
TEST(ParallelWorkTest, EachWorkerRunsItsItemsOneAfterAnother)
{
    for (const unsigned threads : {1u, 2u, 4u}) {
        constexpr size_t kItems = 400;
        std::vector<std::atomic<int>> done(kItems);
        std::vector<std::atomic<int>> busy(threads);
        std::atomic<int> overlaps{0}, outside{0};
        ForEachOnWorkers(kItems, threads, [&](size_t item, unsigned worker) {
            if (worker >= threads) {
                ++outside;
                return;
            }
            if (busy[worker].exchange(1) != 0) ++overlaps;
            done[item].fetch_add(1);
            Sleep(0);  // let the other workers take items meanwhile
            busy[worker].store(0);
        });
        EXPECT_EQ(outside.load(), 0) << threads;
        EXPECT_EQ(overlaps.load(), 0) << threads;
        for (size_t i = 0; i < kItems; ++i) EXPECT_EQ(done[i].load(), 1) << "item " << i << ", " << threads << " threads";
    }
    // The first failure comes back to the caller once every worker stopped.
    EXPECT_THROW(ForEachOnWorkers(50, 3, [](size_t item, unsigned) {
                     if (item == 7) throw std::runtime_error("item 7");
                 }),
                 std::runtime_error);
}
