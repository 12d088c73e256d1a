// hexdump and phrases: the library's text formats applied to a file or a
// text from the command line.
#include <cstring>
#include <string>
#include <vector>

#include "classlib/file.h"
#include "host/command.h"
#include "host/json_writer.h"
#include "host/text_output.h"
#include "pathmacro/phrase_codes.h"
#include "util/hex_dump.h"

namespace {

bool ReadWholeFile(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    try {
        CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
        const DWORD length = file.GetLength();
        bytes.resize(length);
        if (length > 0 && file.Read(bytes.data(), length) != length) {
            error = "cannot read all of " + path;
            return false;
        }
    } catch (const CFileException& e) {
        error = "cannot read " + path + " (" + CFileException::CauseName(e.m_cause) + ")";
        return false;
    } catch (const std::bad_alloc&) {
        error = path + " is too large to dump";
        return false;
    }
    return true;
}

bool IsAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

int RunHexdump(CommandArgs& args, const GlobalOptions& options)
{
    std::string prefix, error;
    bool hasPrefix = false;
    if (!args.TakeValue("--prefix", prefix, hasPrefix)) return Fail(kExitUsage, "--prefix needs a text");
    const bool lf = args.TakeFlag("--lf");
    const bool heading = !args.TakeFlag("--no-heading");
    std::vector<std::string> positionals;
    if (!args.Positionals(positionals, error)) return Fail(kExitUsage, error);
    if (positionals.size() != 1) return Fail(kExitUsage, "usage: hexdump FILE [--prefix TEXT] [--lf] [--no-heading]");

    std::vector<char> bytes;
    if (!ReadWholeFile(positionals[0], bytes, error)) return Fail(kExitFailed, error);
    const unsigned count = static_cast<unsigned>(bytes.size());
    const int crlf = lf ? 0 : 1;

    // The size figure of an empty buffer, plus the heading and the rule.
    const unsigned lineLength = static_cast<unsigned>(HexDumpLineLength(prefix.c_str(), crlf));
    const unsigned size = HexDumpEx(nullptr, 0, bytes.data(), 0, count, crlf, prefix.c_str(), heading) + 2 * lineLength + 1;
    std::string text(size, '\0');
    if (HexDumpEx(&text[0], size, bytes.data(), 0, count, crlf, prefix.c_str(), heading) != 0)
        return Fail(kExitFailed, "the dump did not fit its buffer");
    text.resize(std::strlen(text.c_str()));

    if (options.json) {
        JsonWriter json;
        json.BeginObject().Key("path").Ansi(positionals[0]).Key("bytes").Number(count).Key("dump").Ansi(text).EndObject();
        StandardOutput().WriteUtf8(json.Text() + "\n");
    } else if (IsAscii(text)) {
        StandardOutput().WriteUtf8(text);  // the dump itself is ASCII: no conversion
    } else {
        StandardOutput().WriteAnsi(text);
    }
    return kExitOk;
}

int RunPhrases(CommandArgs& args, const GlobalOptions& options)
{
    std::vector<std::string> positionals;
    std::string error;
    if (!args.Positionals(positionals, error)) return Fail(kExitUsage, error);
    if (positionals.size() != 2 || (positionals[0] != "encode" && positionals[0] != "decode"))
        return Fail(kExitUsage, "usage: phrases encode|decode TEXT");
    const CString text(positionals[1].c_str());
    const CString result = positionals[0] == "encode" ? EncodePhrases(text) : DecodePhrases(text);
    if (options.json) {
        JsonWriter json;
        json.BeginObject().Key("text").Ansi(positionals[1]).Key(positionals[0] == "encode" ? "encoded" : "decoded").Ansi(result.c_str()).EndObject();
        StandardOutput().WriteUtf8(json.Text() + "\n");
    } else {
        StandardOutput().LineAnsi(result.c_str());
    }
    return kExitOk;
}
