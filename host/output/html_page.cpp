/*
 * Builds a page as text in a pending string, escaping foreign text on the way in, and sends it to
 * a file in pieces. WriteHtmlPage opens the file and hands a writer to the callback, which calls
 * BeginDocument, adds the content and calls EndDocument, whose flush sends the last piece.
 * HtmlBlock sits in front of the writer and holds short pieces back, so it must be flushed before
 * the writer is used directly, or the text comes out of order. ANSI text is converted to UTF-8
 * when it has to be, and then takes the same escaping walk.
 */
#include "host/output/html_page.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "classlib/replacing_file.h"
#include "host/output/base64.h"
#include "host/client/file_access.h"
#include "host/html_page_assets.h"  // made by the build
#include "host/output/text_output.h"
#include "util/text_chars.h"

namespace {

// Pages go out in pieces of about this size.
constexpr size_t kPagePiece = 256 * 1024;

// Bytes of a SHA-256 digest from its hex text.
std::vector<uint8_t> DigestBytes(const char* hex)
{
    std::vector<uint8_t> bytes;
    // Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15. Nothing checks for
    // other characters.
    auto nibble = [](char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); };
    // Testing both characters keeps the read within the string, and an odd last digit is dropped.
    // "4f" gives 4 << 4 | 15, which is 79.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) bytes.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return bytes;
}

// What each byte asks of the escaping walk, looked up once per byte.
enum ByteClass : unsigned char { kPlain, kEntity, kControl, kHigh };

struct ByteClasses {
    ByteClass of[256];
    constexpr ByteClasses() : of()
    {
        // A line feed counts as a control here, which is why Utf8Lines cuts the text at line feeds
        // before escaping it.
        for (int b = 0; b < 256; ++b)
            of[b] = b == '&' || b == '<' || b == '>' || b == '"' ? kEntity
                    : b < 0x20 && b != '\t'                     ? kControl  // the text output's rule
                    : b >= 0x80                                  ? kHigh
                                                                 : kPlain;
    }
};
constexpr ByteClasses kClasses;

const char* EntityOf(char c)
{
    // Called for kEntity bytes alone, so what reaches the default is the double quote.
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return "&quot;";
    }
}

// Appends UTF-8 text escaped by code point; answers false, with nothing
// appended, when stopAtHigh is set and the text holds a byte of 0x80 or
// above.
bool AppendEscaped(std::string& out, const char* text, size_t length, bool stopAtHigh)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const char* end = text + length;
    const size_t mark = out.size();
    // Start of the run seen but not yet copied; a run goes out in one append when something must
    // be replaced. For "a<b" the walk appends "a", then "&lt;", and the last append adds "b".
    size_t plain = 0;
    for (size_t i = 0; i < length;) {
        const ByteClass cls = kClasses.of[bytes[i]];
        if (cls == kPlain) {
            ++i;
            continue;
        }
        if (cls == kHigh && stopAtHigh) {
            // Earlier runs and references may already be in out, so it is cut back to its old
            // length.
            out.resize(mark);
            return false;
        }
        if (cls == kEntity) {
            out.append(text + plain, i - plain);
            out += EntityOf(text[i]);
            plain = ++i;
            continue;
        }
        if (cls == kHigh) {
            // Printable characters stay in the current run. No advance means the character here is
            // a control or malformed, and it falls through to be escaped.
            const size_t past = static_cast<size_t>(SkipPrintableNonAsciiUtf8(text + i, end) - text);
            if (past > i) {
                i = past;
                continue;
            }
        }
        const TextChar c = Utf8CharAt(text + i, end);
        out.append(text + plain, i - plain);
        AppendCharEscape(out, c.shown);  // the text output's rule
        i += c.length;
        plain = i;
    }
    out.append(text + plain, length - plain);
    return true;
}

}  // namespace

void AppendHtmlUtf8(std::string& out, const char* utf8, size_t length) { AppendEscaped(out, utf8, length, false); }

void AppendHtmlAnsi(std::string& out, const char* ansi, size_t length)
{
    if (AppendEscaped(out, ansi, length, true)) return;  // ASCII reads the same in UTF-8
    // Converted first, so that a byte that is no character can take
    // neither the next character nor a character reference with it.
    const std::string utf8 = AnsiToUtf8(std::string(ansi, length));
    // The \xNN left by the conversion is plain ASCII, so this walk does not change it.
    AppendEscaped(out, utf8.data(), utf8.size(), false);
}

std::string HtmlAnsi(const std::string& ansi)
{
    std::string out;
    AppendHtmlAnsi(out, ansi.data(), ansi.size());
    return out;
}

std::string CspHashSource(const char* sha256Hex)
{
    // The policy wants base64 of the raw digest, not of its hex text: 64 hex digits become 32
    // bytes first. The single quotes belong to the source's syntax.
    const std::vector<uint8_t> digest = DigestBytes(sha256Hex);
    std::string source = "'sha256-";
    AppendBase64(source, digest.data(), digest.size());
    return source + "'";
}

void HtmlWriter::BeginDocument(const std::string& titleUtf8, bool scripted)
{
    // Kept for EndDocument, so that the script element and its hash in the policy appear together
    // or not at all.
    scripted_ = scripted;
    // base-uri and form-action do not fall back to default-src, so each is named.
    std::string policy = "default-src 'none'; base-uri 'none'; form-action 'none'; style-src " +
                         CspHashSource(kPageStyleSha256);
    if (scripted_) policy += "; script-src " + CspHashSource(kPageScriptSha256);
    pending_ += "<!DOCTYPE html>\n<html";
    if (GetACP() == 932) pending_ += " lang=\"ja\"";
    // The hash covers exactly what stands between the style tags, so not even a line feed may be
    // added there. The title goes in as markup and must already be escaped.
    pending_ += ">\n<head>\n<meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy +
                "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                titleUtf8 + "</title>\n<style>" + kPageStyle + "</style>\n</head>\n<body>\n";
}

void HtmlWriter::EndDocument()
{
    // Placed last so that the elements above exist when the script runs; as with the style,
    // nothing may be added between the tags.
    if (scripted_) pending_ += std::string("<script>") + kPageScript + "</script>\n";
    pending_ += "</body>\n</html>\n";
    Flush();
}

HtmlWriter& HtmlWriter::Ansi(const char* text, size_t length)
{
    AppendHtmlAnsi(pending_, text, length);
    return *this;
}

HtmlWriter& HtmlWriter::Utf8(const char* text, size_t length)
{
    AppendHtmlUtf8(pending_, text, length);
    return *this;
}

HtmlWriter& HtmlWriter::Utf8Lines(const char* text, size_t length)
{
    const char* end = text + length;
    while (text < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        if (!lineEnd) lineEnd = end;
        AppendHtmlUtf8(pending_, text, static_cast<size_t>(lineEnd - text));
        // Only a line feed that was in the text is written back, so "a\nb" gains none at its end.
        if (lineEnd < end) pending_ += '\n';
        text = lineEnd + 1;
    }
    return *this;
}

HtmlWriter& HtmlWriter::Number(long long value)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // Negating as unsigned also works for the smallest long long, whose magnitude does not fit the
    // signed type.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Digits are filled in from the right, and the body runs at least once so that zero gives "0".
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    pending_.append(p, static_cast<size_t>(end - p));
    return *this;
}

void HtmlWriter::MaybeFlush()
{
    if (file_ && pending_.size() >= kPagePiece) Flush();
}

void HtmlWriter::Flush()
{
    if (!file_) return;  // a piece held in memory
    // CFile::Write checks the count written: a full disk throws.
    for (size_t done = 0; done < pending_.size();) {
        // One append can exceed a piece: 600 KiB pending goes out as 256, 256 and 88.
        const size_t piece = pending_.size() - done < kPagePiece ? pending_.size() - done : kPagePiece;
        file_->Write(pending_.data() + done, static_cast<UINT>(piece));
        done += piece;
    }
    pending_.clear();
}

HtmlBlock& HtmlBlock::Ansi(const char* text, size_t length)
{
    // Plain ASCII, the usual line, is copied as it is checked.
    if (length <= kRoom - used_ || MakeRoom(length)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        char* out = block_ + used_;
        size_t i = 0;
        while (i < length && kClasses.of[bytes[i]] == kPlain) {
            // Copied past used_, which moves only if the whole text proves plain; otherwise these
            // bytes are abandoned and the writer escapes the text from its start.
            out[i] = text[i];
            ++i;
        }
        if (i == length) {
            used_ += length;
            return *this;
        }
    }
    // What was gathered earlier must reach the page before this text does.
    Flush();
    page_.Ansi(text, length);
    return *this;
}

HtmlBlock& HtmlBlock::Utf8(const std::string& text)
{
    Flush();
    page_.Utf8(text);
    return *this;
}

void HtmlBlock::Flush()
{
    if (used_ == 0) return;
    page_.Markup(std::string_view(block_, used_));
    // Reset before MaybeFlush, which can throw on a failed write: the destructor's Flush then
    // finds the block empty.
    used_ = 0;
    page_.MaybeFlush();
}

bool WriteHtmlPage(const std::string& path, const std::function<void(HtmlWriter&)>& write, std::string& error)
{
    try {
        CReplacingFile file(path.c_str(), CReplacingFile::Durability::kCached);
        HtmlWriter writer(file.File());
        write(writer);
        // Reached only if the callback returned. The writer does not flush on destruction, so the
        // callback must have ended with EndDocument or Flush.
        file.Replace();
    } catch (const CFileException& failure) {
        error = ReplacingWriteFailure(ReplacedFile::kPage, path, failure);
        return false;
    }
    return true;
}
