// Writing captured files back to disk.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cfgfile/cfg_file_capture.h"
#include "cfgfile/cfg_file_writeback.h"
#include "classlib/file.h"
#include "classlib/replacing_file.h"
#include "classlib/unique_resource.h"
#include "tests/support/link_planter.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {

TEST(WriteBackTest, TextLinesGetCrLf)
{
    test::ScratchDir dir;
    for (const std::string& original : {std::string("a\nb\nc"), std::string("a\r\nb\r\nc\r\n")}) {
        test::WriteFileBytes(dir.File("in.ini"), original);
        std::unique_ptr<CCfgFileData> record(CaptureCandidate(dir.File("in.ini").c_str()));
        ASSERT_EQ(record->WriteBack(dir.File("out.ini").c_str()), 1);
        EXPECT_EQ(test::ReadFileBytes(dir.File("out.ini")), "a\r\nb\r\nc\r\n");
    }
    CCfgFileData empty;
    empty.m_nKind = kCfgFileText;
    ASSERT_EQ(empty.WriteBack(dir.File("empty.ini").c_str()), 1);
    EXPECT_EQ(GetFileAttributesA(dir.File("empty.ini").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(test::ReadFileBytes(dir.File("empty.ini")), "");

    // Long lines are written whole.
    CCfgFileData longLine;
    longLine.m_nKind = kCfgFileText;
    longLine.m_saLines.Add(CString(std::string(1023, 'L').c_str()));
    ASSERT_EQ(longLine.WriteBack(dir.File("long.ini").c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(dir.File("long.ini")), std::string(1023, 'L') + "\r\n");

    // A line captured in pieces is written back as the one line it was,
    // also where a cut fell before a double-byte character.
    for (const std::string& original :
         {"x=" + std::string(2500, 'v') + "\r\nnext\r\n", std::string(1022, 'w') + test::Ansi("あい") + "\r\n"}) {
        test::WriteFileBytes(dir.File("pieces.ini"), original);
        std::unique_ptr<CCfgFileData> record(CaptureCandidate(dir.File("pieces.ini").c_str()));
        ASSERT_GT(record->m_saLines.GetSize(), 1);
        ASSERT_EQ(record->WriteBack(dir.File("whole.ini").c_str()), 1);
        EXPECT_EQ(test::ReadFileBytes(dir.File("whole.ini")), original);
    }
}

TEST(WriteBackTest, BinaryBytesAndCapturedTimes)
{
    test::ScratchDir dir;
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i);
    test::WriteFileBytes(dir.File("in.bin"), bytes);
    std::unique_ptr<CCfgFileData> record(CaptureCandidate(("<BIN>" + dir.File("in.bin")).c_str()));
    record->m_Status.m_mtime = CTime(1000000000);
    record->m_Status.m_ctime = CTime(999999000);
    ASSERT_EQ(record->WriteBack(dir.File("out.bin").c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.bin")), bytes);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(dir.File("out.bin").c_str(), status));
    EXPECT_EQ(status.m_mtime.GetTime(), 1000000000);
    // Attributes are cleared as far as the platform lets them be.
    EXPECT_EQ(GetFileAttributesA(dir.File("out.bin").c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
}

TEST(WriteBackTest, ErrorRecordWritesItsErrorLine)
{
    test::ScratchDir dir;
    CCfgFileData error;
    error.m_saLines.Add(CString("CFGFILE : File Read Error"));
    ASSERT_EQ(error.WriteBack(dir.File("err.txt").c_str()), 1);
    EXPECT_EQ(test::ReadFileBytes(dir.File("err.txt")), "CFGFILE : File Read Error\r\n");
}

int WriteBackWhy(const CCfgFileData& record, const std::string& target, LONG& osError)
{
    CFileException error;
    const int result = WriteBackCfgFile(record, target.c_str(), &error);
    osError = error.m_lOsError;
    if (!result) {
        EXPECT_STREQ(error.m_strFileName, target.c_str()) << "the error names the target";
    }
    return result;
}

TEST(WriteBackTest, TargetsThatCannotBeWritten)
{
    test::ScratchDir dir;
    CCfgFileData record;
    record.m_nKind = kCfgFileText;
    record.m_saLines.Add(CString("x"));
    LONG why = 0;
    EXPECT_EQ(WriteBackWhy(record, dir.File("nofolder\\out.ini"), why), 0);
    EXPECT_EQ(why, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(WriteBackWhy(record, dir.Path(), why), 0);  // a folder
    EXPECT_EQ(WriteBackWhy(record, dir.Path().substr(0, dir.Path().size() - 1), why), 0);  // the same, without its backslash
    EXPECT_EQ(why, ERROR_ACCESS_DENIED);
    for (const char* device : {"NUL", "COM1", "c:\\aux.txt", "Z:\\dev\\zero"}) {
        EXPECT_EQ(WriteBackWhy(record, device, why), 0) << device;
        EXPECT_EQ(why, ERROR_BAD_DEVICE) << device;
    }

    // A second program holding the target, however it shares it: reported,
    // and the target and its folder stay as they were.
    const std::string target = dir.File("held.ini");
    test::WriteFileBytes(target, "original");
    const struct {
        const char* access;
        const char* share;
    } holders[] = {{"r", "0"}, {"rw", "rw"}, {"w", "r"}, {"r", "r"}};
    for (const auto& holder : holders) {
        test::HeldFile held(target, holder.access, holder.share);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(WriteBackWhy(record, target, why), 0) << holder.access << "/" << holder.share;
        EXPECT_EQ(why, ERROR_SHARING_VIOLATION) << holder.access << "/" << holder.share;
    }
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(WriteBackWhy(record, target, why), 0);
    EXPECT_EQ(why, ERROR_ACCESS_DENIED);
    EXPECT_NE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::ReadFileBytes(target), "original");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"held.ini"}) << "no temporary file is left";

    // Let go, it is replaced.
    EXPECT_EQ(WriteBackWhy(record, target, why), 1);
    EXPECT_EQ(test::ReadFileBytes(target), "x\r\n");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"held.ini"});
}

// Windows 95 has no MoveFileExA that works: the old file steps aside and
// goes only once the new one is in place.
TEST(WriteBackTest, ReplacingByRenames)
{
    test::ScratchDir dir;
    const std::string target = dir.File("target.ini");
    test::WriteFileBytes(target, "old");
    test::WriteFileBytes(dir.File("new.tmp"), "new");
    MoveReplacingByRenames(dir.File("new.tmp").c_str(), target.c_str());
    EXPECT_EQ(test::ReadFileBytes(target), "new");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"target.ini"});

    test::WriteFileBytes(dir.File("fresh.tmp"), "fresh");
    MoveReplacingByRenames(dir.File("fresh.tmp").c_str(), dir.File("second.ini").c_str());
    EXPECT_EQ(test::ReadFileBytes(dir.File("second.ini")), "fresh");

    // The new file cannot be moved in: the old one is back in its place.
    EXPECT_THROW(MoveReplacingByRenames(dir.File("gone.tmp").c_str(), target.c_str()), CFileException);
    EXPECT_EQ(test::ReadFileBytes(target), "new");
    EXPECT_EQ(test::FileNamesIn(dir.Path()), (std::vector<std::string>{"second.ini", "target.ini"}));
}

// Stand-ins for what Windows 95 has, and for renames that fail, so that
// the fallback and its roll-back run under Wine, which has MoveFileExA.
int g_moveFileCalls = 0;
int g_failMoveFileFrom = 0;  // the first call that fails, 0 for none
DWORD g_moveFileExAnswer = ERROR_CALL_NOT_IMPLEMENTED;

BOOL WINAPI MoveFileExStub(const char*, const char*, DWORD)
{
    SetLastError(g_moveFileExAnswer);
    return FALSE;
}

BOOL WINAPI CountedMoveFile(const char* source, const char* target)
{
    ++g_moveFileCalls;
    if (g_failMoveFileFrom && g_moveFileCalls >= g_failMoveFileFrom) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileA(source, target);
}

TEST(WriteBackTest, TheFallbackOfTheOldestWindowsAndItsRollBack)
{
    test::ScratchDir dir;
    const std::string target = dir.File("target.ini"), source = dir.File("source.new");
    const struct {
        const char* why;
        MoveFunctions functions;
    } fallbacks[] = {
        {"no MoveFileExA", {nullptr, CountedMoveFile}},
        {"a MoveFileExA stub", {MoveFileExStub, CountedMoveFile}},
    };
    for (const auto& row : fallbacks) {
        test::WriteFileBytes(target, "old");
        test::WriteFileBytes(source, "new");
        g_moveFileCalls = 0;
        g_failMoveFileFrom = 0;
        g_moveFileExAnswer = ERROR_CALL_NOT_IMPLEMENTED;
        MoveReplacing(source.c_str(), target.c_str(), row.functions);
        EXPECT_EQ(g_moveFileCalls, 2) << row.why << ": aside, then in place";
        EXPECT_EQ(test::ReadFileBytes(target), "new") << row.why;
        EXPECT_EQ(test::FileNamesIn(dir.Path()), std::vector<std::string>{"target.ini"}) << row.why;
    }

    // The second rename fails: the old file is renamed back.
    test::WriteFileBytes(source, "new");
    g_moveFileCalls = 0;
    {
        // Only the second call fails.
        struct OnlySecond {
            static BOOL WINAPI Move(const char* from, const char* to)
            {
                if (++g_moveFileCalls == 2) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return FALSE;
                }
                return MoveFileA(from, to);
            }
        };
        try {
            MoveReplacing(source.c_str(), target.c_str(), {nullptr, OnlySecond::Move});
            ADD_FAILURE() << "the failed rename is reported";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_lOsError, ERROR_ACCESS_DENIED);
            EXPECT_STREQ(failure.m_strFileName, target.c_str());
            EXPECT_TRUE(OldTargetKeptAs(failure, target.c_str()).IsEmpty());
        }
        EXPECT_EQ(g_moveFileCalls, 3);
        EXPECT_EQ(test::ReadFileBytes(target), "new");
    }

    // Both fail: the old file survives only under the aside name, which the
    // failure names.
    test::WriteFileBytes(target, "old");
    g_moveFileCalls = 0;
    g_failMoveFileFrom = 2;
    try {
        MoveReplacing(source.c_str(), target.c_str(), {MoveFileExStub, CountedMoveFile});
        ADD_FAILURE() << "the failed renames are reported";
    } catch (const CFileException& failure) {
        const CString keptAs = OldTargetKeptAs(failure, target.c_str());
        ASSERT_FALSE(keptAs.IsEmpty()) << failure.m_strFileName.c_str();
        EXPECT_EQ(test::ReadFileBytes(keptAs.c_str()), "old");
        EXPECT_EQ(std::string(keptAs.c_str()).rfind(dir.Path() + "~vsk-", 0), 0u) << keptAs.c_str();
    }
    EXPECT_EQ(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);
    g_failMoveFileFrom = 0;
}

// A replace that fails right after the target was found free: the reason
// in words, not a lock (a bind-mounted target, as Wine reports it) or a
// denied access (a second writer putting its file in place that moment).
TEST(WriteBackTest, AMoveThatFailsSaysWhy)
{
    test::ScratchDir dir;
    const std::string target = dir.File("target.ini"), source = dir.File("source.new");
    test::WriteFileBytes(target, "old");
    test::WriteFileBytes(source, "new");
    const struct {
        DWORD answer;
        const char* reason;
    } rows[] = {
        {ERROR_LOCK_VIOLATION, "it is a mount point, or on another volume than its folder"},
        {ERROR_ACCESS_DENIED, "another program is using the file"},
        {ERROR_DISK_FULL, "the disk is full"},
    };
    for (const auto& row : rows) {
        g_moveFileExAnswer = row.answer;
        try {
            MoveReplacing(source.c_str(), target.c_str(), {MoveFileExStub, MoveFileA});
            ADD_FAILURE() << row.reason;
        } catch (const CFileException& failure) {
            EXPECT_EQ(std::string(failure.Reason()).rfind(row.reason, 0), 0u) << failure.Reason();
        }
    }
    g_moveFileExAnswer = ERROR_CALL_NOT_IMPLEMENTED;
    EXPECT_EQ(test::ReadFileBytes(target), "old");
}

TEST(WriteBackTest, AnEmptyTargetPathIsNoName)
{
    CCfgFileData record;
    record.m_nKind = kCfgFileText;
    LONG why = 0;
    EXPECT_EQ(WriteBackWhy(record, "", why), 0);
    EXPECT_EQ(why, ERROR_INVALID_NAME);
}

// The ways a replace takes: through the handle (the NT family), by name
// with MoveFileExA, and by renames alone (Windows 95), chosen here as the
// platform's version and exports would.
struct Way {
    const char* name;
    bool throughHandle;
    bool renamesOnly;
};
constexpr Way kWays[] = {{"through the handle", true, false}, {"by name", false, false}, {"by renames", false, true}};

ReplaceFunctions FunctionsFor(const Way& way)
{
    ReplaceFunctions functions = PlatformReplaceFunctions();
    if (!way.throughHandle) {
        functions.setInformation = nullptr;
        functions.statusToError = nullptr;
    }
    if (way.renamesOnly) functions.moves.moveFileEx = nullptr;
    return functions;
}

std::string BesideFileName(const char* targetName, DWORD processId, const char* suffix, unsigned sequence = 0)
{
    char name[64];
    std::snprintf(name, sizeof name, "~vsk-%08X-%08lX-%u%s", static_cast<unsigned>(TargetNameHash(targetName)),
                  static_cast<unsigned long>(processId), sequence, suffix);
    return name;
}

// No file is removed because of its name: what a killed write left, a live
// writer's file, another target's, an old file moved aside, and a link that
// another user planted under such a name (which a delete under Wine would
// take through to the file it leads to) all stay, and so does that file.
TEST(WriteBackTest, NothingIsRemovedByItsName)
{
    for (const Way& way : kWays) {
        test::SharedFolder folder;
        const std::string killed = BesideFileName("TARGET.INI", 0x00FFFFF1, ".tmp");
        const std::string other = BesideFileName("other.ini", 0x00FFFFF1, ".tmp");
        const std::string aside = BesideFileName("target.ini", 0x00FFFFF1, ".old");
        const std::string planted = BesideFileName("target.ini", 0x00FFFFF0, ".tmp");
        // Also the names this process would take first, for both suffixes.
        const std::string next = BesideFileName("target.ini", GetCurrentProcessId(), ".tmp");
        const std::string nextAside = BesideFileName("target.ini", GetCurrentProcessId(), ".old");
        for (const std::string& name : {killed, other, aside}) test::WriteFileBytes(folder.File(name), "left");
        for (const std::string& name : {planted, next, nextAside})
            ASSERT_TRUE(folder.Planter().Run({"symlink", folder.PrivateUnix(), folder.Unix(name)}).ok) << name;
        test::WriteFileBytes(folder.File("target.ini"), "old");

        {
            CReplacingFile writing(folder.File("target.ini").c_str(), CReplacingFile::Durability::kOnDisk,
                                   FunctionsFor(way));
            EXPECT_EQ(writing.ThroughHandle(), way.throughHandle);
            const std::string temporary = writing.TemporaryPath().c_str();
            BesideName parts = {};
            ASSERT_TRUE(ParseBesideName(temporary.substr(temporary.rfind('\\') + 1).c_str(), parts)) << temporary;
            EXPECT_EQ(parts.targetHash, TargetNameHash("target.ini"));
            EXPECT_EQ(parts.processId, GetCurrentProcessId());
            EXPECT_FALSE(parts.aside);
            EXPECT_NE(temporary, folder.File(next)) << "a planted name is never opened";
            writing.File().Write("new", 3);
            writing.Replace();
        }
        EXPECT_EQ(test::ReadFileBytes(folder.File("target.ini")), "new") << way.name;
        std::vector<std::string> left = {killed, other, aside, planted, next, nextAside, "target.ini"};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(test::FileNamesIn(folder.File("")), left) << way.name;
        for (const std::string& name : {planted, next, nextAside})
            EXPECT_EQ(folder.Describe(name), "link " + folder.PrivateUnix()) << way.name << ": " << name;
        EXPECT_TRUE(folder.PrivateUntouched()) << way.name;
    }
}

// Another user swaps the temporary file while it is written: for a link to
// a foreign file, or moves it away and links to it there. The write is
// refused with its reason; the target, the foreign file and the link stay
// as they are, and nothing is deleted.
TEST(WriteBackTest, ASwappedTemporaryFileIsRefused)
{
    const struct {
        const char* swap;  // the planter's command, or null for none
        bool refused;
    } swaps[] = {
        {nullptr, false},
        {"swap", true},
        {"move-and-link", true},
    };
    for (const Way& way : kWays) {
        for (const auto& row : swaps) {
            const std::string why = std::string(way.name) + ", " + (row.swap ? row.swap : "nothing swapped");
            test::SharedFolder folder;
            const std::string target = folder.File("target.ini");
            test::WriteFileBytes(target, "old");
            CFileStatus status = {};
            status.m_mtime = CTime(1000000000);
            std::string temporaryName;
            try {
                CReplacingFile writing(target.c_str(), CReplacingFile::Durability::kOnDisk, FunctionsFor(way));
                const std::string temporary = writing.TemporaryPath().c_str();
                temporaryName = temporary.substr(temporary.rfind('\\') + 1);
                writing.File().Write("new", 3);
                if (row.swap) {
                    const std::string second = std::string(row.swap) == "swap" ? folder.PrivateUnix() : folder.Unix("away");
                    ASSERT_TRUE(folder.Planter().Run({row.swap, folder.Unix(temporaryName), second}).ok) << why;
                }
                writing.SetStatus(status);
                writing.Replace();
                EXPECT_FALSE(row.refused) << why;
            } catch (const CFileException& failure) {
                EXPECT_TRUE(row.refused) << why << ": " << failure.Reason();
                EXPECT_EQ(failure.m_lOsError, ERROR_FILE_INVALID) << why;
                EXPECT_EQ(std::string(failure.Reason()).find("another program put a link"), 0u) << failure.Reason();
            }
            EXPECT_TRUE(folder.PrivateUntouched()) << why;
            if (!row.refused) {
                EXPECT_EQ(test::ReadFileBytes(target), "new") << why;
                CFileStatus written;
                ASSERT_TRUE(CFile::GetStatus(target.c_str(), written));
                EXPECT_EQ(written.m_mtime.GetTime(), 1000000000) << why;
                EXPECT_EQ(test::FileNamesIn(folder.File("")), std::vector<std::string>{"target.ini"}) << why;
                continue;
            }
            EXPECT_EQ(test::ReadFileBytes(target), "old") << why;
            const std::string linkedTo = std::string(row.swap) == "swap" ? folder.PrivateUnix() : folder.Unix("away");
            EXPECT_EQ(folder.Describe(temporaryName), "link " + linkedTo) << why;
            if (std::string(row.swap) == "move-and-link") {
                EXPECT_EQ(folder.Describe("away"), "file 3") << why;
            }
        }
    }
}

// A target that is a link: through the handle or MoveFileExA the link
// itself is replaced (a rename never follows one); by renames alone it is
// refused, since the old file could only be removed through the file it
// leads to. Either way that file stays as it was.
TEST(WriteBackTest, ATargetThatIsALink)
{
    for (const Way& way : kWays) {
        test::SharedFolder folder;
        ASSERT_TRUE(folder.Planter().Run({"symlink", folder.PrivateUnix(), folder.Unix("target.ini")}).ok);
        try {
            CReplacingFile writing(folder.File("target.ini").c_str(), CReplacingFile::Durability::kOnDisk,
                                   FunctionsFor(way));
            writing.File().Write("new", 3);
            writing.Replace();
            EXPECT_FALSE(way.renamesOnly) << way.name;
            EXPECT_EQ(folder.Describe("target.ini"), "file 3") << way.name;
        } catch (const CFileException& failure) {
            EXPECT_TRUE(way.renamesOnly) << way.name << ": " << failure.Reason();
            EXPECT_EQ(failure.m_lOsError, ERROR_CANT_RESOLVE_FILENAME) << way.name;
            EXPECT_EQ(folder.Describe("target.ini"), "link " + folder.PrivateUnix()) << way.name;
        }
        EXPECT_TRUE(folder.PrivateUntouched()) << way.name;
        EXPECT_EQ(test::FileNamesIn(folder.File("")), std::vector<std::string>{"target.ini"}) << way.name;
    }
}

// By name, the old file moved aside goes only while the aside name still
// names it: a link put there stays, and so does what it leads to.
TEST(WriteBackTest, AnAsideNameSwappedForALinkIsNotRemoved)
{
    test::SharedFolder folder;
    const std::string target = folder.File("target.ini"), source = folder.File("source.new");
    test::WriteFileBytes(target, "old");
    test::WriteFileBytes(source, "new");
    static test::SharedFolder* swapping;
    static std::string asideSeen;
    swapping = &folder;
    asideSeen.clear();
    struct SwapAfterAside {
        static BOOL WINAPI Move(const char* from, const char* to)
        {
            if (!MoveFileA(from, to)) return FALSE;
            const std::string moved = to;
            if (moved.size() > 4 && moved.compare(moved.size() - 4, 4, ".old") == 0) {
                asideSeen = moved.substr(moved.rfind('\\') + 1);
                swapping->Planter().Run({"swap", swapping->Unix(asideSeen), swapping->PrivateUnix()});
            }
            return TRUE;
        }
    };
    MoveReplacing(source.c_str(), target.c_str(), {nullptr, SwapAfterAside::Move});
    ASSERT_FALSE(asideSeen.empty());
    EXPECT_EQ(test::ReadFileBytes(target), "new");
    EXPECT_EQ(folder.Describe(asideSeen), "link " + folder.PrivateUnix());
    EXPECT_TRUE(folder.PrivateUntouched());
}

TEST(WriteBackTest, NamesBesideATarget)
{
    const struct {
        const char* name;
        bool parsed;
        uint32_t hash;
        DWORD processId;
        bool aside;
    } rows[] = {
        {"~vsk-0123ABCD-000004D2-0.tmp", true, 0x0123ABCD, 0x4D2, false},
        {"~VSK-0123ABCD-000004D2-9999.TMP", true, 0x0123ABCD, 0x4D2, false},
        {"~vsk-0123ABCD-000004D2-17.old", true, 0x0123ABCD, 0x4D2, true},
        {"~vsk-0123ABCD-000004D2-.tmp", false, 0, 0, false},
        {"~vsk-0123ABCD-000004D2-12345.tmp", false, 0, 0, false},
        {"~vsk-0123abcd-000004D2-0.tmp", false, 0, 0, false},
        {"~vsk-0123ABC-000004D2-0.tmp", false, 0, 0, false},
        {"~vsk-0123ABCD-000004D2-0.tmp.txt", false, 0, 0, false},
        {"vsk1A2B.tmp", false, 0, 0, false},
        {"target.ini", false, 0, 0, false},
    };
    for (const auto& row : rows) {
        BesideName parts = {};
        EXPECT_EQ(ParseBesideName(row.name, parts), row.parsed) << row.name;
        if (!row.parsed) continue;
        EXPECT_EQ(parts.targetHash, row.hash) << row.name;
        EXPECT_EQ(parts.processId, row.processId) << row.name;
        EXPECT_EQ(parts.aside, row.aside) << row.name;
    }
    EXPECT_EQ(TargetNameHash("Win.Ini"), TargetNameHash("WIN.INI"));

    // Only an aside name tells where an old target is kept.
    const char* target = "C:\\app\\app.ini";
    const struct {
        const char* fileName;
        const char* keptAs;
    } failures[] = {
        {"C:\\app\\~vsk-0123ABCD-000004D2-0.old", "C:\\app\\~vsk-0123ABCD-000004D2-0.old"},
        {"C:\\app\\~vsk-0123ABCD-000004D2-0.tmp", ""},
        {"C:\\app\\app.ini", ""},
        {"", ""},
    };
    for (const auto& row : failures) {
        const CFileException failure(CFileException::accessDenied, ERROR_ACCESS_DENIED, row.fileName);
        EXPECT_STREQ(OldTargetKeptAs(failure, target), row.keptAs) << row.fileName;
    }
    EXPECT_NE(TargetNameHash("win.ini"), TargetNameHash("win.in"));
}

// A target of 247 to 259 characters whose folder leaves no room for a
// temporary name of its long form: the name is made in the short form.
TEST(WriteBackTest, EveryTargetWhosePathFitsCanBeWritten)
{
    test::ScratchDir dir;
    std::string folder = dir.Path();
    const size_t folderLength = 246;  // with its backslash: names of 1 to 13 characters fit
    while (folder.size() < folderLength) {
        folder += std::string(std::min<size_t>(40, folderLength - folder.size() - 1), 'f') + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size() << ": " << GetLastError();
    }
    ASSERT_EQ(folder.size(), folderLength);
    CCfgFileData record;
    record.m_nKind = kCfgFileText;
    record.m_saLines.Add(CString("x"));
    for (size_t length = 247; length < MAX_PATH; ++length) {
        const std::string target = folder + std::string(length - folder.size(), 'n');
        LONG why = 0;
        ASSERT_EQ(WriteBackWhy(record, target, why), 1) << length << ": " << why;
        EXPECT_EQ(test::ReadFileBytes(target), "x\r\n") << length;
        ASSERT_EQ(WriteBackWhy(record, target, why), 1) << length << " again, over the file";
    }
    EXPECT_EQ(test::FileNamesIn(folder).size(), static_cast<size_t>(MAX_PATH - 247)) << "no temporary file left";
    LONG why = 0;
    EXPECT_EQ(WriteBackWhy(record, folder + std::string(MAX_PATH - folder.size(), 'n'), why), 0);
    EXPECT_EQ(why, ERROR_FILENAME_EXCED_RANGE);
    // In a long folder that does not exist it is the folder that is missing.
    EXPECT_EQ(WriteBackWhy(record, folder.substr(0, folder.size() - 2) + "g\\n", why), 0);
    EXPECT_EQ(why, ERROR_PATH_NOT_FOUND);
}

// What the host asks before a record is written back: whether its lines,
// or its bytes, give the file it was captured from.
TEST(WriteBackTest, RecordsAgainstTheCapturedFile)
{
    test::ScratchDir dir;
    const struct {
        const char* why;
        std::string bytes;
        RecordAgainstFile expected;
    } rows[] = {
        {"CR-LF ends", "a\r\nb\r\n", RecordAgainstFile::gives},
        {"empty", "", RecordAgainstFile::gives},
        {"LF ends", "a\nb\n", RecordAgainstFile::differs},
        {"CR ends", "a\rb\r", RecordAgainstFile::differs},
        {"no end after the last line", "a\r\nb", RecordAgainstFile::differs},
        {"a line captured in pieces of 1,023 bytes", std::string(3000, 'L') + "\r\n", RecordAgainstFile::gives},
        {"a line of exactly 1,023 bytes before another reads as cut",
         std::string(1023, 'L') + "\r\nb\r\n", RecordAgainstFile::differs},
    };
    for (const auto& row : rows) {
        test::WriteFileBytes(dir.File("in.ini"), row.bytes);
        std::unique_ptr<CCfgFileData> record(CaptureCandidate(dir.File("in.ini").c_str()));
        EXPECT_TRUE(HasCapturedSize(*record)) << row.why;
        EXPECT_EQ(CompareWithCapturedFile(*record), row.expected) << row.why;
    }
    // Bytes give the file, unless it changed while it was read.
    test::WriteFileBytes(dir.File("in.bin"), "a\nb");
    std::unique_ptr<CCfgFileData> bytes(CaptureCandidate(("<BIN>" + dir.File("in.bin")).c_str()));
    EXPECT_EQ(CompareWithCapturedFile(*bytes), RecordAgainstFile::gives);
    bytes->m_Status.m_size = 5;  // it grew after its length was taken
    EXPECT_EQ(CompareWithCapturedFile(*bytes), RecordAgainstFile::differs);

    // A record made without reading a file has no size to hold to.
    CCfgFileData made;
    made.m_nKind = kCfgFileText;
    made.m_saLines.Add(CString("x"));
    EXPECT_FALSE(HasCapturedSize(made));
    EXPECT_EQ(CompareWithCapturedFile(made), RecordAgainstFile::unknown);
    EXPECT_EQ(WriteBackSize(made), 3);
}

}  // namespace
