// The version-information reader on real files: the module's own DLL,
// Wine's, fixture DLLs with every shape of version resource, and headers
// made by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/unique_resource.h"
#include "fileinfo/executable_header.h"
#include "fileinfo/version_info.h"
#include "tests/support/test_support.h"

namespace {

std::string Fixture(const char* name) { return test::BuildDir() + "tests\\fixtures\\" + name + ".dll"; }
std::string Veskaro() { return test::BinDir() + "VESKARO.DLL"; }

std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// An MS-DOS header whose new-header offset is 64, followed by new.
std::string WithNewHeader(const std::string& newHeader)
{
    std::string bytes = "MZ" + std::string(0x3A, '\0') + Le32(64);
    return bytes + newHeader;
}

TEST(ExecutableHeaderTest, KindsOfFiles)
{
    test::ScratchDir dir;
    const struct {
        const char* name;
        std::string bytes;
        int kind;
    } rows[] = {
        {"empty", "", -1},
        {"two", "MZ", 0},                                     // too short for the offset: MS-DOS
        {"63", "MZ" + std::string(61, '\0'), 0},
        {"64", "MZ" + std::string(0x3A, '\0') + Le32(64), 0},  // offset at the end of the file
        {"text", "plain text, no header\r\n", -1},
        {"ne", WithNewHeader("NE" + std::string(60, '\0')), 1},
        {"le", WithNewHeader("LE" + std::string(60, '\0')), 2},
        {"pe-short", WithNewHeader(std::string("PE\0", 3)), 0},  // signature not read whole
        {"pe-nosig", WithNewHeader(std::string("PE\0\1", 4)), 0},
        {"negative", "MZ" + std::string(0x3A, '\0') + Le32(0x80000000u), -1},
    };
    for (const auto& row : rows) {
        test::WriteFileBytes(dir.File(row.name), row.bytes);
        EXPECT_EQ(GetExecutableType(dir.File(row.name).c_str()), row.kind) << row.name;
    }
    EXPECT_EQ(GetExecutableType(dir.File("missing").c_str()), -1);
    EXPECT_EQ(GetExecutableType(dir.Path().c_str()), -1);
    EXPECT_EQ(GetExecutableType(Veskaro().c_str()), 3);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(GetExecutableType((std::string(system) + "\\kernel32.dll").c_str()), 3);
}

TEST(ExecutableHeaderTest, ChecksumAndTimeStampOfAPEImage)
{
    const std::string bytes = test::ReadFileBytes(Veskaro());
    uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 0x3C, 4);
    uint32_t stamp = 0, sum = 0;
    std::memcpy(&stamp, bytes.data() + offset + 8, 4);
    std::memcpy(&sum, bytes.data() + offset + 0x58, 4);
    DWORD checksum = 1, timeStamp = 1;
    EXPECT_EQ(GetPEChecksum(Veskaro().c_str(), &checksum), 1);
    EXPECT_EQ(GetPETimeStamp(Veskaro().c_str(), &timeStamp), 1);
    EXPECT_EQ(checksum, sum);
    EXPECT_EQ(timeStamp, stamp);

    // An NE file has neither; the outputs stay as they were.
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("ne"), WithNewHeader("NE" + std::string(100, '\0')));
    checksum = 77;
    EXPECT_EQ(GetPEChecksum(dir.File("ne").c_str(), &checksum), 0);
    EXPECT_EQ(checksum, 77u);
}

TEST(ExecutableHeaderTest, UnreachableNewHeaderIsLogged)
{
    test::ScratchDir dir;
    const std::string log = dir.File("tirvane.log");
    SetEnvironmentVariableA("TIRVANE_LOG", log.c_str());
    UniqueLibrary core(LoadLibraryA((test::StageDir("core") + "TIRVANE.DLL").c_str()));
    const std::string path = dir.File("negative.exe");
    test::WriteFileBytes(path, "MZ" + std::string(0x3A, '\0') + Le32(0xFFFFFF00u));
    FILE_DETAILS details = {};
    EXPECT_EQ(GetFileDetails(path.c_str(), &details), -1);
    EXPECT_EQ(GetExecutableType(path.c_str()), -1);
    core.Reset();
    SetEnvironmentVariableA("TIRVANE_LOG", nullptr);
    const std::string line = "  File " + path + " is invalid file\r\n";
    EXPECT_EQ(test::ReadFileBytes(log), line + line);
}

TEST(VersionInfoTest, NumbersOfTheModuleAndFixtures)
{
    DWORD v[4] = {9, 9, 9, 9};
    EXPECT_EQ(GetFileVersionNumbers(Veskaro().c_str(), &v[0], &v[1], &v[2], &v[3]), 1);
    EXPECT_EQ(v[0] * 1000000 + v[1] * 10000 + v[2] * 100 + v[3], 3201023u);
    EXPECT_EQ(GetFileVersionNumbers(Fixture("version_full").c_str(), &v[0], &v[1], &v[2], &v[3]), 1);
    EXPECT_EQ(v[3], 4u);

    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("text.txt"), "x");
    v[0] = 9;
    EXPECT_EQ(GetFileVersionNumbers(dir.File("text.txt").c_str(), &v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ(v[0], 0u);
}

TEST(VersionInfoTest, TranslationAndItsFallbacks)
{
    const struct {
        const char* fixture;
        WORD language, codePage;
    } rows[] = {
        {"version_full", 0x0409, 0x04B0},
        {"version_04b0", 0x0409, 0x04B0},
        {"version_04e4", 0x0409, 0x04E4},
        {"version_0000", 0x0409, 0x0000},
        {"version_japanese", 0x0411, 0x03A4},
    };
    for (const auto& row : rows) {
        WORD language = 1, codePage = 1;
        EXPECT_EQ(GetVersionTranslation(Fixture(row.fixture).c_str(), &language, &codePage), 1) << row.fixture;
        EXPECT_EQ(language, row.language) << row.fixture;
        EXPECT_EQ(codePage, row.codePage) << row.fixture;
    }
}

TEST(VersionInfoTest, VersionFromText)
{
    const struct {
        const char* fixture;
        int expected[4];
    } rows[] = {
        {"version_full", {5, 1, 2600, 2180}},  // "5.1.2600.2180 (remark)"
        {"version_04e4", {1, 0, 0, 1}},        // "1, 0, 0, 1"
        {"version_0000", {3, 20, 0, 0}},       // "3.20"
    };
    for (const auto& row : rows) {
        int v[4] = {9, 9, 9, 9};
        EXPECT_EQ(GetFileVersionFromText(Fixture(row.fixture).c_str(), &v[0], &v[1], &v[2], &v[3]), 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], row.expected[i]) << row.fixture << " field " << i;
    }
}

TEST(VersionInfoTest, ParseFileVersionTextTable)
{
    const struct {
        const char* text;
        uint32_t major, minor, build, revision;
    } rows[] = {
        {"5.1.2600.2180 (remark)", 5, 1, 2600, 2180},
        {"1, 0, 0, 1", 1, 0, 0, 1},
        {"1 ,2,3 , 4", 1, 2, 3, 4},
        {"3.20", 3, 20, 0, 0},
        {"7", 7, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"v1.2", 0, 0, 0, 0},
        {"1.2.3.4.5", 1, 2, 3, 4},
    };
    for (const auto& row : rows) {
        const FileVersionNumbers n = ParseFileVersionText(row.text);
        EXPECT_EQ(n.major, row.major) << row.text;
        EXPECT_EQ(n.minor, row.minor) << row.text;
        EXPECT_EQ(n.build, row.build) << row.text;
        EXPECT_EQ(n.revision, row.revision) << row.text;
    }
}

TEST(VersionInfoTest, TextGetters)
{
    char buffer[64];
    EXPECT_EQ(GetFileCompanyName(Fixture("version_full").c_str(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Marbrook");
    EXPECT_EQ(GetFileProductName(Fixture("version_full").c_str(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Meridan");
    EXPECT_EQ(GetFileLegalCopyright(Fixture("version_full").c_str(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Copyright (C) Marbrook");
    // Empty texts are found all the same.
    std::strcpy(buffer, "x");
    EXPECT_EQ(GetFileDescription(Fixture("version_empty_texts").c_str(), buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetFileComments(Fixture("version_empty_texts").c_str(), buffer, sizeof buffer), 1);
    // A missing text leaves the buffer alone.
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(GetFileComments(Fixture("version_04b0").c_str(), buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
    char eight[8];
    EXPECT_EQ(GetFileCompanyName(Fixture("version_empty_texts").c_str(), eight, sizeof eight), 1);
    EXPECT_STREQ(eight, "Marbroo");
    if (GetACP() == 932) {
        EXPECT_EQ(GetFileCompanyName(Fixture("version_japanese").c_str(), buffer, sizeof buffer), 1);
        EXPECT_EQ(std::string(buffer), test::Ansi("丸ブルック株式会社"));
    }
}

struct Details {
    FILE_DETAILS record = {};
    char texts[12][32];
    Details(int capacity = 32)
    {
        for (int i = 0; i < 12; ++i) {
            std::memset(texts[i], '#', sizeof texts[i]);
            texts[i][31] = '\0';
            record.*kFileDetailsSlots[i] = {texts[i], capacity};
        }
    }
};


// Version blocks laid out as a resource compiler writes them, to damage one
// length at a time.
struct Node {
    std::string key;
    WORD type = 1;             // 32-bit form: 0 binary, 1 text
    std::string value;         // bytes as stored
    int valueLength = -1;      // -1: from the value (WCHARs for text)
    std::vector<Node> children;
    int length = -1;           // -1: the true length
};

std::string Pad4(std::string bytes)
{
    bytes.resize((bytes.size() + 3) & ~size_t(3), '\0');
    return bytes;
}

std::string Wide(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes + std::string(2, '\0');
}

std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// wide: the 32-bit form (type word, UTF-16 keys); else the 16-bit form.
std::string Lay(const Node& node, bool wide = true)
{
    const std::string key = wide ? Wide(node.key) : node.key + std::string(1, '\0');
    std::string bytes = std::string(4, '\0') + (wide ? Le16(node.type) : std::string()) + key;
    if (!node.value.empty()) bytes = Pad4(bytes) + node.value;
    for (const Node& child : node.children) bytes = Pad4(bytes) + Lay(child, wide);
    const int valueLength = node.valueLength >= 0 ? node.valueLength
                            : wide && node.type == 1 ? int(node.value.size() / 2)
                                                     : int(node.value.size());
    const int length = node.length >= 0 ? node.length : int(bytes.size());
    return Le16(length) + Le16(valueLength) + bytes.substr(4);
}

std::string FixedRecord(uint32_t signature = 0xFEEF04BD)
{
    std::string fixed = Le32(signature) + Le32(0x00010000) + Le32(0x00030014) + Le32(0x000A0017);
    return fixed + std::string(52 - fixed.size(), '\0');
}

// VS_VERSION_INFO with a fixed record, one text and a translation; edit
// changes one piece before it is laid out.
std::string Block(void (*edit)(Node&) = nullptr, bool wide = true)
{
    Node text{"CompanyName", 1, wide ? Wide("Marbrook") : std::string("Marbrook", 9), -1, {}};
    Node table{"041104b0", 1, "", -1, {text}};
    Node strings{"StringFileInfo", 1, "", -1, {table}};
    Node translation{"Translation", 0, Le16(0x0411) + Le16(0x04B0), -1, {}};
    Node vars{"VarFileInfo", 1, "", -1, {translation}};
    Node root{"VS_VERSION_INFO", 0, FixedRecord(), -1, {strings, vars}};
    if (edit) edit(root);
    return Lay(root, wide);
}

TEST(VersionBlockTest, DamagedBlocks)
{
    const struct {
        const char* what;
        void (*edit)(Node&);
        bool holds;
    } rows[] = {
        {"as written", nullptr, true},
        {"root length 0xFFFF", [](Node& r) { r.length = 0xFFFF; }, false},
        {"root length zero", [](Node& r) { r.length = 0; }, false},
        {"root length odd", [](Node& r) { r.length = int(Lay(r).size()) - 1; }, false},
        {"root shorter than its children", [](Node& r) { r.length = int(Lay(r).size()) - 8; }, false},
        {"root no longer than its header", [](Node& r) { r.length = 6; }, false},
        {"child past its parent", [](Node& r) { r.children[0].length = 0x400; }, false},
        {"grandchild past its parent", [](Node& r) { r.children[0].children[0].length = int(Lay(r.children[0]).size()); }, false},
        {"child length zero", [](Node& r) { r.children[1].children[0].length = 0; }, false},
        {"text length odd", [](Node& r) { r.children[0].children[0].children[0].length = 33; }, false},
        {"key without its NUL", [](Node& r) { r.children[1].children[0].length = 20; }, false},
        {"binary value past its node", [](Node& r) { r.children[1].children[0].valueLength = 40; }, false},
        {"type neither text nor binary", [](Node& r) { r.children[0].type = 7; }, false},
        {"fixed record without its signature", [](Node& r) { r.value = FixedRecord(0); }, false},
        {"fixed record cut short", [](Node& r) { r.value = FixedRecord().substr(0, 20); }, false},
        {"no fixed record at all", [](Node& r) { r.value.clear(); }, true},
        {"no children", [](Node& r) { r.children.clear(); }, true},
        {"text value counted in bytes", [](Node& r) { r.children[0].children[0].children[0].valueLength = 18; }, true},
        {"nested past any real depth",
         [](Node& r) {
             Node deep{"x", 1, "", -1, {}};
             for (int i = 0; i < 12; ++i) deep = Node{"x", 1, "", -1, {deep}};
             r.children.push_back(deep);
         },
         false},
    };
    for (const auto& row : rows) {
        const std::string block = Block(row.edit);
        std::string buffer = block + std::string(block.size() + 4, '\0');  // as GetFileVersionInfoA sizes it
        EXPECT_EQ(VersionBlockHoldsTogether(buffer.data(), buffer.size()), row.holds) << row.what;
    }
    const std::string block = Block();
    EXPECT_TRUE(VersionBlockHoldsTogether(block.data(), block.size()));
    EXPECT_FALSE(VersionBlockHoldsTogether(block.data(), block.size() - 2)) << "cut short of its length";
    EXPECT_FALSE(VersionBlockHoldsTogether(block.data(), 0));
    EXPECT_FALSE(VersionBlockHoldsTogether(nullptr, 100));

    // The 16-bit form of NE files: byte keys, no type word, odd lengths.
    const std::string narrow = Block(nullptr, false);
    EXPECT_TRUE(VersionBlockHoldsTogether(narrow.data(), narrow.size()));
    const std::string narrowTooLong = Block([](Node& r) { r.length = 0x7FFF; }, false);
    EXPECT_FALSE(VersionBlockHoldsTogether(narrowTooLong.data(), narrowTooLong.size()));
    const std::string narrowChild = Block([](Node& r) { r.children[1].length = 0x300; }, false);
    EXPECT_FALSE(VersionBlockHoldsTogether(narrowChild.data(), narrowChild.size()));
}

TEST(FileDetailsTest, FlagsForEachKindOfFile)
{
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("text.txt"), "hello");
    Details text;
    EXPECT_EQ(GetFileDetails(dir.File("text.txt").c_str(), &text.record), FD_TIME | FD_SIZE);
    EXPECT_EQ(text.record.fileSize, 5u);
    EXPECT_GE(text.record.year, 1980);

    Details full;
    const int flags = GetFileDetails(Fixture("version_full").c_str(), &full.record);
    EXPECT_EQ(flags, static_cast<int>(FD_TIME | FD_FILEVERSION | FD_PRODUCTVERSION | FD_FILEVERSION_TEXT |
                                      FD_PRODUCTVERSION_TEXT | FD_TRANSLATION | FD_SIZE | FD_CHECKSUM | FD_TIMESTAMP |
                                      FD_COMMENTS | FD_COMPANYNAME | FD_PRODUCTNAME | FD_LEGALCOPYRIGHT |
                                      FD_FILEDESCRIPTION | FD_INTERNALNAME | FD_LEGALTRADEMARKS | FD_PRIVATEBUILD |
                                      FD_SPECIALBUILD));
    EXPECT_STREQ(full.record.companyName.text, "Marbrook");
    EXPECT_STREQ(full.record.fileVersion.text, "5.1.2600.2180 (remark)");
    EXPECT_EQ(full.record.productRevision, 9u);
    EXPECT_EQ(full.record.language, 0x0409);
    EXPECT_EQ(full.texts[7][0], '#');  // the spare slot is never touched

    Details empty(8);
    const int emptyFlags = GetFileDetails(Fixture("version_empty_texts").c_str(), &empty.record);
    EXPECT_TRUE(emptyFlags & FD_FILEDESCRIPTION);  // found, though empty
    EXPECT_FALSE(emptyFlags & FD_COMMENTS);         // empty: no flag
    EXPECT_TRUE(emptyFlags & FD_COMPANYNAME);       // judged before the cut
    EXPECT_STREQ(empty.record.companyName.text, "Marbroo");

    Details dos;
    test::WriteFileBytes(dir.File("dos.exe"), "MZ" + std::string(100, '\0'));
    EXPECT_EQ(GetFileDetails(dir.File("dos.exe").c_str(), &dos.record), FD_TIME | FD_SIZE);
}

TEST(FileDetailsTest, PathsLongerThanTheVersionFunctionsTake)
{
    // 300 characters: never cut to name another file.
    test::ScratchDir dir;
    std::string path = dir.Path();
    while (path.size() < 200) {
        path += std::string(40, 'd') + "\\";
        CreateDirectoryA(path.c_str(), nullptr);
    }
    path += std::string(300 - path.size() - 4, 'f') + ".dll";
    ASSERT_EQ(path.size(), 300u);
    const std::wstring wide = L"\\\\?\\" + std::wstring(path.begin(), path.end());
    const std::string fixture = Fixture("version_full");
    ASSERT_TRUE(CopyFileW(std::wstring(fixture.begin(), fixture.end()).c_str(), wide.c_str(), FALSE)) << GetLastError();
    DWORD v[4];
    EXPECT_EQ(GetFileVersionNumbers(path.c_str(), &v[0], &v[1], &v[2], &v[3]), 0);
    Details details;
    EXPECT_EQ(GetFileDetails(path.c_str(), &details.record) & (FD_FILEVERSION | FD_TRANSLATION), 0);
}

}  // namespace
