// The phrase table and the phrase codes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pathmacro/phrase_codes.h"
#include "platform/phrase_table.h"
#include "tests/support/test_support.h"

namespace {

TEST(PhraseTableTest, Entries)
{
    EXPECT_STREQ(PhraseTable[0], "Microsoft Corporation");
    EXPECT_STREQ(PhraseTable[18], "Copyright");
    EXPECT_STREQ(PhraseTable[42], "\\system32\\");
    EXPECT_STREQ(PhraseTable[43], "\\System32\\");
    for (int i = 45; i < 49; ++i) EXPECT_STREQ(PhraseTable[i], "XXXXXXX");
    EXPECT_STREQ(PhraseCode(10), "&0A#");
    EXPECT_STREQ(PhraseCode(18), "&12#");
    if (GetACP() == 932) {
        EXPECT_EQ(std::string(PhraseTable[19]), test::Ansi("日本語"));
        EXPECT_EQ(std::string(PhraseTable[31]), test::Ansi("親ウィンドウハンドル"));
    }
    // Every coded phrase stands before the shorter phrases it contains.
    for (int i = 0; i < kCodedPhraseCount; ++i)
        for (int j = 0; j < i; ++j)
            EXPECT_EQ(std::string(PhraseTable[j]).find(PhraseTable[i].c_str()) != std::string::npos ||
                          std::string(PhraseTable[i]).find(PhraseTable[j].c_str()) == std::string::npos,
                      true)
                << i << " after " << j;
}

TEST(PhraseCodesTest, EncodeAndDecode)
{
    // The longest phrase wins: "Windows NT(TM) Operating System" is one entry and becomes one
    // code, while "Microsoft Windows(TM) Operating System" is covered by two codes with the blank
    // between them kept.
    const struct {
        const char* text;
        const char* encoded;
    } rows[] = {
        {"Microsoft Corporation", "&00#"},
        {"Copyright (C) Microsoft Corp.", "&10# &01#"},
        {"Microsoft Windows(TM) Operating System", "&03# &05#"},
        {"Windows NT(TM) Operating System", "&07#"},
        {"MICROSOFT", "MICROSOFT"},   // exact case only
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(EncodePhrases(row.text), row.encoded) << row.text;
        EXPECT_STREQ(DecodePhrases(EncodePhrases(row.text)), row.text) << row.text;
    }
    // A text holding a code of its own does not come back unchanged.
    EXPECT_STREQ(DecodePhrases("x&0E#y"), "xWindowsy");
}

TEST(PhraseCodesPropertyTest, RoundTripWithoutCodes)
{
    // Fragments of table phrases, so that random joins form whole phrases and near misses. The
    // last piece is a double-byte character whose second byte is a backslash.
    const char* const pieces[] = {"Microsoft", " ", "Corporation", "Windows", "NT", "(TM)", "(R)", "Operating System",
                                  "Copyright", "(C)", "&", "#", "a", "Corp.", "\x83\x5C"};
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int n = random() % 12; n > 0; --n) text += pieces[random() % std::size(pieces)];
        // Zero pieces are possible, so this also covers the empty text: the encoded form must be
        // empty exactly when the input is.
        if (std::string(EncodePhrases(text.c_str())).empty() != text.empty()) ADD_FAILURE() << text;
        const std::string back(DecodePhrases(EncodePhrases(text.c_str())));
        // Only a text that already holds something shaped like a code may
        // come back changed.
        if (text.find('&') == std::string::npos) {
            EXPECT_EQ(back, text);
        }
    }
}

}  // namespace
