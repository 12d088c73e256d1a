// hexdump and phrases: the library's text formats applied to a file or a
// text from the command line.
#include <string>
#include <vector>

#include "host/commands/command.h"
#include "host/client/file_access.h"
#include "host/output/json_writer.h"
#include "host/output/text_output.h"
#include "pathmacro/phrase_codes.h"
#include "util/hex_dump.h"

namespace {

// Bytes read and dumped at a time: a multiple of 16, so that every piece
// but the last holds whole lines.
constexpr DWORD kDumpPiece = 1024 * 1024;
// The most text one piece may make: a long --prefix takes fewer bytes per
// piece instead of gigabytes of text for a small file.
constexpr size_t kMaxPieceText = 8 * 1024 * 1024;

// The bytes of one piece for lines of lineLength characters.
DWORD DumpPieceBytes(size_t lineLength)
{
    const size_t lines = kMaxPieceText / lineLength;
    return lines >= kDumpPiece / 16 ? kDumpPiece : static_cast<DWORD>(lines > 0 ? lines * 16 : 16);
}

// Where the dump goes: the text, or the "dump" string of the JSON document.
class DumpSink {
public:
    DumpSink(bool json, const std::string& path, const std::string& prefix) : json_(json), ascii_(IsAscii(prefix))
    {
        if (!json_) return;
        writer_.BeginObject().Key("path").Ansi(path).Key("dump").BeginString();
    }

    void Write(const std::string& ansi)
    {
        if (json_) {
            writer_.StringPart(ascii_ ? ansi : AnsiToUtf8(ansi));
            writer_.Flush();
        } else if (ascii_) {
            StandardOutput().WriteUtf8(ansi);  // the dump itself is ASCII: no conversion
        } else {
            StandardOutput().WriteAnsi(ansi);
        }
    }

    void Finish(uint64_t bytes)
    {
        if (!json_) return;
        writer_.EndString().Key("bytes").Number(static_cast<int64_t>(bytes)).EndObject();
        PrintJson(writer_);
    }

private:
    bool json_;
    bool ascii_;
    JsonWriter writer_;
};

// Fills buffer as far as the file goes; a short read is not the end.
bool ReadPiece(HANDLE file, std::vector<char>& buffer, DWORD& length, DWORD& error)
{
    length = 0;
    while (length < buffer.size()) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data() + length, static_cast<DWORD>(buffer.size()) - length, &got, nullptr)) {
            error = GetLastError();
            return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE;
        }
        if (got == 0) break;
        length += got;
    }
    return true;
}

}  // namespace

// Read and dumped piece by piece, so that memory stays bounded whatever the
// file's size; the layout is the module's one-buffer dump.
int RunHexdump(const Arguments& args, const GlobalOptions& options)
{
    const std::string& path = args[0];
    const std::string prefix = args.Value("--prefix") ? *args.Value("--prefix") : std::string();
    const int crlf = args.Flag("--lf") ? 0 : 1;
    std::string error;
    UniqueFileHandle file = OpenToRead(path, error);
    if (!file) return Fail(kExitFailed, error);

    // One offset width for the whole dump, from the file's size now (a
    // file that grows meanwhile gets wider offsets where it must).
    DWORD high = 0;
    const DWORD low = GetFileSize(file.Get(), &high);
    const bool sized = low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR;
    const int digits = sized ? HexDumpOffsetDigits((static_cast<uint64_t>(high) << 32) | low) : 4;
    DumpSink sink(options.json, path, prefix);
    std::string text;
    if (!args.Flag("--no-heading")) {
        text.resize(2 * HexDumpLineLength(prefix.c_str(), crlf) + 13);
        text.resize(HexDumpHeading(&text[0], text.size(), prefix.c_str(), crlf, digits));
        sink.Write(text);
    }
    const DWORD pieceBytes = DumpPieceBytes(HexDumpLineLength(prefix.c_str(), crlf));
    std::vector<char> bytes(pieceBytes);
    text.resize(HexDumpPieceCapacity(pieceBytes, prefix.c_str(), crlf));
    uint64_t offset = 0;
    for (;;) {
        DWORD length = 0, readError = 0;
        if (!ReadPiece(file.Get(), bytes, length, readError)) {
            // What was dumped stays; the message says where it stopped.
            return Fail(kExitFailed, "cannot read " + path + " after " + std::to_string(offset) + " bytes: " +
                                         FileErrorReason(readError));
        }
        if (length == 0) break;
        const size_t written = HexDumpPiece(&text[0], bytes.data(), length, offset, crlf, prefix.c_str(), digits);
        sink.Write(text.substr(0, written));
        offset += length;
        if (length < bytes.size()) break;
    }
    sink.Finish(offset);
    return kExitOk;
}

int RunPhrases(const Arguments& args, const GlobalOptions& options)
{
    const bool encode = args[0] == "encode";
    const CString text(args[1].c_str());
    const CString result = encode ? EncodePhrases(text) : DecodePhrases(text);
    if (options.json) {
        JsonWriter json;
        json.BeginObject().Key("text").Ansi(args[1]).Key(encode ? "encoded" : "decoded").Ansi(result.c_str()).EndObject();
        PrintJson(json);
    } else {
        StandardOutput().LineAnsi(ShowControlBytes(result.c_str()));
    }
    return kExitOk;
}
