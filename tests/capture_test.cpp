// Capturing files into records: line rules, kinds, file status and the
// error records, on real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cfgfile/capture_buffers.h"
#include "cfgfile/cfg_file_capture.h"
#include "classlib/file.h"
#include "tests/support/test_support.h"

namespace {

// Takes ownership of the record CaptureCandidate returns. The entry may start with a tag such as
// <BIN> or <UTF>, which picks the kind; without one the file is captured as text.
std::unique_ptr<CCfgFileData> Capture(const std::string& entry)
{
    return std::unique_ptr<CCfgFileData>(CaptureCandidate(CString(entry.c_str())));
}

// Copies by stored length and not up to the first NUL, so a line such as "a\0b" keeps all three
// bytes.
std::vector<std::string> Lines(const CCfgFileData& record)
{
    std::vector<std::string> lines;
    for (int i = 0; i < record.m_saLines.GetSize(); ++i)
        lines.emplace_back(record.m_saLines[i].c_str(), static_cast<size_t>(record.m_saLines[i].GetLength()));
    return lines;
}

// A line ends at CR-LF, a lone LF or a lone CR, and one longer than 1023 bytes is cut into pieces
// of at most 1023. Each row writes its bytes to a real file and compares all the lines that come
// back.
TEST(CaptureTest, LineRules)
{
    using Lines_ = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string bytes;
        Lines_ lines;
    };
    // Lengths on both sides of the 1023-byte cut, and two that need more than one piece. Each has
    // its own letter, so a mix-up shows in the failure output.
    const std::string l1022(1022, 'a'), l1023(1023, 'b'), l1024(1024, 'c'), l2046(2046, 'd'), l2500(2500, 'e');
    // In "empty lines" the ends are CR-LF, LF, CR and CR-LF, which gives four empty lines before
    // "x". 2500 bytes give 1023 + 1023 + 454. When exactly 1023 bytes are followed by a line end,
    // that end belongs to the full piece and adds no empty line; 1024 bytes leave one byte for a
    // second piece.
    std::vector<Row> rows = {
        {"CR-LF", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"LF only", "one\ntwo\nthree", {"one", "two", "three"}},
        {"CR only", "one\rtwo\rthree\r", {"one", "two", "three"}},
        {"lone CR keeps the next letter", "a\rb\n", {"a", "b"}},
        {"empty lines", "\r\n\n\r\r\nx", {"", "", "", "", "x"}},
        {"empty file", "", {}},
        {"no end after the last line", "last", {"last"}},
        {"1022", l1022 + "\r\nz", {l1022, "z"}},
        {"1023 and its line end", l1023 + "\r\nz", {l1023, "z"}},
        {"1023 at the end", l1023, {l1023}},
        {"1024", l1024 + "\nz", {std::string(1023, 'c'), "c", "z"}},
        {"2046", l2046 + "\r\n", {std::string(1023, 'd'), std::string(1023, 'd')}},
        {"2500", l2500 + "\r\n", {std::string(1023, 'e'), std::string(1023, 'e'), std::string(454, 'e')}},
        {"NUL inside", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    // These rows need two-byte characters, which test::Ansi gives for this text only where the
    // ANSI code page is 932.
    if (GetACP() == 932) {
        // The cut falls before a double-byte character that would straddle it.
        const std::string aiu = test::Ansi("あいう");
        // Each of the three characters takes two bytes. After 1022 letters the first would fill
        // bytes 1023 and 1024, so the piece stops at 1022 and all six bytes move to the next line.
        rows.push_back({"1022 and a straddling character", l1022 + aiu + "\r\n", {l1022, aiu}});
        // 1021 + 2 is exactly 1023, so the first character stays and the other four bytes follow
        // in the next line.
        rows.push_back({"1021 and a character that ends at the cut", std::string(1021, 'a') + aiu,
                        {std::string(1021, 'a') + aiu.substr(0, 2), aiu.substr(2)}});
        // The cut at 1023 already lies between two characters, so nothing has to move.
        rows.push_back({"1023 and a character after the cut", l1023 + aiu, {l1023, aiu}});
    }
    test::ScratchDir dir;
    for (const Row& row : rows) {
        const std::string path = dir.File("lines.txt");
        test::WriteFileBytes(path, row.bytes);
        const auto record = Capture(path);
        EXPECT_EQ(record->m_nKind, kCfgFileText) << row.name;
        EXPECT_EQ(Lines(*record), row.lines) << row.name;
        // Text lives in m_saLines alone; the byte buffer is for the binary and Unicode kinds.
        EXPECT_EQ(record->m_pBytes, nullptr);
        EXPECT_EQ(record->m_nByteCount, 0);
    }
}

TEST(CaptureTest, NameFolderAndStatus)
{
    test::ScratchDir dir;
    const std::string path = dir.File("system.ini");
    // Six characters and CR-LF, the 8 bytes expected as the size below.
    test::WriteFileBytes(path, "[boot]\r\n");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    const auto record = Capture(path);
    EXPECT_STREQ(record->m_strName, "system.ini");
    EXPECT_EQ(std::string(record->m_strFolder) + "\\", dir.Path());
    EXPECT_EQ(record->m_Status.m_size, 8);
    // Masked, because only the hidden bit matters here and the file system may set others.
    EXPECT_EQ(record->m_Status.m_attribute & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_STRCASEEQ(record->m_Status.m_szFullName, path.c_str());
    CFileStatus disk;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), disk));
    EXPECT_EQ(record->m_Status.m_mtime.GetTime(), disk.m_mtime.GetTime());
    // Creation and access times are only checked for being set.
    EXPECT_NE(record->m_Status.m_ctime.GetTime(), 0);
    EXPECT_NE(record->m_Status.m_atime.GetTime(), 0);

    // A path without a backslash after its first character.
    EXPECT_STREQ(Capture("nofolder.ini")->m_strName, "nofolder.ini");
    // The only backslash is the first character, and that one doesn't split the path: the folder
    // stays empty and the name keeps the backslash. The split works on the string alone, so it
    // holds for an error record too.
    EXPECT_STREQ(Capture("\\root.ini")->m_strFolder, "");
    EXPECT_STREQ(Capture("\\root.ini")->m_strName, "\\root.ini");
}

// The path must be split by characters, not bytes. In code page 932 both characters used here have
// 5C, the code of the backslash, as their second byte.
TEST(CaptureTest, ShiftJisFolderWhoseTrailByteIsABackslash)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    test::ScratchDir dir;
    const std::string folder = dir.Path() + test::Ansi("表");  // 95 5C
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << GetLastError();
    // A bytewise search for the last backslash would stop inside the name's first character and
    // return ".ini" as the name.
    const std::string path = folder + "\\" + test::Ansi("ソ.ini");
    test::WriteFileBytes(path, "x\r\n");
    const auto record = Capture(path);
    EXPECT_EQ(record->m_nKind, kCfgFileText);
    EXPECT_EQ(std::string(record->m_strName), test::Ansi("ソ.ini"));
    EXPECT_EQ(std::string(record->m_strFolder), folder);
}

// Both kinds keep the file byte for byte, with no line splitting and no conversion; the tag is
// gone from the stored name.
TEST(CaptureTest, BinaryAndUnicodeKeepTheirBytes)
{
    test::ScratchDir dir;
    std::string bytes;
    // 7 is odd, so the low byte of i * 7 runs through all 256 values before it repeats. NUL, CR,
    // LF and 1A are thus all in the data, where a text-mode read would change or stop at some of
    // them.
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
    test::WriteFileBytes(dir.File("data.bin"), bytes);
    test::WriteFileBytes(dir.File("empty.bin"), "");
    // Ten bytes: the byte order mark and four UTF-16 units. The literal is split after \xFE
    // because the "a" would otherwise be read as a hex digit.
    test::WriteFileBytes(dir.File("wide.txt"), std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10));

    const auto binary = Capture("<BIN>" + dir.File("data.bin"));
    EXPECT_EQ(binary->m_nKind, kCfgFileBinary);
    ASSERT_EQ(binary->m_nByteCount, 10000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(binary->m_pBytes), 10000), bytes);
    EXPECT_EQ(binary->m_saLines.GetSize(), 0);
    EXPECT_EQ(binary->m_Status.m_size, 10000);
    EXPECT_STREQ(binary->m_strName, "data.bin");

    const auto empty = Capture("<BIN>" + dir.File("empty.bin"));
    EXPECT_EQ(empty->m_nKind, kCfgFileBinary);
    EXPECT_EQ(empty->m_nByteCount, 0);
    // An empty file still gets a buffer, so a null pointer does not stand for "no bytes" in a
    // binary record.
    EXPECT_NE(empty->m_pBytes, nullptr);

    const auto wide = Capture("<UTF>" + dir.File("wide.txt"));
    EXPECT_EQ(wide->m_nKind, kCfgFileUnicode);
    ASSERT_EQ(wide->m_nByteCount, 10);
    // The byte order mark is kept as part of the bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wide->m_pBytes), 10), std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10));
}

TEST(CaptureTest, ErrorRecords)
{
    test::ScratchDir dir;
    const std::string notFound = test::Ansi("ファイルが存在しません");
    const std::string held = dir.File("hosts");
    test::WriteFileBytes(held, "127.0.0.1 localhost\r\n");
    test::HeldFile exclusive(held, "rw", "0");
    ASSERT_TRUE(exclusive.IsHeld());

    const struct {
        std::string entry;
        int32_t kind;
        std::string line;
    } rows[] = {
        {dir.File("config.sys"), kCfgFileError, notFound},
        {dir.File("nofolder\\config.sys"), kCfgFileError, kFileReadError},
        {held, kCfgFileError, kFileReadError},                   // held with share mode 0
        {dir.Path(), kCfgFileError, kFileReadError},             // a folder
        {"<BIN>" + dir.File("missing.bin"), kCfgFileError, notFound},
        {"<UTF>" + held, kCfgFileError, kFileReadError},
    };
    for (const auto& row : rows) {
        const auto record = Capture(row.entry);
        EXPECT_EQ(record->m_nKind, row.kind) << row.entry;
        EXPECT_EQ(Lines(*record), std::vector<std::string>{row.line}) << row.entry;
        EXPECT_EQ(record->m_pBytes, nullptr) << row.entry;
        EXPECT_EQ(record->m_nByteCount, 0) << row.entry;
        EXPECT_EQ(record->m_Status.m_mtime.GetYear(), 1970) << "default status: " << row.entry;
    }
    const auto missing = Capture(dir.File("config.sys"));
    EXPECT_STREQ(missing->m_strName, "config.sys");

    // The same in one capture, which reads the default times once.
    std::vector<CString> candidates;
    for (const auto& row : rows) candidates.emplace_back(row.entry.c_str());
    CCfgFileList list;
    CaptureCandidates(candidates, list);
    ASSERT_EQ(list.GetCount(), static_cast<int>(candidates.size()));
    const CTime never = DefaultCfgFileTime();
    for (POSITION p = list.GetHeadPosition(); p;) {
        const CCfgFileData* record = CCfgFileList::GetNext(p);
        EXPECT_EQ(record->m_nKind, kCfgFileError) << record->m_strName.c_str();
        for (const CTime& time : {record->m_Status.m_ctime, record->m_Status.m_mtime, record->m_Status.m_atime})
            EXPECT_EQ(time, never) << record->m_strName.c_str();
    }
}

TEST(CaptureTest, FilesOthersHoldOpenAreStillRead)
{
    test::ScratchDir dir;
    const std::string path = dir.File("win.ini");
    test::WriteFileBytes(path, "[windows]\r\n");
    // This handle writes but shares reading and writing. Opening the file next to it works only if
    // the capture's own open shares writing too; sharing reads alone would fail here.
    test::HeldFile writer(path, "w", "rw");
    ASSERT_TRUE(writer.IsHeld());
    const auto record = Capture(path);
    EXPECT_EQ(record->m_nKind, kCfgFileText);
    EXPECT_EQ(Lines(*record), std::vector<std::string>{"[windows]"});
}

TEST(CaptureTest, OneRecordPerCandidateInOrder)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("a.ini"), "a");
    // The same file is listed twice, once as text and once tagged binary. Entries are not merged:
    // each gets its own record, and the missing file between them doesn't stop the rest.
    const std::vector<CString> candidates = {dir.File("a.ini").c_str(), dir.File("gone.ini").c_str(),
                                             ("<BIN>" + dir.File("a.ini")).c_str()};
    CCfgFileList list;
    CaptureCandidates(candidates, list);
    ASSERT_EQ(list.GetCount(), 3);
    POSITION p = list.GetHeadPosition();
    EXPECT_EQ(CCfgFileList::GetNext(p)->m_nKind, kCfgFileText);
    EXPECT_EQ(CCfgFileList::GetNext(p)->m_nKind, kCfgFileError);
    EXPECT_EQ(CCfgFileList::GetNext(p)->m_nKind, kCfgFileBinary);
}

// The byte buffers' paths that only the oldest Windows take, and memory
// running out, driven through the buffers' platform seam.
class CaptureMemoryTest : public ::testing::Test {
protected:
    // Each test starts with nothing kept from earlier captures and with a copy of the real
    // platform, in which it replaces just the calls it needs. The counters are static and so have
    // to be reset by hand.
    void SetUp() override
    {
        ReleaseKeptByteBuffers();
        platform_ = RealCaptureMemoryPlatform();
        s_locks.clear();
        s_unlocks = 0;
        s_workingSetMinimum = 1024 * 1024;
    }
    void TearDown() override
    {
        // Both the kept buffers and the platform are state of the whole process, so they would
        // leak into the next test otherwise.
        ReleaseKeptByteBuffers();
        SetCaptureMemoryPlatform(RealCaptureMemoryPlatform());
    }
    // Puts the edited platform_ into force. Replace the functions first, then call this.
    void Use() { SetCaptureMemoryPlatform(platform_); }

    // Windows 95 and 98 export these as stubs that fail.
    static BOOL WINAPI StubWorkingSetSize(HANDLE, PSIZE_T, PSIZE_T)
    {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    static BOOL WINAPI StubLock(LPVOID address, SIZE_T size)
    {
        // Noted before failing, so a test can count the attempts as well as the successes.
        s_locks.push_back({address, size});
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    // Where locking works: each piece is seen, nothing is touched.
    static BOOL WINAPI WorkingSetSize(HANDLE, PSIZE_T minimum, PSIZE_T maximum)
    {
        *minimum = s_workingSetMinimum;
        *maximum = 4 * s_workingSetMinimum;
        return TRUE;
    }
    // Claims success without reading or writing the block. Any page found changed afterwards was
    // therefore touched by PopulatePages itself.
    static BOOL WINAPI SeenLock(LPVOID address, SIZE_T size)
    {
        s_locks.push_back({address, size});
        return TRUE;
    }
    static BOOL WINAPI SeenUnlock(LPVOID, SIZE_T)
    {
        ++s_unlocks;
        return TRUE;
    }

    CaptureMemoryPlatform platform_;
    // Static because the replaced functions are plain WINAPI callbacks, with no object to reach.
    static std::vector<std::pair<void*, SIZE_T>> s_locks;
    static int s_unlocks;
    static SIZE_T s_workingSetMinimum;
};

std::vector<std::pair<void*, SIZE_T>> CaptureMemoryTest::s_locks;
int CaptureMemoryTest::s_unlocks = 0;
SIZE_T CaptureMemoryTest::s_workingSetMinimum = 0;

// A block of fresh pages whose bytes say whether anything wrote them.
class MarkedPages {
public:
    explicit MarkedPages(size_t size)
        : size_(size), bytes_(static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE)))
    {
        // The fill makes a later write visible, provided it stores something other than AA.
        std::memset(bytes_, 0xAA, size);
    }
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    ~MarkedPages() { VirtualFree(bytes_, 0, MEM_RELEASE); }
    uint8_t* Get() const { return bytes_; }
    // Pages whose first byte was written.
    size_t Touched() const
    {
        size_t touched = 0;
        // Looks at one byte per 4096-byte page, so it finds only writes to a page's first byte.
        for (size_t at = 0; at < size_; at += 4096) touched += bytes_[at] != 0xAA ? 1 : 0;
        return touched;
    }

private:
    size_t size_;
    uint8_t* bytes_;
};

// PopulatePages has to fall back to writing each page, both when the working set can't be asked
// for and when the lock is refused.
TEST_F(CaptureMemoryTest, PagesAreTouchedWhereLockingFails)
{
    const size_t size = 256 * 1024;
    const struct {
        const char* windows;
        decltype(platform_.getProcessWorkingSetSize) workingSet;
        decltype(platform_.virtualLock) lock;
        // With a 1 MiB minimum a piece is 256 KiB, which is this whole block: one refused lock,
        // then the pages are touched.
        size_t locksAsked;
    } rows[] = {
        {"Windows 95: neither works", StubWorkingSetSize, StubLock, 0},  // no piece: locking is not tried
        {"working set known, locking refused", WorkingSetSize, StubLock, 1},
    };
    for (const auto& row : rows) {
        // SetUp runs once per test and not per row, so the calls of the first row would be counted
        // again.
        s_locks.clear();
        platform_.getProcessWorkingSetSize = row.workingSet;
        platform_.virtualLock = row.lock;
        Use();
        MarkedPages pages(size);
        PopulatePages(pages.Get(), size);
        // 256 KiB is 64 pages, and none may be left out.
        EXPECT_EQ(pages.Touched(), size / 4096) << row.windows;
        EXPECT_EQ(s_locks.size(), row.locksAsked) << row.windows;
    }
}

TEST_F(CaptureMemoryTest, PagesAreLockedInPiecesOfAQuarterOfTheWorkingSet)
{
    platform_.getProcessWorkingSetSize = WorkingSetSize;
    platform_.virtualLock = SeenLock;
    platform_.virtualUnlock = SeenUnlock;
    Use();
    const size_t size = 600 * 1024;
    MarkedPages pages(size);
    PopulatePages(pages.Get(), size);
    // A 1 MiB minimum gives pieces of 256 KiB: two and the rest.
    ASSERT_EQ(s_locks.size(), 3u);
    EXPECT_EQ(s_locks[0], std::make_pair(static_cast<void*>(pages.Get()), SIZE_T{256 * 1024}));
    EXPECT_EQ(s_locks[1], std::make_pair(static_cast<void*>(pages.Get() + 256 * 1024), SIZE_T{256 * 1024}));
    EXPECT_EQ(s_locks[2], std::make_pair(static_cast<void*>(pages.Get() + 512 * 1024), SIZE_T{88 * 1024}));
    // Each piece is unlocked again: locking serves to bring the pages in, not to hold them.
    EXPECT_EQ(s_unlocks, 3);
    // Where every lock succeeds, touching the pages as well would be wasted work.
    EXPECT_EQ(pages.Touched(), 0u);

    // Below the smallest kept buffer a block is touched, never locked.
    s_locks.clear();
    MarkedPages small(60 * 1024);
    PopulatePages(small.Get(), 60 * 1024);
    EXPECT_TRUE(s_locks.empty());
    // 60 KiB is 15 pages of 4 KiB.
    EXPECT_EQ(small.Touched(), 15u);
}

// The limit is the request plus a quarter of it: 100000 allows up to 125000, and one byte more is
// refused. For a request of 0 the limit is 0 as well, so just an empty buffer fits.
TEST(KeptBufferFitTest, AKeptBufferFitsWhenItWastesAtMostAQuarter)
{
    const struct {
        size_t capacity, size;
        bool fits;
    } rows[] = {
        {100000, 100000, true},
        {125000, 100000, true},   // a quarter wasted
        {125001, 100000, false},
        {99999, 100000, false},   // too small
        {0, 0, true},
        {1, 0, false},
    };
    for (const auto& row : rows) EXPECT_EQ(KeptBufferFits(row.capacity, row.size), row.fits) << row.capacity << " for " << row.size;
}

// Records holding buffers of the given sizes, taken as a capture takes them.
std::unique_ptr<CCfgFileList> RecordsWithBuffers(std::initializer_list<size_t> sizes)
{
    auto list = std::make_unique<CCfgFileList>();
    for (const size_t size : sizes) {
        auto record = std::make_unique<CCfgFileData>();
        // The record takes over the buffer, and the list then takes over the record through
        // release(), so each buffer has one owner at a time.
        record->SetBytes(TakeByteBuffer(static_cast<int32_t>(size)), static_cast<int32_t>(size));
        list->AddTail(record.release());
    }
    return list;
}

TEST_F(CaptureMemoryTest, KeptBuffersHaveAFloorAndACap)
{
    // Locking that brings nothing in: the large buffers below cost address
    // space, not memory.
    platform_.getProcessWorkingSetSize = WorkingSetSize;
    platform_.virtualLock = SeenLock;
    platform_.virtualUnlock = SeenUnlock;
    Use();
    const size_t mb = 1024 * 1024;
    {
        const auto list = RecordsWithBuffers({60 * 1024, kSmallestKeptBuffer});
        // Moves buffers out of the records into the kept set, where they outlive the list; what is
        // not moved goes when the list is destroyed.
        KeepByteBuffers(*list);
        EXPECT_EQ(KeptByteBufferBytes(), kSmallestKeptBuffer);  // the one below the floor is freed with its record
    }
    // Empties the kept set so that the cap is measured from zero.
    ReleaseKeptByteBuffers();
    {
        const auto list = RecordsWithBuffers({200 * mb, 200 * mb, 200 * mb});
        KeepByteBuffers(*list);
        // Two buffers make 400 MB; the third would make 600, so it stays with its record.
        EXPECT_EQ(KeptByteBufferBytes(), 400 * mb);  // a third would pass 512 MB
    }
    // A request the kept buffer fits takes it; one it would waste more
    // than a quarter of does not.
    const size_t keptBefore = KeptByteBufferBytes();
    // 190 MB allows up to 237.5 MB, so a kept buffer of 200 is taken.
    uint8_t* fitting = TakeByteBuffer(static_cast<int32_t>(190 * mb));
    // The kept total drops by the buffer's full 200 MB, not by the 190 asked for.
    EXPECT_EQ(KeptByteBufferBytes(), keptBefore - 200 * mb);
    // 100 MB allows 125 MB at most, so the remaining 200 MB buffer stays where it is and a fresh
    // one is allocated.
    uint8_t* wasteful = TakeByteBuffer(static_cast<int32_t>(100 * mb));
    EXPECT_EQ(KeptByteBufferBytes(), keptBefore - 200 * mb);
    // Buffers that were never given to a record have to be freed by the caller.
    CCfgFileData::FreeBytes(fitting);
    CCfgFileData::FreeBytes(wasteful);
}

TEST_F(CaptureMemoryTest, KeptBuffersGoBackWhenTheyStandInTheWay)
{
    // Memory for a fresh buffer only once no buffer is kept.
    platform_.allocate = [](int32_t size) -> uint8_t* {
        // While anything is kept, the first attempt throws. TakeByteBuffer must then release the
        // kept buffers and try again, which succeeds. Building the records below works because
        // nothing is kept at that point.
        if (KeptByteBufferBytes() > 0) throw std::bad_alloc();
        return CCfgFileData::AllocateBytes(size);
    };
    Use();
    const auto list = RecordsWithBuffers({kSmallestKeptBuffer});
    KeepByteBuffers(*list);
    ASSERT_EQ(KeptByteBufferBytes(), kSmallestKeptBuffer);
    // The kept buffer is too small for 4 MiB, so a new allocation can't be avoided.
    uint8_t* bytes = TakeByteBuffer(4 * 1024 * 1024);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(KeptByteBufferBytes(), 0u);
    CCfgFileData::FreeBytes(bytes);
}

// A failed allocation must not leave CaptureCandidates as an exception: the file becomes an error
// record that keeps its name and folder, and the next candidate is still captured.
TEST_F(CaptureMemoryTest, MemoryRunningOutCostsTheRecordNotTheCapture)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("big.dat"), std::string(100000, 'b'));
    test::WriteFileBytes(dir.File("after.ini"), "a=1\r\n");
    // The buffer's allocation is where the process runs out.
    platform_.allocate = [](int32_t) -> uint8_t* { throw std::bad_alloc(); };
    Use();
    CCfgFileList list;
    // The binary file needs the byte buffer and fails. The text file is captured under the same
    // failing allocator, since its record holds lines and no buffer.
    CaptureCandidates({CString(("<BIN>" + dir.File("big.dat")).c_str()), CString(dir.File("after.ini").c_str())}, list);
    ASSERT_EQ(list.GetCount(), 2);
    POSITION position = list.GetHeadPosition();
    const CCfgFileData* big = CCfgFileList::GetNext(position);
    EXPECT_EQ(big->m_nKind, kCfgFileError);
    EXPECT_STREQ(big->m_strName, "big.dat");
    EXPECT_EQ(std::string(big->m_strFolder) + "\\", dir.Path());
    EXPECT_EQ(Lines(*big), std::vector<std::string>{kFileReadError});
    EXPECT_EQ(big->m_pBytes, nullptr);
    const CCfgFileData* after = CCfgFileList::GetNext(position);
    EXPECT_EQ(after->m_nKind, kCfgFileText);
    EXPECT_EQ(Lines(*after), std::vector<std::string>{"a=1"});
}

}  // namespace
