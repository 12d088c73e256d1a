// A support engineer's day, across commands, on the files a real machine
// has: capture and store, change the files, compare every side with every
// other, restore every record, and compare again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "classlib/module_function.h"
#include "classlib/replacing_file.h"
#include "tests/support/addon_registry.h"
#include "tests/support/link_planter.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {

test::ProcessResult Meridan(const std::vector<std::string>& args)
{
    return test::RunProcess(test::BinDir() + "MERIDAN.EXE", args);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether one line of text holds first and, after it, then.
bool LineHolds(const std::string& text, const std::string& first, const std::string& then)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t at = line.find(first);
        if (at != std::string::npos && line.find(then, at + first.size()) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

// The Unix path Wine maps a Windows path to, for a Linux program.
std::string UnixPath(const std::string& path)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = GetProcAddressAs<ToUnix>(GetModuleHandleA("kernel32"), "wine_get_unix_file_name");
    if (!toUnix) return std::string();
    std::wstring wide(path.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], static_cast<int>(wide.size()))));
    char* unixPath = toUnix(wide.c_str());
    if (!unixPath) return std::string();
    const std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// The hunks of one record of a text diff, as a patch of one file.
std::string PatchOfRecord(const std::string& diff, const std::string& recordLine)
{
    const size_t start = diff.find(recordLine + "\n");
    if (start == std::string::npos) return std::string();
    std::string patch = "--- a\n+++ b\n";
    bool inHunks = false;  // the status lines before the first hunk are skipped
    for (size_t at = diff.find('\n', start) + 1; at < diff.size();) {
        size_t end = diff.find('\n', at);
        if (end == std::string::npos) end = diff.size();
        const std::string line = diff.substr(at, end - at);
        if (line.rfind("@@ ", 0) == 0) inHunks = true;
        if (inHunks && (line.empty() || (line[0] != '@' && line[0] != ' ' && line[0] != '-' && line[0] != '+'))) break;
        if (inHunks) patch += line + "\n";
        at = end + 1;
    }
    return patch;
}

// UTF-16 little-endian with its mark, as Notepad saves "Unicode".
std::string Utf16File(const wchar_t* text)
{
    std::string bytes = "\xFF\xFE";
    for (const wchar_t* c = text; *c; ++c) {
        bytes += static_cast<char>(*c & 0xFF);
        bytes += static_cast<char>(*c >> 8);
    }
    return bytes;
}

// A JSON document read just far enough for the tests: values as a tree,
// strings unescaped (code points escaped as UTF-8).
struct Json {
    enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
    std::string text;  // a string's value, a number or true/false as written
    std::vector<std::pair<std::string, Json>> members;  // an object's, in order; an array's with empty names
    const Json& operator[](const std::string& name) const
    {
        static const Json none;
        for (const auto& member : members)
            if (member.first == name) return member.second;
        return none;
    }
    bool IsNull() const { return type == kNull; }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}
    bool Read(Json& value)
    {
        if (!Value(value)) return false;
        Blanks();
        return at_ == text_.size();
    }

private:
    void Blanks()
    {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_])) ++at_;
    }
    bool String(std::string& out)
    {
        if (text_[at_] != '"') return false;
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] != '\\') {
                out += text_[at_];
                continue;
            }
            if (++at_ >= text_.size()) return false;
            const char escaped = text_[at_];
            if (escaped == 'u') {
                if (at_ + 4 >= text_.size()) return false;
                const unsigned code = static_cast<unsigned>(std::stoul(text_.substr(at_ + 1, 4), nullptr, 16));
                at_ += 4;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
            } else {
                const char* const from = "\"\\/bfnrt";
                const char* const to = "\"\\/\b\f\n\r\t";
                const char* found = std::strchr(from, escaped);
                if (!found) return false;
                out += to[found - from];
            }
        }
        if (at_ >= text_.size()) return false;
        ++at_;
        return true;
    }
    bool Value(Json& value)
    {
        Blanks();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '"') {
            value.type = Json::kString;
            return String(value.text);
        }
        if (c == '{' || c == '[') {
            value.type = c == '{' ? Json::kObject : Json::kArray;
            const char close = c == '{' ? '}' : ']';
            ++at_;
            Blanks();
            if (at_ < text_.size() && text_[at_] == close) return ++at_, true;
            for (;;) {
                std::pair<std::string, Json> member;
                Blanks();
                if (c == '{') {
                    if (at_ >= text_.size() || !String(member.first)) return false;
                    Blanks();
                    if (at_ >= text_.size() || text_[at_++] != ':') return false;
                }
                if (!Value(member.second)) return false;
                value.members.push_back(std::move(member));
                Blanks();
                if (at_ >= text_.size()) return false;
                if (text_[at_] == close) return ++at_, true;
                if (text_[at_++] != ',') return false;
            }
        }
        const size_t start = at_;
        while (at_ < text_.size() && !std::strchr(",]} \t\r\n", text_[at_])) ++at_;
        value.text = text_.substr(start, at_ - start);
        value.type = value.text == "null" ? Json::kNull :
                     value.text == "true" || value.text == "false" ? Json::kBool : Json::kNumber;
        return !value.text.empty();
    }

    const std::string& text_;
    size_t at_ = 0;
};

// The findings of check --json, each as "SEVERITY RULE FOLDER\NAME LINE TEXT"
// (a whole file's with "-" for line and text), and "not checked" or
// "accepted" after them where so.
std::vector<std::string> Findings(const std::string& json)
{
    Json document;
    if (!JsonReader(json).Read(document)) {
        ADD_FAILURE() << "not JSON: " << json;
        return {};
    }
    if (document["findings"].type != Json::kArray) ADD_FAILURE() << "no findings: " << json;
    std::vector<std::string> findings;
    for (const auto& member : document["findings"].members) {
        const Json& finding = member.second;
        std::string line = finding["severity"].text + " " + finding["rule"].text + " " + finding["folder"].text + "\\" +
                           finding["name"].text + " " + (finding["line"].IsNull() ? "-" : finding["line"].text) + " " +
                           (finding["text"].IsNull() ? "-" : finding["text"].text);
        if (finding["checked"].text == "false") line += " not checked";
        if (!finding["accepted"].IsNull()) line += " accepted";
        findings.push_back(line);
    }
    return findings;
}

bool AnyHolds(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return Contains(line, part); });
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct MachineFile {
    const char* name;
    const char* flags;
    std::string before, after;  // after empty with gone: the file is deleted
    bool gone = false;
    bool exactRestore = true;   // its record gives the file back byte for byte
};

class SupportEngineersDay : public AddOnRegistry {
protected:
    void SetUp() override
    {
        AddOnRegistry::SetUp();
        const std::string longLine(3000, 'h');
        // A file of LF ends with a line of three pieces that changes, and a
        // change after it: GNU patch applies the diff to the real file.
        std::string longBefore = "[long]\n", longAfter;
        for (int i = 1; i <= 12; ++i) longBefore += (i == 6 ? "L=" + longLine : "k" + std::to_string(i) + "=" + std::to_string(i)) + "\n";
        longAfter = longBefore;
        longAfter[longAfter.find("L=") + 1500] = 'X';
        longAfter.replace(longAfter.find("k11=11"), 6, "k11=eleven");
        files_ = {
            {"win.ini", "ALL", "[windows]\r\nload=\r\n\r\n; comment\r\n[Desktop]\r\nWallpaper=(None)\r\n\r\n",
             "[windows]\r\nload=\r\n\r\n; comment\r\n[Desktop]\r\nWallpaper=sunset.bmp\r\n\r\n"},
            {"hosts", "ALL", "# hosts\r\n127.0.0.1\tlocalhost\r\n" + longLine + "\r\n",
             "# hosts\r\n127.0.0.1\tlocalhost\r\n10.0.0.9\tproxy\r\n" + longLine + "\r\n"},
            {"lmhosts", "ALL", "# lmhosts\n10.0.0.1 server\n", "", true, false},
            {"accents.txt", "UNICODE ALL", Utf16File(L"caf\u00E9=1\r\nna\u00EFve=2\r\n"),
             Utf16File(L"caf\u00E8=1\r\nna\u00EFve=2\r\n")},
            {"sjis.ini", "ALL", test::Ansi("[設定]\r\n名前=日本語\r\n"), test::Ansi("[設定]\r\n名前=表示\r\n")},
            {"app.dat", "BIN ALL", std::string("\x00\x01\x02\x1B\xFF", 5) + std::string(300, 'b'),
             std::string("\x00\x01\x02\x1B\xFE", 5) + std::string(300, 'b')},
            {"long.ini", "ALL", longBefore, longAfter, false, false},
        };
        for (const MachineFile& file : files_) {
            test::WriteFileBytes(dir_.File(file.name), file.before);
            Register(dir_.File(file.name), file.flags);
        }
        // A device registered as a file: an error record on every side.
        Register("Z:\\dev\\zero", "ALL");
    }

    void ChangeTheMachine()
    {
        for (const MachineFile& file : files_) {
            if (file.gone) DeleteFileA(dir_.File(file.name).c_str());
            else test::WriteFileBytes(dir_.File(file.name), file.after);
        }
    }

    test::ScratchDir dir_;
    std::vector<MachineFile> files_;
};

TEST_F(SupportEngineersDay, CaptureChangeCompareRestoreCompare)
{
    const std::string before = dir_.File("before.arc");
    const test::ProcessResult stored = Meridan({"capture", "--archive", before});
    ASSERT_EQ(stored.exitCode, 0u) << stored.err;
    ASSERT_TRUE(Contains(stored.out, "Wallpaper=(None)")) << stored.out;
    ASSERT_TRUE(Contains(stored.out, "127.0.0.1\tlocalhost")) << stored.out;

    // Nothing changed yet: this machine against the stored capture, and
    // against itself.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"diff", before, "-"}, {"diff", "-", before}, {"diff", "-", "-"}, {"diff", before, before}}) {
        const test::ProcessResult same = Meridan(args);
        EXPECT_EQ(same.exitCode, 0u) << args[1] << " " << args[2] << ": " << same.out << same.err;
    }

    ChangeTheMachine();
    const std::string after = dir_.File("after.arc");
    ASSERT_EQ(Meridan({"capture", "--archive", after}).exitCode, 0u);

    // Every side against every other, in every output.
    const std::vector<std::pair<std::string, std::string>> sides = {{before, "-"}, {before, after}, {"-", before}, {after, before}};
    for (const auto& side : sides) {
        const bool forward = side.first == before;
        const test::ProcessResult text = Meridan({"diff", side.first, side.second});
        ASSERT_EQ(text.exitCode, 1u) << side.first << " " << side.second << ": " << text.out << text.err;
        const std::string removed = forward ? "-" : "+", added = forward ? "+" : "-";
        EXPECT_TRUE(Contains(text.out, removed + "Wallpaper=(None)\n")) << text.out;
        EXPECT_TRUE(Contains(text.out, added + "Wallpaper=sunset.bmp\n")) << text.out;
        EXPECT_TRUE(Contains(text.out, added + "10.0.0.9\tproxy\n")) << text.out;
        // A change inside a Unicode line, in the real characters.
        EXPECT_TRUE(Contains(text.out, removed + "caf\xC3\xA9=1\n")) << text.out;
        EXPECT_TRUE(Contains(text.out, added + "caf\xC3\xA8=1\n")) << text.out;
        EXPECT_TRUE(Contains(text.out, removed + "名前=日本語\n")) << text.out;
        EXPECT_TRUE(Contains(text.out, "lmhosts")) << text.out;
        EXPECT_TRUE(Contains(text.out, "app.dat")) << text.out;
        EXPECT_FALSE(Contains(text.out, "\x1B")) << "a control byte reached the terminal";
        EXPECT_FALSE(Contains(text.out, "dev\\zero")) << "the device's error record is the same on both sides";

        const test::ProcessResult stat = Meridan({"diff", side.first, side.second, "--stat"});
        ASSERT_EQ(stat.exitCode, 1u) << stat.err;
        EXPECT_TRUE(LineHolds(stat.out, "\\app.dat ", "| Bin")) << stat.out;
        EXPECT_TRUE(LineHolds(stat.out, "\\win.ini ", "| 2 +-")) << stat.out;

        const test::ProcessResult json = Meridan({"diff", side.first, side.second, "--json"});
        ASSERT_EQ(json.exitCode, 1u) << json.err;
        EXPECT_TRUE(Contains(json.out, "\"caf\xC3\xA8=1\"")) << json.out;
        EXPECT_TRUE(Contains(json.out, "\"10.0.0.9\\tproxy\"")) << json.out;
    }

    // The diff of the file with the long line, applied by GNU patch to the
    // file as it was, gives the file as it is: hunks by the file's lines,
    // the long line whole.
    {
        const test::ProcessResult text = Meridan({"diff", before, after});
        const std::string patch = PatchOfRecord(text.out, "changed " + dir_.File("long.ini"));
        EXPECT_TRUE(Contains(patch, "@@ -4,10 +4,10 @@\n")) << patch.substr(0, 400);
        const std::string patchFile = dir_.File("long.patch"), patched = dir_.File("long.patched");
        test::WriteFileBytes(patchFile, patch);
        test::WriteFileBytes(dir_.File("long.before"), files_.back().before);
        // A Linux program: Wine starts it but neither waits for it nor gives
        // its exit code, so the shell puts the code in a file once it ends.
        const std::string status = dir_.File("patch.status");
        const std::string script = "patch --batch --quiet -o '" + UnixPath(patched) + "' '" + UnixPath(dir_.File("long.before")) +
                                   "' '" + UnixPath(patchFile) + "'; echo $? > '" + UnixPath(status) + ".part'; mv '" +
                                   UnixPath(status) + ".part' '" + UnixPath(status) + "'";
        test::RunProcess("Z:\\bin\\sh", {"-c", script});
        for (int waited = 0; GetFileAttributesA(status.c_str()) == INVALID_FILE_ATTRIBUTES && waited < 1200; ++waited) Sleep(50);
        EXPECT_EQ(test::ReadFileBytes(status), "0\n") << "patch's exit code";
        EXPECT_EQ(test::ReadFileBytes(patched), files_.back().after) << "patch did not give the new file";
        for (const std::string& scratch : {patched, status, dir_.File("long.before"), patchFile}) DeleteFileA(scratch.c_str());
    }

    // Every record back where it was: exactly, or refused with the reason
    // when its lines would not give the file back.
    for (const MachineFile& file : files_) {
        // FOLDER\NAME: hosts and lmhosts are also the names of standard files.
        const test::ProcessResult restored =
            Meridan({"restore", dir_.File(file.name), "--from", before, "--to", dir_.File(file.name)});
        if (file.exactRestore) {
            ASSERT_EQ(restored.exitCode, 0u) << file.name << ": " << restored.err;
            EXPECT_EQ(test::ReadFileBytes(dir_.File(file.name)), file.before) << file.name;
        } else {
            EXPECT_EQ(restored.exitCode, 1u) << file.name << ": " << restored.err;
            EXPECT_TRUE(Contains(restored.err, "line ends differ")) << file.name << ": " << restored.err;
            EXPECT_TRUE(Contains(restored.err, "--lines")) << restored.err;
        }
    }

    // Only the refused ones still differ in content; a restored file may
    // show the change time that Wine gives a rewritten file, nothing else.
    const test::ProcessResult again = Meridan({"diff", before, "-"});
    ASSERT_EQ(again.exitCode, 1u) << again.err;
    // hosts, CR-LF ended, comes back whole: its long line's pieces join.
    for (const char* gone : {"Wallpaper=sunset.bmp", "caf\xC3\xA8", "表示", "at 0x", "10.0.0.9\tproxy"})
        EXPECT_FALSE(Contains(again.out, gone)) << gone << " in " << again.out;
    EXPECT_TRUE(Contains(again.out, "lmhosts")) << again.out;

    // The refused ones go back as lines when asked: the same lines, now
    // with CR-LF ends, which the next capture reads as the same lines.
    for (const char* name : {"lmhosts", "long.ini"}) {
        const test::ProcessResult lines =
            Meridan({"restore", dir_.File(name), "--from", before, "--to", dir_.File(name), "--lines"});
        EXPECT_EQ(lines.exitCode, 0u) << name << ": " << lines.err;
    }
    const test::ProcessResult last = Meridan({"diff", before, "-", "--json"});
    EXPECT_FALSE(Contains(last.out, "\"hunks\":[{")) << "a restored text still differs in its lines: " << last.out;
}

// The name a write of process processId to target first takes.
std::string TemporaryName(const char* target, DWORD processId)
{
    char name[64];
    std::snprintf(name, sizeof name, "~vsk-%08X-%08lX-0.tmp", static_cast<unsigned>(TargetNameHash(target)),
                  static_cast<unsigned long>(processId));
    return name;
}

// The host and its module copied under a name of their own, which sees the
// Windows of a Wine setting (on Windows 98 its writes take the renames by
// name). The name is this process's own, so that tests running at the same
// time never take or delete each other's setting.
class HostAs {
public:
    HostAs(const char* setting, const std::string& purpose)
        : name_("vsk_" + purpose + "_" + std::to_string(GetCurrentProcessId()) + ".exe"),
          program_(test::CopyProgram(test::BinDir() + "MERIDAN.EXE", dir_, name_)), setting_(name_, setting)
    {
        test::CopyProgram(test::BinDir() + "VESKARO.DLL", dir_, "VESKARO.DLL");
    }
    test::ProcessResult Run(const std::vector<std::string>& args) const { return test::RunProcess(program_, args); }

private:
    test::ScratchDir dir_;
    std::string name_, program_;
    test::WineVersionSetting setting_;
};

// A folder every user can write into, where another user planted links
// under the names a write of another process would take, and runs a
// watcher that swaps each new temporary file for a link to this user's
// private file the moment it appears. Nothing outside the named target
// changes: each write either puts the right bytes in place, or is refused
// with the reason, exit 1.
TEST_F(SupportEngineersDay, ASharedFolderWithAnotherUsersLinksAndWatcher)
{
    test::SharedFolder shared;
    const std::vector<std::string> planted = {TemporaryName("capture.arc", 0x00FFFFF0),
                                              TemporaryName("win.ini", 0x00FFFFF0)};
    for (const std::string& name : planted)
        ASSERT_TRUE(shared.Planter().Run({"symlink", shared.PrivateUnix(), shared.Unix(name)}).ok) << name;
    const std::string archive = shared.File("capture.arc"), restored = shared.File("win.ini");
    const test::ProcessResult stored = Meridan({"capture", "--archive", archive});
    ASSERT_EQ(stored.exitCode, 0u) << stored.err;
    const test::ProcessResult back = Meridan({"restore", dir_.File("win.ini"), "--from", archive, "--to", restored});
    ASSERT_EQ(back.exitCode, 0u) << back.err;
    EXPECT_EQ(test::ReadFileBytes(restored), files_[0].before);
    EXPECT_TRUE(shared.PrivateUntouched());
    for (const std::string& name : planted) EXPECT_EQ(shared.Describe(name), "link " + shared.PrivateUnix()) << name;

    // The watcher, as the other user, until the stop file appears.
    test::ScratchDir own;
    const std::string stop = test::UnixPath(own.File("stop")), log = own.File("swaps.log");
    const test::LinkPlanter::Answer watching =
        shared.Planter().Run({"watch", shared.Unix(""), shared.PrivateUnix(), stop, test::UnixPath(log)});
    ASSERT_TRUE(watching.ok) << watching.text;
    const HostAs windows98("win98", "writes98");
    int refused = 0, written = 0;
    for (int round = 0; round < 4; ++round) {
        // Windows NT's way and the renames of Windows 98, in turns.
        const bool nt = round % 2 == 0;
        const auto run = [&](const std::vector<std::string>& args) { return nt ? Meridan(args) : windows98.Run(args); };
        const std::string why = std::string(nt ? "NT" : "Windows 98") + " round " + std::to_string(round);
        const std::string watchedArchive = shared.File("watched" + std::to_string(round) + ".arc");
        const test::ProcessResult capture = run({"capture", "--archive", watchedArchive});
        const test::ProcessResult restore =
            run({"restore", dir_.File("win.ini"), "--from", archive, "--to", shared.File("watched.ini")});
        for (const test::ProcessResult* result : {&capture, &restore}) {
            if (result->exitCode == 0) {
                ++written;
            } else {
                ++refused;
                EXPECT_EQ(result->exitCode, 1u) << why << ": " << result->err;
                EXPECT_TRUE(Contains(result->err, "another program put")) << why << ": " << result->err;
            }
        }
        if (capture.exitCode == 0) {
            const test::ProcessResult shown = Meridan({"show", watchedArchive});
            EXPECT_EQ(shown.exitCode, 0u) << why << ": " << shown.err;
            EXPECT_TRUE(Contains(shown.out, "Wallpaper=(None)")) << why << ": " << shown.out;
        }
        if (restore.exitCode == 0) {
            EXPECT_EQ(test::ReadFileBytes(shared.File("watched.ini")), files_[0].before) << why;
        }
        EXPECT_TRUE(shared.PrivateUntouched()) << why;
    }
    test::WriteFileBytes(own.File("stop"), "");
    std::printf("%d writes in place, %d refused; the watcher's swaps:\n%s", written, refused,
                test::ReadFileBytes(log).c_str());

    // Every name left in the folder is a target, a planted link, or the
    // watcher's link to the private file, which is as it was.
    EXPECT_TRUE(shared.PrivateUntouched());
    EXPECT_EQ(test::ReadFileBytes(archive).empty(), false);
    for (const std::string& name : test::FileNamesIn(shared.File(""))) {
        if (name.rfind("~vsk-", 0) != 0) continue;
        EXPECT_EQ(shared.Describe(name), "link " + shared.PrivateUnix()) << name;
    }
}

// A capture whose archive write is killed (SIGKILL) half way leaves the old
// archive whole and no temporary file: the system deletes it as the dead
// writer's handle closes.
TEST_F(SupportEngineersDay, AWriteKilledHalfWayLeavesNoTemporaryFile)
{
    // Enough bytes that the archive takes many writes.
    const std::string big = dir_.File("big.bin");
    test::WriteFileBytes(big, std::string(24 << 20, 'b'));
    Register(big, "BIN ALL");
    test::SharedFolder shared;
    const std::string marker = "killed" + std::to_string(GetCurrentProcessId()) + ".arc";
    const std::string archive = shared.File(marker);
    test::WriteFileBytes(archive, "the old archive");

    const std::string done = shared.Planter().Start({"freeze", shared.Unix(""), marker});
    // Watching once DONE.ready is there; DONE alone is a failure to start.
    while (GetFileAttributesA((done + ".ready").c_str()) == INVALID_FILE_ATTRIBUTES) {
        ASSERT_EQ(GetFileAttributesA(done.c_str()), INVALID_FILE_ATTRIBUTES) << shared.Planter().Wait(done).text;
        Sleep(10);
    }
    std::string command = "\"" + test::BinDir() + "MERIDAN.EXE\" capture --archive \"" + archive + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    CloseHandle(process.hThread);
    const test::LinkPlanter::Answer frozen = shared.Planter().Wait(done);
    ASSERT_TRUE(frozen.ok) << frozen.text;
    // Stopped while it writes: its temporary file is there.
    const std::vector<std::string> during = test::FileNamesIn(shared.File(""));
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), [](const std::string& name) { return name.rfind("~vsk-", 0) == 0; }))
        << frozen.text;
    std::vector<std::string> kill = {"kill"};
    for (size_t start = 0, end; (end = frozen.text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = frozen.text.substr(start, end - start);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) kill.push_back(line);
    }
    ASSERT_GT(kill.size(), 1u) << frozen.text;
    ASSERT_TRUE(shared.Planter().Run(kill).ok);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    EXPECT_EQ(test::FileNamesIn(shared.File("")), std::vector<std::string>{marker});
    EXPECT_EQ(test::ReadFileBytes(archive), "the old archive");
}

// A fresh prefix seen as each Windows: its own standard files alone (no
// registration), which a check with the shipped rules finds nothing to warn
// of. Findings of a lower severity are shown, not failed.
class CleanPrefix : public AddOnRegistry {};

TEST_F(CleanPrefix, CheckOfThisMachineUnderEveryWindowsGivesNoWarning)
{
    const struct {
        const char* setting;
        bool family9x;
    } windows[] = {{"win98", true}, {"winme", true},  {"nt40", false}, {"win2k", false},
                   {"winxp", false}, {"win7", false}, {"win10", false}};
    for (const auto& row : windows) {
        const HostAs host(row.setting, std::string("clean_") + row.setting);
        // The capture is the one of that Windows: msdos.sys is read on the
        // 9x family alone.
        const test::ProcessResult capture = host.Run({"capture", "--json"});
        ASSERT_EQ(capture.exitCode, 0u) << row.setting << ": " << capture.err;
        EXPECT_EQ(Contains(capture.out, "\"name\":\"msdos.sys\""), row.family9x) << row.setting;

        const test::ProcessResult checked = host.Run({"check", "--json", "--lang", "en"});
        EXPECT_EQ(checked.exitCode, 0u) << row.setting << ": " << checked.out << checked.err;
        const std::vector<std::string> findings = Findings(checked.out);
        for (const std::string& finding : findings)
            EXPECT_NE(finding.rfind("warning ", 0), 0u) << row.setting << ": " << finding;
        std::printf("%s: %u findings\n%s", row.setting, static_cast<unsigned>(findings.size()), Joined(findings).c_str());
    }
}

// A day with a hijacked machine: its system.ini starts a program beside
// Explorer, win.ini loads one, hosts sends localhost and an update service
// elsewhere (files under the scratch folder, registered under the names the
// rules read). Capture and check, mend the files, capture again: the diff
// says the findings are resolved and the check passes.
class HijackedMachine : public AddOnRegistry {
protected:
    void SetUp() override
    {
        AddOnRegistry::SetUp();
        for (const MachineFile& file : files_) {
            test::WriteFileBytes(dir_.File(file.name), file.before);
            Register(dir_.File(file.name), file.flags);
        }
    }
    void Mend()
    {
        for (const MachineFile& file : files_) test::WriteFileBytes(dir_.File(file.name), file.after);
    }
    std::string Record(const char* name) const { return dir_.File(name); }

    test::ScratchDir dir_;
    const std::vector<MachineFile> files_ = {
        {"system.ini", "ALL",
         "[boot]\r\n; shell=Explorer.exe was the line before\r\nshell=Explorer.exe C:\\WINDOWS\\sysmon32.exe\r\n"
         "\r\n[drivers]\r\nwave=mmdrv.dll\r\n",
         "[boot]\r\n; shell=Explorer.exe was the line before\r\nshell=Explorer.exe\r\n\r\n[drivers]\r\nwave=mmdrv.dll\r\n"},
        {"win.ini", "ALL",
         "[windows]\r\nload=C:\\WINDOWS\\TEMP\\tray32.exe\r\nrun=\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n",
         "[windows]\r\nload=\r\nrun=\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n"},
        {"hosts", "ALL",
         "# hosts\r\n10.6.6.6\tlocalhost\r\n10.6.6.7\twindowsupdate.microsoft.com\r\n10.0.0.9\tproxy\r\n",
         "# hosts\r\n127.0.0.1\tlocalhost\r\n10.0.0.9\tproxy\r\n"},
    };
};

TEST_F(HijackedMachine, CaptureCheckMendCaptureDiff)
{
    const std::string hijacked = dir_.File("hijacked.arc"), mended = dir_.File("mended.arc");
    const test::ProcessResult stored = Meridan({"capture", "--archive", hijacked});
    ASSERT_EQ(stored.exitCode, 0u) << stored.err;

    // The stored capture: every hijack named by its record, its line's
    // number as the report numbers it, and its text.
    const test::ProcessResult json = Meridan({"check", hijacked, "--json", "--lang", "en"});
    ASSERT_EQ(json.exitCode, 1u) << json.out << json.err;
    const std::vector<std::string> found = Findings(json.out);
    const std::vector<std::string> expected = {
        "warning shell-programs-after-explorer " + Record("system.ini") + " 2 shell=Explorer.exe C:\\WINDOWS\\sysmon32.exe",
        "warning win-ini-load " + Record("win.ini") + " 1 load=C:\\WINDOWS\\TEMP\\tray32.exe",
        "warning hosts-localhost-not-loopback " + Record("hosts") + " 1 10.6.6.6\tlocalhost",
        "warning hosts-system-update " + Record("hosts") + " 2 10.6.6.7\twindowsupdate.microsoft.com",
    };
    for (const std::string& finding : expected) EXPECT_TRUE(AnyHolds(found, finding)) << finding << " in\n" << Joined(found);
    // Nothing of the commented line, nor of the empty run=, nor of the proxy.
    EXPECT_FALSE(AnyHolds(found, "; shell=")) << Joined(found);
    EXPECT_FALSE(AnyHolds(found, " run=")) << Joined(found);
    EXPECT_FALSE(AnyHolds(found, "proxy")) << Joined(found);

    // The text: the same findings, with their lines and a total.
    const test::ProcessResult text = Meridan({"check", hijacked, "--lang", "en"});
    ASSERT_EQ(text.exitCode, 1u) << text.err;
    for (const char* part : {"shell=Explorer.exe C:\\WINDOWS\\sysmon32.exe", "load=C:\\WINDOWS\\TEMP\\tray32.exe",
                             "10.6.6.6\tlocalhost", "0002", "warning"})
        EXPECT_TRUE(Contains(text.out, part)) << part << " in " << text.out;
    EXPECT_TRUE(Contains(text.out, " findings: ")) << text.out;

    // This machine captured now gives the same findings, but for those a
    // stored capture cannot check.
    const test::ProcessResult fresh = Meridan({"check", "--json", "--lang", "en"});
    ASSERT_EQ(fresh.exitCode, 1u) << fresh.err;
    // A rule that needs the machine is not checked on the stored one: each
    // of its findings now stands among the lines it could not check there.
    const auto ruleOf = [](const std::string& finding) {
        const size_t start = finding.find(' ') + 1;
        return finding.substr(start, finding.find(' ', start) - start);
    };
    std::vector<std::string> needMachine, storedChecked, freshChecked;
    for (const std::string& finding : found) {
        if (Contains(finding, " not checked")) needMachine.push_back(ruleOf(finding));
        else storedChecked.push_back(finding);
    }
    for (const std::string& finding : Findings(fresh.out)) {
        if (std::find(needMachine.begin(), needMachine.end(), ruleOf(finding)) == needMachine.end()) {
            freshChecked.push_back(finding);
        } else {
            EXPECT_TRUE(AnyHolds(found, finding + " not checked")) << finding << " in\n" << Joined(found);
        }
    }
    EXPECT_EQ(Joined(freshChecked), Joined(storedChecked));

    // Mended and captured again: the check passes, and the diff says each
    // finding resolved beside the hunk that mended it.
    Mend();
    ASSERT_EQ(Meridan({"capture", "--archive", mended}).exitCode, 0u);
    const test::ProcessResult after = Meridan({"check", mended, "--json", "--lang", "en"});
    EXPECT_EQ(after.exitCode, 0u) << after.out << after.err;
    EXPECT_FALSE(AnyHolds(Findings(after.out), dir_.Path())) << after.out;

    const test::ProcessResult diff = Meridan({"diff", hijacked, mended});
    ASSERT_EQ(diff.exitCode, 1u) << diff.err;
    for (const char* rule : {"shell-programs-after-explorer", "win-ini-load", "hosts-localhost-not-loopback", "hosts-system-update"})
        EXPECT_TRUE(LineHolds(diff.out, "resolved", rule)) << rule << " in " << diff.out;
    EXPECT_TRUE(Contains(diff.out, "-load=C:\\WINDOWS\\TEMP\\tray32.exe\n")) << diff.out;
    EXPECT_TRUE(Contains(diff.out, "findings: 0 new, " + std::to_string(found.size()) + " resolved\n")) << diff.out;

    // The JSON: each record's findings new and resolved, beside its hunks.
    const test::ProcessResult diffJson = Meridan({"diff", hijacked, mended, "--json"});
    ASSERT_EQ(diffJson.exitCode, 1u) << diffJson.err;
    Json document;
    ASSERT_TRUE(JsonReader(diffJson.out).Read(document)) << diffJson.out;
    std::vector<std::string> resolved, added;
    for (const auto& record : document["records"].members) {
        const Json& findings = record.second["findings"];
        for (const auto& finding : findings["resolved"].members)
            resolved.push_back(finding.second["rule"].text + " " + finding.second["name"].text + " " + finding.second["line"].text);
        for (const auto& finding : findings["new"].members) added.push_back(finding.second["rule"].text);
        if (!findings["resolved"].members.empty()) {
            EXPECT_FALSE(record.second["hunks"].members.empty()) << "resolved without the hunk that mended it";
        }
    }
    EXPECT_EQ(Joined(added), "");
    EXPECT_EQ(resolved.size(), found.size()) << Joined(resolved);
    for (const std::string& finding : {std::string("shell-programs-after-explorer system.ini 2"), std::string("win-ini-load win.ini 1"),
                                       std::string("hosts-localhost-not-loopback hosts 1"), std::string("hosts-system-update hosts 2")})
        EXPECT_TRUE(AnyHolds(resolved, finding)) << finding << " in\n" << Joined(resolved);
}

}  // namespace
