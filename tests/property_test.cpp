// Invariants over random inputs with fixed seeds: the renderer, the macro
// expander and the stored form.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_report.h"
#include "pathmacro/path_macro.h"
#include "tests/support/test_support.h"
#include "util/dbcs_string.h"

namespace {

// RandomText builds every input from these pieces, so under code page 932 no text holds a broken
// character: each double-byte piece is whole. The piece "\x83\x5C" matters because its trail byte
// equals a backslash, which a scan byte by byte would take for one. "\\" and "n" can also land
// side by side and look like a written line end.
const char* const kPieces[] = {"a", "Z", " ", "\\", "n", "\r\n", ":", "$", "(", ")", "\x83\x5C", "\x82\xA0", "\xB1", "7"};

// Draws 0 to maxPieces pieces, both ends included, so empty texts come up too. A piece has one or
// two bytes: 40 pieces give at most 80 bytes.
std::string RandomText(std::mt19937& random, int maxPieces)
{
    std::string text;
    for (int n = static_cast<int>(random() % static_cast<unsigned>(maxPieces + 1)); n > 0; --n)
        text += kPieces[random() % std::size(kPieces)];
    return text;
}

// Steps by whole characters, because a trail byte can have the value of a lead byte and would be
// misjudged on its own. The one failure reported is a lead byte left as the last byte, which is
// what a cut through a character leaves behind.
bool WholeCharacters(const std::string& text)
{
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(DbcsCharLength(text.c_str() + i)))
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 == text.size()) return false;
    return true;
}

TEST(RendererProperty, PiecesFitTheirWidthAndRebuildTheText)
{
    std::mt19937 random(2026);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText(random, 40);
        // W runs from 8 to 87 and the label from 0 to 11 bytes, so in some rounds the label alone
        // is wider than a line and must be cut itself.
        const int W = 8 + static_cast<int>(random() % 80);
        const std::string label = std::string(random() % 7, ' ') + (random() % 2 ? "0001 " : "");
        CStringArray lines;
        AppendLabeledText(lines, CString(text.c_str(), static_cast<int>(text.size())), label.c_str(), W, 0);
        ASSERT_GT(lines.GetSize(), 0);
        // Each line: at most W - 1 bytes, whole characters; the pieces
        // after the label's colon give the text back (CR-LF as "\n").
        std::string rebuilt;
        for (int i = 0; i < lines.GetSize(); ++i) {
            const std::string line(lines[i].c_str(), static_cast<size_t>(lines[i].GetLength()));
            EXPECT_LE(static_cast<int>(line.size()), W - 1) << round;
            EXPECT_TRUE(WholeCharacters(line)) << round;
            // The label holds no colon, so the first ": " is the one set after it, even when the
            // text has colons of its own. A line without it carries label bytes alone and adds
            // nothing.
            const size_t colon = label.empty() ? std::string::npos : line.find(": ");
            if (label.empty()) rebuilt += line;
            else if (colon != std::string::npos) rebuilt += line.substr(colon + 2);
        }
        std::string expected = ReplaceAll(CString(text.c_str(), static_cast<int>(text.size())), "\r\n", "\\n").c_str();
        EXPECT_EQ(rebuilt, expected) << round;
    }
}

// A machine whose every source answers with a text of the seed's choice.
class RandomMachine : public MacroEnvironment {
public:
    explicit RandomMachine(std::string answer) : answer_(std::move(answer)) {}
    CString WindowsDir() const override { return answer_.c_str(); }
    CString SystemDir() const override { return answer_.c_str(); }
    CString TempPath() const override { return (answer_ + "\\").c_str(); }
    // Reports Ok for whatever key and value is asked, so expansion meets no registry failure here.
    RegistryReadResult ReadRegistry(HKEY, const char*, const char*, CString& text) const override
    {
        text = answer_.c_str();
        return RegistryReadResult::Ok;
    }
    bool ExpandEnvironment(const char*, CString& expanded) const override
    {
        expanded = answer_.c_str();
        return true;
    }
    CString ReadIniEntry(const char*, const char*, const char*, const char*) const override { return answer_.c_str(); }

private:
    std::string answer_;
};

TEST(MacroProperty, ExpansionEndsAndLeavesPlainTextAlone)
{
    std::mt19937 random(64);
    const char* const tokens[] = {"$(WINDIR)", "$(ENV_X)", "$(REG_HKLM_K_V)", "$(INIEX_#_f#s#k)", "$(UNKNOWN)", "$(", ")"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 8); n > 0; --n)
            text += random() % 2 ? tokens[random() % std::size(tokens)] : kPieces[random() % std::size(kPieces)];
        // Answers that may bring macros back.
        const RandomMachine machine(random() % 3 ? std::string("C:\\X") : std::string("$(ENV_Y)") + "\\");
        // The answer "$(ENV_Y)\" names a macro that is answered with itself again: an expander
        // following answers without a limit would not return from this call.
        const CString expanded = ExpandPathMacro(CString(text.c_str()), machine);
        EXPECT_TRUE(WholeCharacters(expanded.c_str())) << text;
        if (text.find("$(") == std::string::npos) {
            EXPECT_STREQ(expanded, text.c_str());
        }
        // A pass over a text whose macros are all expanded changes nothing.
        const CString again = ExpandPathMacro(expanded, RandomMachine("C:\\X"));
        // The second and third passes are compared, not the first: "expanded" may still hold
        // macros that the first machine's answers brought in, while "C:\X" brings none.
        EXPECT_EQ(ExpandPathMacro(again, RandomMachine("C:\\X")), again) << text;
    }
}

// Stores a list, loads it into a second one and stores that again; equal files stand in for a
// comparison field by field.
TEST(ArchiveProperty, RandomListsSurviveTheRoundTrip)
{
    std::mt19937 random(7);
    test::ScratchDir dir;
    for (int round = 0; round < 60; ++round) {
        CCfgFileList list;
        for (int r = static_cast<int>(random() % 5); r > 0; --r) {
            auto* record = new CCfgFileData;
            record->m_strName = RandomText(random, 6).c_str();
            record->m_strFolder = RandomText(random, 6).c_str();
            record->m_nKind = static_cast<int32_t>(random() % 4);
            if (record->m_nKind == kCfgFileText)
                for (int l = static_cast<int>(random() % 6); l > 0; --l) record->m_saLines.Add(CString(RandomText(random, 30).c_str()));
            if (record->m_nKind >= kCfgFileBinary) {
                // From 0 to 299 bytes, so a body of no bytes is stored as well.
                const int32_t count = static_cast<int32_t>(random() % 300);
                uint8_t* bytes = CCfgFileData::AllocateBytes(count);
                for (int32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(random());
                record->SetBytes(bytes, count);
            }
            // The mask clears the top bit, so the signed time is not negative.
            record->m_Status.m_mtime = CTime(static_cast<int32_t>(random() & 0x7FFFFFFF));
            record->m_Status.m_attribute = static_cast<BYTE>(random());
            list.AddTail(record);
        }
        const std::string path = dir.File("round.vsk");
        auto store = [&](const CCfgFileList& source) {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive archive(&file, CArchive::store);
            EXPECT_EQ(source.WriteToArchive(archive), 1);
            // The archive goes first, since closing it writes its buffered rest through the still
            // open file. Both are closed before the bytes are read back.
            archive.Close();
            file.Close();
            return test::ReadFileBytes(path);
        };
        const std::string first = store(list);
        CCfgFileList loaded;
        {
            // The block ends both objects before store(loaded) creates the same path anew.
            CFile file(path.c_str(), CFile::modeRead);
            CArchive archive(&file, CArchive::load);
            ASSERT_EQ(loaded.LoadFromArchive(archive), 1) << round;
        }
        EXPECT_EQ(loaded.GetCount(), list.GetCount());
        EXPECT_EQ(store(loaded), first) << round;  // the same bytes again
    }
}

}  // namespace
