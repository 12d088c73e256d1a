// Which registrations each Windows takes: flag texts against the answers of
// the version predicates, as a table.
#include <gtest/gtest.h>

#include <string>

#include "cfgfile/add_on_selection.h"
#include "cfgfile/record_kind.h"

namespace {

VersionAnswers Windows(const std::string& name)
{
    VersionAnswers a;
    if (name == "95") a.win9x = a.win95 = true;
    if (name == "98") a.win9x = a.win98 = true;
    if (name == "Me") a.win9x = a.winMe = true;
    if (name == "NT3") a.winNT = a.nt3 = true;
    if (name == "NT4") a.winNT = a.nt4 = true;
    if (name == "2000") a.winNT = a.nt5 = true;
    if (name == "XP") a.winNT = a.nt5 = a.nt51Client = true;
    if (name == "2003") a.winNT = a.nt5 = a.server2003 = true;
    if (name == "Vista") a.winNT = a.nt51Client = true;
    return a;
}

const char* const kWindows[] = {"95", "98", "Me", "NT3", "NT4", "2000", "XP", "2003", "Vista"};

TEST(AddOnSelectionTest, FlagTextsAgainstEveryWindows)
{
    const struct {
        const char* flags;
        const char* takenOn;  // the Windows that take it, blank-separated
    } rows[] = {
        {"ALL", "95 98 Me NT3 NT4 2000 XP 2003 Vista"},
        {"all", ""},                                  // case-sensitive
        {"9X", "95 98 Me"},                            // nothing of NT is in it
        {"95", "95"},
        {"98", "98"},
        {"ME", "Me"},
        {"NT3", "NT3 NT4 2000 XP 2003 Vista"},         // "NT" is in it
        {"NT4", "NT3 NT4 2000 XP 2003 Vista"},
        {"NT5", "NT3 NT4 2000 XP 2003 Vista"},
        {"NT51C", "NT3 NT4 2000 XP 2003 Vista"},       // through "NT5" and "NT"
        {"BNT51C", "95 98 Me NT3 NT4 2000 XP 2003 Vista"},  // holds off XP; XP through "NT5"
        {"WS2003", "2003"},                            // only the last test
        {"BIN,98", "98"},
        {"", ""},
        {"TEXT", ""},
        {"95 98", "95 98"},
    };
    for (const auto& row : rows) {
        const std::string takenOn = std::string(" ") + row.takenOn + " ";
        for (const char* windows : kWindows) {
            const bool expected = takenOn.find(std::string(" ") + windows + " ") != std::string::npos;
            EXPECT_EQ(SelectAddOn(row.flags, Windows(windows)).taken, expected) << row.flags << " on " << windows;
        }
    }
}

TEST(AddOnSelectionTest, KindAndExistence)
{
    const VersionAnswers xp = Windows("XP");
    const struct {
        const char* flags;
        CfgFileKind kind;
        bool exist;
        const char* prefix;
    } rows[] = {
        {"ALL", kCfgFileText, false, ""},
        {"BIN ALL", kCfgFileBinary, false, "<BIN>"},
        {"UNICODE ALL", kCfgFileUnicode, false, "<UTF>"},
        {"UNICODE BIN ALL", kCfgFileBinary, false, "<BIN>"},  // binary wins
        {"EXIST ALL", kCfgFileText, true, ""},
        {"bin ALL", kCfgFileText, false, ""},
    };
    for (const auto& row : rows) {
        const AddOnSelection selection = SelectAddOn(row.flags, xp);
        EXPECT_EQ(selection.kind, row.kind) << row.flags;
        EXPECT_EQ(selection.onlyIfReadable, row.exist) << row.flags;
        EXPECT_STREQ(RecordKindOf(selection.kind).candidatePrefix, row.prefix) << row.flags;
        // The capture reads the kind back from the prefix.
        const std::string entry = std::string(row.prefix) + "C:\\WIN.INI";
        const char* path = nullptr;
        EXPECT_EQ(CandidateKind(entry.c_str(), &path), row.kind) << row.flags;
        EXPECT_STREQ(path, "C:\\WIN.INI") << row.flags;
    }
}

// The keyword that takes a registration, as registrations shows it: the
// first of the table's order that holds and is found in the flags.
TEST(AddOnSelectionTest, KeywordThatTakesIt)
{
    const struct {
        const char* flags;
        const char* windows;
        const char* keyword;  // null: not taken
    } rows[] = {
        {"ALL 9X", "98", "ALL"},
        {"9X 98", "98", "9X"},
        {"9X", "XP", nullptr},
        {"NT4", "2000", "NT"},       // "NT" is in "NT4"
        {"BNT51C", "XP", "NT5"},     // "NT5" is in "BNT51C", tested before it
        {"BNT51C", "NT4", "BNT51C"},
        {"NT51C", "Vista", "NT51C"},
        {"WS2003", "2003", "WS2003"},
        {"BIN UNICODE", "XP", nullptr},
    };
    for (const auto& row : rows) {
        const AddOnSelection selection = SelectAddOn(row.flags, Windows(row.windows));
        EXPECT_EQ(selection.taken, row.keyword != nullptr) << row.flags << " on " << row.windows;
        if (row.keyword) EXPECT_STREQ(selection.keyword, row.keyword) << row.flags << " on " << row.windows;
        else EXPECT_EQ(selection.keyword, nullptr) << row.flags << " on " << row.windows;
    }
}

// Every name of a record kind comes from one row: JSON, the report and
// diff take the word, messages the prose, registrations the keyword.
TEST(AddOnSelectionTest, RecordKindTable)
{
    const struct {
        int32_t stored;
        const char* word;
        const char* prose;
        const char* keyword;
    } rows[] = {
        {0, "error", "not captured", nullptr},
        {1, "text", "text", nullptr},
        {2, "binary", "binary", "BIN"},
        {3, "unicode", "Unicode", "UNICODE"},
        {4, "error", "not captured", nullptr},   // a number of no kind reads as an error record
        {-1, "error", "not captured", nullptr},
    };
    for (const auto& row : rows) {
        const RecordKindRow& kind = RecordKindOf(row.stored);
        EXPECT_STREQ(kind.word, row.word) << row.stored;
        EXPECT_STREQ(kind.prose, row.prose) << row.stored;
        if (row.keyword) EXPECT_STREQ(kind.flagKeyword, row.keyword) << row.stored;
        else EXPECT_EQ(kind.flagKeyword, nullptr) << row.stored;
    }
    EXPECT_STREQ(KindKeywords().c_str(), "BIN, UNICODE, EXIST");
}

// What register refuses: a word of the flags that is no keyword, which the
// capture would pass over (a misspelt BIN captures as text).
TEST(AddOnSelectionTest, WordsThatAreNoKeyword)
{
    const struct {
        const char* flags;
        const char* unknown;
    } rows[] = {
        {"ALL", ""},
        {"NT ALL", ""},
        {"  ALL\tBIN,UNICODE;EXIST|NT4+NT5 ", ""},
        {"BNT51C NT51C BNT51 NT51 WS2003 9X 95 98 ME NT3", ""},
        {"", ""},
        {"ALL BINN", "BINN"},
        {"ALL bin", "bin"},
        {"all", "all"},
        {"NT4NT5", "NT4NT5"},  // a keyword inside a word is no word of its own
        {"ALL:BIN", "ALL:BIN"},
        {"ALL BIN x", "x"},
    };
    for (const auto& row : rows) EXPECT_STREQ(FirstUnknownFlagWord(row.flags), row.unknown) << row.flags;
    EXPECT_STREQ(KindKeywords().c_str(), "BIN, UNICODE, EXIST");
}

}  // namespace
