// The version-information reader on real files: the module's own DLL,
// Wine's, fixture DLLs with every shape of version resource, and headers
// made by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/unique_resource.h"
#include "fileinfo/executable_header.h"
#include "fileinfo/file_bytes.h"
#include "fileinfo/file_helpers.h"
#include "fileinfo/resource_walk.h"
#include "fileinfo/version_info.h"
#include "tests/support/test_support.h"

namespace {

// Checks the reading of version resources, executable headers and file details, from the public
// calls down to the block checker and the resource walk. Ready-made DLLs in the build folder give
// the sound cases, and damaged ones are built in memory. A Node tree becomes the bytes of a
// version block through Block and Lay, and Image and NEFile wrap such a block in a PE or NE file.
// Their tables edit a fresh file per row, compare the walk's result, then write the same bytes to
// disk and ask a public function, so both layers must agree.
std::string Fixture(const char* name) { return test::BuildDir() + "tests\\fixtures\\" + name + ".dll"; }
std::string Veskaro() { return test::BinDir() + "VESKARO.DLL"; }

// Copies the integer's own bytes, so the result is little-endian only because the host is; the
// file formats built here need that order.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// An MS-DOS header whose new-header offset is 64, followed by new.
std::string WithNewHeader(const std::string& newHeader)
{
    // "MZ" and 0x3A zeros make 0x3C bytes, where the four-byte offset field begins; with the field
    // the header is exactly 64 bytes, so newHeader starts where the offset points.
    std::string bytes = "MZ" + std::string(0x3A, '\0') + Le32(64);
    return bytes + newHeader;
}

// Expected kinds are -1 for no executable, 0 for MS-DOS, 1 for NE, 2 for LE and 3 for PE. The
// sizes in the table straddle the limits: at 63 bytes the offset field lacks its last byte, and at
// 64 it is whole but points at the file's end, both of which still count as MS-DOS. An offset with
// its top bit set gives -1 instead of falling back to 0.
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
    // A path that can't be opened as a file, whether missing or a directory, gives the same -1 as
    // a file without a known header.
    EXPECT_EQ(GetExecutableType(dir.File("missing").c_str()), -1);
    EXPECT_EQ(GetExecutableType(dir.Path().c_str()), -1);
    EXPECT_EQ(GetExecutableType(Veskaro().c_str()), 3);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(GetExecutableType((std::string(system) + "\\kernel32.dll").c_str()), 3);
}

// Reads the two fields straight from the module's bytes and compares them with what the functions
// return. Counted from the new header, the time stamp lies at 8 (4 signature bytes, then 4 into
// the file header) and the checksum at 0x58 (4 + 20 header bytes, then 64 into the optional
// header).
TEST(ExecutableHeaderTest, ChecksumAndTimeStampOfAPEImage)
{
    const std::string bytes = test::ReadFileBytes(Veskaro());
    uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 0x3C, 4);
    uint32_t stamp = 0, sum = 0;
    std::memcpy(&stamp, bytes.data() + offset + 8, 4);
    std::memcpy(&sum, bytes.data() + offset + 0x58, 4);
    // Both start at 1 so that a function which returned success without writing its output would
    // show up, even where the real field is zero.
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

// An offset of 0xFFFFFF00, negative when read as a signed number, must be refused by both calls,
// and each must add one line to the log, hence the same line expected twice.
TEST(ExecutableHeaderTest, UnreachableNewHeaderIsLogged)
{
    test::ScratchDir dir;
    const std::string log = dir.File("tirvane.log");
    // Set before the library is loaded, and removed again below so that later tests in this
    // process don't log to a scratch file.
    SetEnvironmentVariableA("TIRVANE_LOG", log.c_str());
    UniqueLibrary core(LoadLibraryA((test::StageDir("core") + "TIRVANE.DLL").c_str()));
    const std::string path = dir.File("negative.exe");
    test::WriteFileBytes(path, "MZ" + std::string(0x3A, '\0') + Le32(0xFFFFFF00u));
    FILE_DETAILS details = {};
    EXPECT_EQ(GetFileDetails(path.c_str(), &details), -1);
    EXPECT_EQ(GetExecutableType(path.c_str()), -1);
    // The library is released before the log is read back.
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
    // Set to 9 again so that the zero checked below must come from the failing call.
    v[0] = 9;
    EXPECT_EQ(GetFileVersionNumbers(dir.File("text.txt").c_str(), &v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ(v[0], 0u);
}

// Each fixture must yield a language and code page, with the call reporting success even where the
// code page is 0. The outputs start at 1, a value found in no row, so one left unwritten can't
// pass.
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

// Takes the numbers from the version string instead of the fixed record. Fields the text doesn't
// give must come back as 0, not as the 9 they start with: "3.20" gives 3, 20, 0, 0.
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

// Pins the parser's rules: a dot or a comma separates fields, blanks may stand on either side of
// it, a remark after the fourth number is ignored and so is a fifth number. Missing fields are 0,
// and text that doesn't start with a number, such as "v1.2", gives all zeros instead of being
// searched for digits.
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

// A getter's return value tells whether the text exists, not whether it has content or fitted into
// the buffer: empty and cut texts return 1, and a missing one returns 0.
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
    // "Marbrook" has eight characters, so a buffer of eight takes seven and the NUL; a cut text
    // must still be terminated.
    char eight[8];
    EXPECT_EQ(GetFileCompanyName(Fixture("version_empty_texts").c_str(), eight, sizeof eight), 1);
    EXPECT_STREQ(eight, "Marbroo");
    // The Japanese name is compared only where 932 is the ANSI code page, as other code pages may
    // have no bytes for these characters.
    if (GetACP() == 932) {
        EXPECT_EQ(GetFileCompanyName(Fixture("version_japanese").c_str(), buffer, sizeof buffer), 1);
        EXPECT_EQ(std::string(buffer), test::Ansi("丸ブルック株式会社"));
    }
}

// A FILE_DETAILS record with all twelve text slots pointing at buffers of its own. The slots point
// into this very object, so a copy would still write to the texts of the one it was copied from.
struct Details {
    FILE_DETAILS record = {};
    char texts[12][32];
    // The capacity told to the reader may be smaller than the 32 bytes really there, which lets a
    // test see the cut at 8. The '#' filling shows which slots were written, and the last byte is
    // a NUL so that an untouched slot can still be printed as a string.
    Details(int capacity = 32)
    {
        for (int i = 0; i < 12; ++i) {
            std::memset(texts[i], '#', sizeof texts[i]);
            texts[i][31] = '\0';
            // The table of member pointers decides which field gets which buffer, so texts[i]
            // belongs to slot i in the table's order.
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
    // This and length below replace only the number stated in the header. The bytes are laid out
    // in full either way, which is how a row makes a length lie about what follows it.
    int valueLength = -1;      // -1: from the value (WCHARs for text)
    std::vector<Node> children;
    int length = -1;           // -1: the true length
};

// Rounds the size up to a multiple of four with zeros: 6 bytes become 8, and 8 stay 8.
std::string Pad4(std::string bytes)
{
    bytes.resize((bytes.size() + 3) & ~size_t(3), '\0');
    return bytes;
}

// Puts a zero after each character and ends with a two-byte NUL, which is UTF-16 for ASCII input
// only: "AB" becomes six bytes.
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
    // Four zero bytes hold the place of the length and value length, so that padding comes out
    // right before either is known; the return below swaps them for the real words.
    std::string bytes = std::string(4, '\0') + (wide ? Le16(node.type) : std::string()) + key;
    if (!node.value.empty()) bytes = Pad4(bytes) + node.value;
    for (const Node& child : node.children) bytes = Pad4(bytes) + Lay(child, wide);
    // In the 32-bit form a text value is counted in WCHARs with its NUL, so "Marbrook" takes 18
    // bytes and states 9. Binary values, and both kinds in the 16-bit form, are counted in bytes.
    const int valueLength = node.valueLength >= 0 ? node.valueLength
                            : wide && node.type == 1 ? int(node.value.size() / 2)
                                                     : int(node.value.size());
    const int length = node.length >= 0 ? node.length : int(bytes.size());
    return Le16(length) + Le16(valueLength) + bytes.substr(4);
}

// The 52 bytes of the fixed record: signature, structure version 1.0, then the file version in two
// halves, 0x00030014 for 3.20 and 0x000A0017 for 10.23. The rest is zero. Tests that read numbers
// from hand-made images expect 3201023 because of these values.
std::string FixedRecord(uint32_t signature = 0xFEEF04BD)
{
    std::string fixed = Le32(signature) + Le32(0x00010000) + Le32(0x00030014) + Le32(0x000A0017);
    return fixed + std::string(52 - fixed.size(), '\0');
}

// VS_VERSION_INFO with a fixed record, one text and a translation; edit
// changes one piece before it is laid out.
std::string Block(void (*edit)(Node&) = nullptr, bool wide = true)
{
    // The narrow value is built with a count of 9 so that its NUL is stored too, as Wide does for
    // the other form.
    Node text{"CompanyName", 1, wide ? Wide("Marbrook") : std::string("Marbrook", 9), -1, {}};
    Node table{"041104b0", 1, "", -1, {text}};
    Node strings{"StringFileInfo", 1, "", -1, {table}};
    Node translation{"Translation", 0, Le16(0x0411) + Le16(0x04B0), -1, {}};
    Node vars{"VarFileInfo", 1, "", -1, {translation}};
    Node root{"VS_VERSION_INFO", 0, FixedRecord(), -1, {strings, vars}};
    if (edit) edit(root);
    return Lay(root, wide);
}

// Each row breaks one rule of the block's nesting, and the check must refuse it; the rows marked
// true are departures it must tolerate. Stated lengths are judged against the parent: the
// grandchild row claims 110 bytes where 74 are left after the parent's header and key. A length of
// 20 leaves 14 bytes for the key "Translation", seven characters and no NUL. A value length of 40
// would run from 32 to 72 in a node of 36. Edits that call Lay(r) do so while the length is still
// -1, so they start from the true size.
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
             // Makes a chain of 13 nodes, one in another, with sound lengths throughout, so that
             // only a limit on depth can refuse it.
             Node deep{"x", 1, "", -1, {}};
             for (int i = 0; i < 12; ++i) deep = Node{"x", 1, "", -1, {deep}};
             r.children.push_back(deep);
         },
         false},
    };
    for (const auto& row : rows) {
        const std::string block = Block(row.edit);
        // With the zeros behind it the buffer is larger than the block, so a check that looked
        // only at the end of the buffer would let some wrong lengths through, such as 271 or 264
        // for a root of 272 bytes.
        std::string buffer = block + std::string(block.size() + 4, '\0');  // as GetFileVersionInfoA sizes it
        EXPECT_EQ(VersionBlockHoldsTogether(buffer.data(), buffer.size()), row.holds) << row.what;
    }
    const std::string block = Block();
    EXPECT_TRUE(VersionBlockHoldsTogether(block.data(), block.size()));
    // The root states 272 bytes and the buffer now has 270, so the length must be held against the
    // size passed in.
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

// Overwrites two bytes in place, keeping the low 16 bits of v. The bytes must already be there: an
// edit that shortens the image has to do so after its last Put16 or Put32.
void Put16(std::string& bytes, size_t at, uint32_t v) { bytes.replace(at, 2, Le16(int(v))); }
void Put32(std::string& bytes, size_t at, uint32_t v) { bytes.replace(at, 4, Le32(v)); }

// A 32-bit DLL image made by hand, laid out as linkers lay one out: .text,
// then .rsrc holding a resource directory of one version resource (type 16,
// name 1, and `languages` languages sharing one block). The fields rows
// damage are named by their file offsets.
struct Image {
    // The optional header follows the 4 signature bytes and the 20 of the file header, and the
    // section table follows its 0xE0 bytes: 0x58 + 0xE0 = 0x138.
    static constexpr uint32_t kNewHeader = 0x40, kOptional = 0x58, kSections = 0x138;
    static constexpr uint32_t kText = kSections, kRsrc = kSections + 40;
    static constexpr uint32_t kRsrcRva = 0x2000, kRsrcRaw = 0x400;
    // The three directory levels lie one after another, each a 16-byte header and then its 8-byte
    // entries. With one entry in the root and one in the names, the names start at 0x18 from the
    // root and the languages at 0x30.
    static constexpr uint32_t kRoot = kRsrcRaw, kTypeEntry = kRoot + 16, kNames = kRoot + 0x18;
    static constexpr uint32_t kNameEntry = kNames + 16, kLanguages = kRoot + 0x30, kLanguageEntry = kLanguages + 16;
    uint32_t dataEntry = 0, data = 0, dataSize = 0;
    std::string bytes;

    // With one language the data entry is at 0x448 and the 272-byte block at 0x458, which makes
    // .rsrc 0x168 bytes long, 0x200 in the file and one page in memory; the image size is then
    // 0x3000. Everything behind the language entries moves by 8 bytes for each further language,
    // which is why these offsets are members and not constants.
    explicit Image(int languages = 1)
    {
        const std::string block = Block();
        dataEntry = kLanguageEntry + 8 * languages;
        data = dataEntry + 16;
        dataSize = uint32_t(block.size());
        const uint32_t rsrcSize = data + dataSize - kRsrcRaw;
        const uint32_t rsrcRawSize = (rsrcSize + 0x1FF) & ~0x1FFu;
        const uint32_t imageSize = kRsrcRva + ((rsrcSize + 0xFFF) & ~0xFFFu);
        bytes = WithNewHeader("PE" + std::string(2, '\0'));
        // All the space is made here, zero-filled, so the writes below only replace bytes and
        // fields not mentioned stay zero. The file ends with the raw data of .rsrc.
        bytes.resize(kRsrcRaw + rsrcRawSize, '\0');
        Put16(bytes, kNewHeader + 4, 0x14C);           // i386
        Put16(bytes, kNewHeader + 6, 2);               // sections
        Put16(bytes, kNewHeader + 20, 0xE0);           // optional header size
        Put16(bytes, kNewHeader + 22, 0x2102);         // DLL, 32-bit, executable
        Put16(bytes, kOptional, 0x10B);
        Put32(bytes, kOptional + 28, 0x10000000);      // image base
        Put32(bytes, kOptional + 32, 0x1000);          // section alignment
        Put32(bytes, kOptional + 36, 0x200);           // file alignment
        Put16(bytes, kOptional + 40, 4);               // operating system version
        Put16(bytes, kOptional + 48, 4);               // subsystem version
        Put32(bytes, kOptional + 56, imageSize);
        Put32(bytes, kOptional + 60, 0x200);           // headers
        Put16(bytes, kOptional + 68, 2);               // subsystem: GUI
        Put32(bytes, kOptional + 92, 16);              // data directories
        Put32(bytes, kOptional + 96 + 16, kRsrcRva);   // resource directory
        Put32(bytes, kOptional + 96 + 20, rsrcSize);
        bytes.replace(kText, 5, ".text");
        // The virtual size 0x100 is half the raw size 0x200 on purpose of one row below: RVA
        // 0x1100 has bytes in the file but lies past the section in memory. The section ends at
        // 0x1100 and .rsrc starts at 0x2000, which leaves a gap for data in no section.
        Put32(bytes, kText + 8, 0x100);
        Put32(bytes, kText + 12, 0x1000);
        Put32(bytes, kText + 16, 0x200);
        Put32(bytes, kText + 20, 0x200);
        Put32(bytes, kText + 36, 0x60000020);
        bytes.replace(kRsrc, 5, ".rsrc");
        Put32(bytes, kRsrc + 8, rsrcSize);
        Put32(bytes, kRsrc + 12, kRsrcRva);
        Put32(bytes, kRsrc + 16, rsrcRawSize);
        Put32(bytes, kRsrc + 20, kRsrcRaw);
        Put32(bytes, kRsrc + 36, 0x40000040);
        bytes[0x200] = '\xC3';
        // The word at 14 counts entries with numeric ids, and the one at 12, left zero here,
        // counts named entries, which come first. One row moves the count from the one to the
        // other to turn the same entry into a named type.
        Put16(bytes, kRoot + 14, 1);
        Put32(bytes, kTypeEntry, 16);
        // The top bit marks an entry that leads to another directory, and the rest is an offset
        // from the root, not from the entry: 0x80000018 for the names. The language entries below
        // lack the bit and so lead to the data entry.
        Put32(bytes, kTypeEntry + 4, 0x80000000u | (kNames - kRoot));
        Put16(bytes, kNames + 14, 1);
        Put32(bytes, kNameEntry, 1);
        Put32(bytes, kNameEntry + 4, 0x80000000u | (kLanguages - kRoot));
        Put16(bytes, kLanguages + 14, uint32_t(languages));
        for (int i = 0; i < languages; ++i) {
            // Languages count up from 0x409, so the entries are distinct and in ascending order
            // while sharing one data entry.
            Put32(bytes, kLanguageEntry + 8 * i, 0x409 + i);
            Put32(bytes, kLanguageEntry + 8 * i + 4, dataEntry - kRoot);
        }
        // The data entry holds an RVA, unlike the offsets from the root in the directories: file
        // offset 0x458 is 0x58 into .rsrc, so it states 0x2058.
        Put32(bytes, dataEntry, kRsrcRva + (data - kRsrcRaw));
        Put32(bytes, dataEntry + 4, dataSize);
        bytes.replace(data, block.size(), block);
    }
};

// Walks bytes held in memory. Places come back as offsets into the bytes, so callers can compare
// them with the offsets the builders used.
VersionResourceWalk Walk(const std::string& bytes)
{
    MemoryBytes source(bytes.data(), bytes.size());
    return WalkVersionResources(source);
}

// Each damage the platform's resource look-up would read past, taken by
// the walk for what it is, on the image in memory and (end to end) as a
// file handed to the version reader: no fault, and version information
// only where the walk found it.
TEST(ResourceWalkTest, DamagedDirectoriesOfA32BitImage)
{
    using R = ResourceWalkResult;
    // The expected result tells which check must stop the walk. An RVA of 0x1800 falls between
    // .text and .rsrc. A .text of 0x1800 bytes from 0x1000 reaches 0x2800, over the start of
    // .rsrc. An entry value of 0x80000000 is a directory at offset 0, the root, hence a cycle.
    // With two data directories the resource one, third in the list, doesn't exist, which is no
    // damage but simply no version; the same goes for a missing or named version type.
    const struct {
        const char* what;
        void (*edit)(Image&);
        R result;
    } rows[] = {
        {"as built", nullptr, R::kFound},
        {"data entry's RVA far past the image", [](Image& i) { Put32(i.bytes, i.dataEntry, 0x3D000000); }, R::kDataOutside},
        {"data size past the section's raw data", [](Image& i) { Put32(i.bytes, i.dataEntry + 4, 0x1000); }, R::kDataOutside},
        {"data size 0x7FFFFFFF", [](Image& i) { Put32(i.bytes, i.dataEntry + 4, 0x7FFFFFFF); }, R::kDataOutside},
        {"data past its section's virtual size (raw data longer)",
         [](Image& i) { Put32(i.bytes, i.dataEntry, 0x1100); Put32(i.bytes, i.dataEntry + 4, 0x80); }, R::kDataOutside},
        {"data in a section whose raw data lies past the file",
         [](Image& i) { Put32(i.bytes, Image::kText + 20, 0x100000); Put32(i.bytes, i.dataEntry, 0x1000); Put32(i.bytes, i.dataEntry + 4, 0x10); },
         R::kDataOutside},
        {"data in no section", [](Image& i) { Put32(i.bytes, i.dataEntry, 0x1800); }, R::kDataOutside},
        {"file ends inside the version block", [](Image& i) { i.bytes.resize(i.data + 8); }, R::kDataOutside},
        {"file ends inside the directory", [](Image& i) { i.bytes.resize(Image::kLanguages + 4); }, R::kDirectoryOutside},
        {"root in no section", [](Image& i) { Put32(i.bytes, Image::kOptional + 112, 0x5000); }, R::kDirectoryOutside},
        {"resource section overlapping another", [](Image& i) { Put32(i.bytes, Image::kText + 8, 0x1800); }, R::kDirectoryOutside},
        {"image size short of the directory", [](Image& i) { Put32(i.bytes, Image::kOptional + 56, Image::kRsrcRva + 8); },
         R::kDirectoryOutside},
        {"root entry count past the section", [](Image& i) { Put16(i.bytes, Image::kRoot + 14, 0xFFFF); }, R::kDirectoryOutside},
        {"name directory past the section", [](Image& i) { Put32(i.bytes, Image::kTypeEntry + 4, 0xFFFFFFF0u); },
         R::kDirectoryOutside},
        {"language count past the section", [](Image& i) { Put16(i.bytes, Image::kLanguages + 12, 0x8000); },
         R::kDirectoryOutside},
        {"data entry past the section", [](Image& i) { Put32(i.bytes, Image::kLanguageEntry + 4, 0x7FFFFFF0); },
         R::kDirectoryOutside},
        {"names lead back to the root", [](Image& i) { Put32(i.bytes, Image::kTypeEntry + 4, 0x80000000u); }, R::kCycle},
        {"languages lead back to the names",
         [](Image& i) { Put32(i.bytes, Image::kNameEntry + 4, 0x80000000u | (Image::kNames - Image::kRoot)); }, R::kCycle},
        {"languages lead back to the root", [](Image& i) { Put32(i.bytes, Image::kNameEntry + 4, 0x80000000u); }, R::kCycle},
        {"type entry a data entry", [](Image& i) { Put32(i.bytes, Image::kTypeEntry + 4, i.dataEntry - Image::kRoot); },
         R::kNotThreeLevels},
        {"name entry a data entry", [](Image& i) { Put32(i.bytes, Image::kNameEntry + 4, i.dataEntry - Image::kRoot); },
         R::kNotThreeLevels},
        {"language entry a directory",
         [](Image& i) { Put32(i.bytes, Image::kLanguageEntry + 4, 0x80000000u | (Image::kLanguages - Image::kRoot)); },
         R::kNotThreeLevels},
        {"section table past the file", [](Image& i) { Put16(i.bytes, Image::kNewHeader + 6, 0xFFFF); }, R::kHeadersOutside},
        {"file ends inside the section table", [](Image& i) { i.bytes.resize(Image::kSections + 20); }, R::kHeadersOutside},
        {"no resource directory", [](Image& i) { Put32(i.bytes, Image::kOptional + 112, 0); }, R::kNoVersion},
        {"two data directories only", [](Image& i) { Put32(i.bytes, Image::kOptional + 92, 2); }, R::kNoVersion},
        {"no version type (icons only)", [](Image& i) { Put32(i.bytes, Image::kTypeEntry, 3); }, R::kNoVersion},
        {"version type named, not numbered",
         [](Image& i) { Put16(i.bytes, Image::kRoot + 12, 1); Put16(i.bytes, Image::kRoot + 14, 0); }, R::kNoVersion},
    };
    test::ScratchDir dir;
    int number = 0;
    for (const auto& row : rows) {
        // A fresh image for each row, since the edits change it in place and would otherwise add
        // up.
        Image image;
        if (row.edit) row.edit(image);
        const VersionResourceWalk walk = Walk(image.bytes);
        EXPECT_EQ(int(walk.result), int(row.result)) << row.what;
        // Places are given only with kFound; a walk stopped half-way must not leave any behind.
        EXPECT_EQ(walk.places.size(), row.result == R::kFound ? 1u : 0u) << row.what;

        // The numbering gives every row a path of its own.
        const std::string path = dir.File("image" + std::to_string(++number) + ".dll");
        test::WriteFileBytes(path, image.bytes);
        DWORD v[4] = {9, 9, 9, 9};
        EXPECT_EQ(GetFileVersionNumbers(path.c_str(), &v[0], &v[1], &v[2], &v[3]), row.result == R::kFound ? 1 : 0) << row.what;
    }

    // On the undamaged image the walk must give the exact positions: 0x448 for the data entry,
    // 0x458 for the block and 272 for its size.
    Image image;
    const VersionResourceWalk walk = Walk(image.bytes);
    ASSERT_EQ(walk.places.size(), 1u);
    EXPECT_EQ(walk.places[0].recordOffset, image.dataEntry);
    EXPECT_EQ(walk.places[0].dataOffset, image.data);
    EXPECT_EQ(walk.places[0].size, image.dataSize);
    DWORD v[4] = {};
    const std::string path = dir.File("image.dll");
    test::WriteFileBytes(path, image.bytes);
    ASSERT_EQ(GetFileVersionNumbers(path.c_str(), &v[0], &v[1], &v[2], &v[3]), 1);
    EXPECT_EQ(v[0] * 1000000 + v[1] * 10000 + v[2] * 100 + v[3], 3201023u);

    // Every language is walked; a directory larger than any real one is not.
    EXPECT_EQ(Walk(Image(3).bytes).places.size(), 3u);
    // The 1100 entries, 8800 bytes, lie wholly inside the section, which grows with them, so the
    // refusal can come from their number alone and not from a bound.
    EXPECT_EQ(int(Walk(Image(1100).bytes).result), int(R::kTooManyEntries));
    EXPECT_EQ(int(Walk("MZ").result), int(R::kNoVersion));
    EXPECT_EQ(int(Walk("").result), int(R::kNoVersion));
}

// A 16-bit executable made by hand: the NE header at 0x40, its resource
// table (alignment shift 4, one version resource, the end of the types),
// then the 16-bit version block at 0x100.
struct NEFile {
    // The table is a shift word, then an 8-byte type record, one 12-byte name record and the zero
    // word that ends the types: 0x80, 0x82, 0x8A and 0x96. Moving one of them moves those after
    // it, since each is derived from the one before.
    static constexpr uint32_t kNewHeader = 0x40, kTable = 0x80;
    static constexpr uint32_t kType = kTable + 2, kName = kType + 8, kEnd = kName + 12, kData = 0x100;
    std::string bytes;

    NEFile()
    {
        const std::string block = Block(nullptr, false);
        bytes = WithNewHeader("NE" + std::string(62, '\0'));
        // The data is filled up to whole units of 16 bytes: the 172-byte block takes 176, so the
        // file ends at 0x1B0, exactly where the stated length ends.
        bytes.resize(kData + ((block.size() + 15) & ~size_t(15)), '\0');
        // Both offsets count from the NE header, not from the file's start. The second, to the
        // resident names, also marks where the resource table ends, here 0x98, just behind the end
        // word.
        Put16(bytes, kNewHeader + 0x24, kTable - kNewHeader);
        Put16(bytes, kNewHeader + 0x26, kEnd + 2 - kNewHeader);
        Put16(bytes, kTable, 4);
        // The top bit marks a numeric type, so this is 16, the version type.
        Put16(bytes, kType, 0x8010);
        Put16(bytes, kType + 2, 1);
        // Position and length are stored in units of 1 << 4 bytes: 0x100 becomes 0x10 and the
        // padded 176 bytes become 11.
        Put16(bytes, kName, kData >> 4);
        Put16(bytes, kName + 2, uint32_t((block.size() + 15) >> 4));
        Put16(bytes, kName + 4, 0x30);
        Put16(bytes, kName + 6, 0x8001);
        bytes.replace(kData, block.size(), block);
    }
};

TEST(ResourceWalkTest, DamagedResourceTablesOfA16BitExecutable)
{
    using R = ResourceWalkResult;
    // The damage is measured against the table's end at 0x98. Drawing the end in by two bytes
    // leaves out the zero word, so the types have no end. Two name records from 0x8A would reach
    // 0xA2, past the table. A shift of 20 looks possible, but 0x1000 << 20 is 4 GiB, past 32 bits,
    // so the shift must be judged together with the value. Resident names at the same offset as
    // the table mean it is empty, which is no damage.
    const struct {
        const char* what;
        void (*edit)(NEFile&);
        R result;
    } rows[] = {
        {"as built", nullptr, R::kFound},
        {"types without their end", [](NEFile& f) { Put16(f.bytes, NEFile::kNewHeader + 0x26, NEFile::kEnd - NEFile::kNewHeader); },
         R::kTypeListUnended},
        {"a type of 65535 names and no end",
         [](NEFile& f) { Put16(f.bytes, NEFile::kType, 0x1234); Put16(f.bytes, NEFile::kType + 2, 0xFFFF); }, R::kDirectoryOutside},
        {"version names past the table", [](NEFile& f) { Put16(f.bytes, NEFile::kType + 2, 2); }, R::kDirectoryOutside},
        {"version data past the file", [](NEFile& f) { Put16(f.bytes, NEFile::kName, 0xFFFF); }, R::kDataOutside},
        {"version length past the file", [](NEFile& f) { Put16(f.bytes, NEFile::kName + 2, 0x100); }, R::kDataOutside},
        {"alignment shift 32", [](NEFile& f) { Put16(f.bytes, NEFile::kTable, 32); }, R::kShiftTooLarge},
        {"alignment shift 20: past 4 GiB", [](NEFile& f) { Put16(f.bytes, NEFile::kTable, 20); Put16(f.bytes, NEFile::kName, 0x1000); },
         R::kShiftTooLarge},
        {"resident names before the resources", [](NEFile& f) { Put16(f.bytes, NEFile::kNewHeader + 0x26, 0x10); },
         R::kHeadersOutside},
        {"resource table past the file",
         [](NEFile& f) { Put16(f.bytes, NEFile::kNewHeader + 0x24, 0xFF00); Put16(f.bytes, NEFile::kNewHeader + 0x26, 0xFF20); },
         R::kHeadersOutside},
        {"header cut by the file's end", [](NEFile& f) { f.bytes.resize(NEFile::kNewHeader + 0x30); }, R::kHeadersOutside},
        {"no resources", [](NEFile& f) { Put16(f.bytes, NEFile::kNewHeader + 0x26, NEFile::kTable - NEFile::kNewHeader); },
         R::kNoVersion},
        {"no version type", [](NEFile& f) { Put16(f.bytes, NEFile::kType, 0x800E); }, R::kNoVersion},
    };
    test::ScratchDir dir;
    int number = 0;
    for (const auto& row : rows) {
        NEFile file;
        if (row.edit) row.edit(file);
        const VersionResourceWalk walk = Walk(file.bytes);
        EXPECT_EQ(int(walk.result), int(row.result)) << row.what;

        const std::string path = dir.File("ne" + std::to_string(++number) + ".exe");
        test::WriteFileBytes(path, file.bytes);
        // Filled beforehand to show that a refused file leaves the caller's buffer alone, while
        // "Marbrook" shows that the 16-bit block is read to its text.
        char company[32] = "untouched";
        EXPECT_EQ(GetFileCompanyName(path.c_str(), company, sizeof company), row.result == R::kFound ? 1 : 0) << row.what;
        EXPECT_STREQ(company, row.result == R::kFound ? "Marbrook" : "untouched") << row.what;
    }
    const VersionResourceWalk walk = Walk(NEFile().bytes);
    ASSERT_EQ(walk.places.size(), 1u);
    EXPECT_EQ(walk.places[0].recordOffset, NEFile::kName);
    EXPECT_EQ(walk.places[0].dataOffset, NEFile::kData);
}

// Every DLL of the prefix's system folder that version.dll reads a version
// from walks, through the file itself, to a block that starts as the one
// version.dll delivers; none of them is taken for damaged.
TEST(ResourceWalkTest, TheSystemFolderWalks)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    WIN32_FIND_DATAA found;
    // Must hold a valid search before the loop, as the do-while uses found before it asks for the
    // next file.
    UniqueFindHandle search(FindFirstFileA((std::string(system) + "\\*.dll").c_str(), &found));
    ASSERT_TRUE(search);
    int withVersion = 0;
    do {
        const std::string path = std::string(system) + "\\" + found.cFileName;
        UniqueFileHandle file = OpenFileReadOnly(path.c_str());
        // Files that can't be opened are passed over. In a do-while, continue goes on to the
        // condition, so FindNextFileA still moves the search forward.
        if (!file) continue;
        FileBytes bytes(file.Get());
        const VersionResourceWalk walk = WalkVersionResources(bytes);
        EXPECT_TRUE(walk.result == ResourceWalkResult::kFound || walk.result == ResourceWalkResult::kNoVersion)
            << path << ": " << int(walk.result);
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        if (size == 0) continue;
        ++withVersion;
        // Checked in one direction only: where version.dll reports a size the walk must have found
        // a version, but a walk that finds one where version.dll doesn't is let through.
        ASSERT_EQ(int(walk.result), int(ResourceWalkResult::kFound)) << path;
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data())) << path;
        // Six bytes of length, value length and type, then the 15 UTF-16 characters of the key
        // VS_VERSION_INFO without its NUL.
        char head[6 + 30];
        ASSERT_TRUE(bytes.ReadAt(walk.places[0].dataOffset, head, sizeof head)) << path;
        EXPECT_EQ(std::string(head, sizeof head), std::string(block.data(), sizeof head)) << path;
    } while (FindNextFileA(search.Get(), &found));
    // Guards against passing on an empty or nearly empty folder, where the loop would have
    // compared little or nothing.
    EXPECT_GT(withVersion, 100);
}

// Counts what a walk reads.
class CountingBytes final : public ByteSource {
public:
    explicit CountingBytes(const std::string& bytes) : inner_(bytes.data(), bytes.size()) {}
    uint64_t Size() const override { return inner_.Size(); }
    // Counts what was asked for before passing it on, so a read that fails counts too; highest is
    // the end of the furthest read, not its start.
    bool ReadAt(uint64_t offset, void* buffer, size_t length) override
    {
        read += length;
        highest = std::max(highest, offset + length);
        return inner_.ReadAt(offset, buffer, length);
    }
    uint64_t read = 0, highest = 0;

private:
    MemoryBytes inner_;
};

// The walk reads headers, the section table and the directories, never
// the resource data or the rest of the file; a file on disk is read at
// 64-bit offsets.
TEST(ResourceWalkTest, ReadsOnlyWhatItWalks)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const std::string original = test::ReadFileBytes(std::string(system) + "\\msvcrt.dll");
    CountingBytes counted(original);
    const VersionResourceWalk walk = WalkVersionResources(counted);
    ASSERT_EQ(int(walk.result), int(ResourceWalkResult::kFound));
    // The walk may ask for less than 2 KiB in total, and nothing past the 16 bytes of the data
    // entry. A walk that loaded the file, or touched the version block behind the entry, would
    // fail here.
    EXPECT_LT(counted.read, 2048u);
    EXPECT_LE(counted.highest, walk.places[0].recordOffset + 16);

    // An image at the start of a sparse file of 4 GiB and more.
    test::ScratchDir dir;
    const std::string path = dir.File("big.dll");
    const Image image;
    test::WriteFileBytes(path, image.bytes);
    {
        // Opened without sharing, so the inner block must close it before the file is opened again
        // for reading.
        UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        // The high half of 1 and the low half of 16 put the write at 4 GiB + 16; its four bytes
        // make the size 4 GiB + 20.
        LONG high = 1;
        SetFilePointer(file.Get(), 16, &high, FILE_BEGIN);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), "tail", 4, &written, nullptr) && written == 4);
    }
    UniqueFileHandle file = OpenFileReadOnly(path.c_str());
    ASSERT_TRUE(file);
    FileBytes bytes(file.Get());
    EXPECT_EQ(bytes.Size(), (uint64_t(1) << 32) + 20);
    char tail[4] = {};
    EXPECT_TRUE(bytes.ReadAt((uint64_t(1) << 32) + 16, tail, 4));
    EXPECT_EQ(std::string(tail, 4), "tail");
    // One byte further, the four bytes asked for end one past the file, and the read must fail as
    // a whole instead of returning three.
    EXPECT_FALSE(bytes.ReadAt((uint64_t(1) << 32) + 17, tail, 4));
    const VersionResourceWalk found = WalkVersionResources(bytes);
    EXPECT_EQ(int(found.result), int(ResourceWalkResult::kFound));
    EXPECT_TRUE(bytes.ReadAt(found.places[0].dataOffset, tail, 4));  // back in a window near the start
    EXPECT_EQ(std::string(tail, 2), image.bytes.substr(image.data, 2));
}

// Changes one byte in place without cutting the file, and closes it on return so that the next
// reader can open it. A failed ASSERT_TRUE leaves only this function; the calling test goes on.
void PatchByte(const std::string& path, size_t at, char value)
{
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    SetFilePointer(file.Get(), LONG(at), nullptr, FILE_BEGIN);
    ASSERT_TRUE(WriteFile(file.Get(), &value, 1, &written, nullptr) && written == 1);
}

// Copies of the prefix's msvcrt.dll, damaged where the walk must stop them
// before version.dll reads: the data entry's RVA and size, and every bit of
// the directories one at a time. No fault; the headers, time and size are
// still read, and the host's fileinfo answers.
TEST(ResourceWalkTest, DamagedCopiesOfARealDll)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const std::string original = test::ReadFileBytes(std::string(system) + "\\msvcrt.dll");
    const VersionResourceWalk walk = Walk(original);
    ASSERT_EQ(int(walk.result), int(ResourceWalkResult::kFound));
    // File offset of the data entry, whose first four bytes are the RVA and whose next four are
    // the size; the rows damage one each.
    const size_t entry = size_t(walk.places[0].recordOffset);

    test::ScratchDir dir;
    const struct {
        const char* name;
        size_t at;
        uint32_t value;
    } rows[] = {
        {"offset_3d000000.dll", entry, 0x3D000000},
        {"size_7fffffff.dll", entry + 4, 0x7FFFFFFF},
    };
    // What can be known without the resources. The rows below demand exactly these flags, so a
    // version flag on a damaged copy fails as well as a missing checksum.
    const int noVersion = FD_TIME | FD_SIZE | FD_CHECKSUM | FD_TIMESTAMP;
    for (const auto& row : rows) {
        std::string bytes = original;
        Put32(bytes, row.at, row.value);
        const std::string path = dir.File(row.name);
        test::WriteFileBytes(path, bytes);
        FILE_DETAILS details = {};
        EXPECT_EQ(GetFileDetails(path.c_str(), &details), noVersion) << row.name;
        // Runs in a process of its own, so a fault there shows as an exit code and doesn't end the
        // tests. The output must name the kind of file yet not mention a file version.
        const test::ProcessResult run = test::RunProcess(test::BinDir() + "MERIDAN.EXE", {"fileinfo", path});
        EXPECT_EQ(run.exitCode, 0u) << row.name << run.err;
        EXPECT_NE(run.out.find("32-bit Windows (PE)"), std::string::npos) << row.name << run.out;
        EXPECT_EQ(run.out.find("FD_FILEVERSION"), std::string::npos) << row.name << run.out;
    }

    // The directories run from the start of .rsrc to the data entry's end.
    const size_t rsrc = original.find(std::string(".rsrc\0\0\0", 8));
    ASSERT_NE(rsrc, std::string::npos);
    uint32_t rsrcStart = 0;
    std::memcpy(&rsrcStart, original.data() + rsrc + 20, 4);
    ASSERT_LT(rsrcStart, entry);
    const size_t bits = (entry + 16 - rsrcStart) * 8;
    // Scaled sets how many flips to aim for, and the step spreads them over the whole range: 1000
    // bits and 100 flips give every tenth bit. It has to stay between 1 and bits, since a step of
    // 0 would never end the loop.
    const size_t step = bits / size_t(test::Scaled(int(bits)));
    const std::string path = dir.File("flipped.dll");
    test::WriteFileBytes(path, original);
    int kept = 0;
    for (size_t bit = 0; bit < bits; bit += step) {
        const size_t at = rsrcStart + bit / 8;
        // Turns a bit number into a byte and a mask: bit 10 is byte 1, mask 4.
        PatchByte(path, at, char(original[at] ^ (1 << (bit % 8))));
        FILE_DETAILS details = {};
        const int flags = GetFileDetails(path.c_str(), &details);
        // Masked, as a flip may or may not cost the version information; only the four flags that
        // don't depend on it are demanded.
        EXPECT_EQ(flags & noVersion, noVersion) << "bit " << bit;
        if (flags & FD_FILEVERSION) ++kept;
        // Puts the original byte back, so that each round tests a single flipped bit and not all
        // the earlier ones with it.
        PatchByte(path, at, original[at]);
    }
    EXPECT_GT(kept, 0);  // flips of names and reserved fields leave a sound walk
}

// 16-bit files reach version.dll's own reading of the resource table: one
// whose types run on past it must not.
TEST(ResourceWalkTest, HostFileinfoOfA16BitFileWithoutItsTypeEnd)
{
    // The type is not the version type, and its 65535 name records of 12 bytes would run far past
    // the table and the file, so a reader that steps over them to find the next type leaves the
    // data. A dash as the translation shows that nothing was read.
    NEFile file;
    Put16(file.bytes, NEFile::kType, 0x1234);
    Put16(file.bytes, NEFile::kType + 2, 0xFFFF);
    test::ScratchDir dir;
    test::WriteFileBytes(dir.File("unended.exe"), file.bytes);
    const test::ProcessResult run = test::RunProcess(test::BinDir() + "MERIDAN.EXE", {"fileinfo", dir.File("unended.exe")});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("16-bit Windows (NE)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("translation       -"), std::string::npos) << run.out;
}

// The flags say which fields were filled in. A text file gets time and size alone, a full PE
// fixture everything including the header's checksum and time stamp, and a plain MS-DOS file no
// more than the text file.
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

    // A stated capacity of 8 leaves room for seven characters, so "Marbrook" is cut while its flag
    // is still set.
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

// At 300 characters the path exceeds MAX_PATH. The file does exist and has version information, so
// the 0 must come from refusing the path, not from finding nothing there.
TEST(FileDetailsTest, PathsLongerThanTheVersionFunctionsTake)
{
    // 300 characters: never cut to name another file.
    test::ScratchDir dir;
    std::string path = dir.Path();
    // Each step adds 41 characters and the last starts below 200, so the folder path grows to 240
    // at most, short enough for CreateDirectoryA. The file name then makes up the rest: after 220
    // characters, 76 letters and ".dll" give 300.
    while (path.size() < 200) {
        path += std::string(40, 'd') + "\\";
        CreateDirectoryA(path.c_str(), nullptr);
    }
    path += std::string(300 - path.size() - 4, 'f') + ".dll";
    ASSERT_EQ(path.size(), 300u);
    // The prefix lifts the length limit for the wide call, which is how the file can be made at
    // all. Widening character by character is right only for an ASCII path.
    const std::wstring wide = L"\\\\?\\" + std::wstring(path.begin(), path.end());
    const std::string fixture = Fixture("version_full");
    ASSERT_TRUE(CopyFileW(std::wstring(fixture.begin(), fixture.end()).c_str(), wide.c_str(), FALSE)) << GetLastError();
    DWORD v[4];
    EXPECT_EQ(GetFileVersionNumbers(path.c_str(), &v[0], &v[1], &v[2], &v[3]), 0);
    Details details;
    // Only the two version flags must be absent; what else the call manages to read from such a
    // path is left open.
    EXPECT_EQ(GetFileDetails(path.c_str(), &details.record) & (FD_FILEVERSION | FD_TRANSLATION), 0);
}

}  // namespace
