// One self-contained HTML5 page (UTF-8): its head with the style sheet, a
// Content-Security-Policy that allows no network and only the page's own
// style and script (by hash), and a writer of markup and of foreign text
// (captured lines, names, version texts) escaped on the way in.
#pragma once

#include "cfgfile/cfg_file_compare.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/file.h"
#include "host/output/text_output.h"

// Foreign text made safe for a page: control characters and bytes that
// are no character as \xNN, as the text output shows them, and & < > "
// as character references. The ANSI form is converted to UTF-8 first (a
// byte that is no character becoming its \xNN) and escaped afterwards.
void AppendHtmlAnsi(std::string& out, const char* ansi, size_t length);
void AppendHtmlUtf8(std::string& out, const char* utf8, size_t length);
std::string HtmlAnsi(const std::string& ansi);

// The policy's source for an inline element by its SHA-256 digest (hex):
// 'sha256-BASE64'.
std::string CspHashSource(const char* sha256Hex);

class HtmlWriter {
public:
    explicit HtmlWriter(CFile& file) : file_(&file) {}
    // A piece of a page held in memory, to be taken whole (Take) and
    // written into a page later; it is never flushed.
    HtmlWriter() = default;
    void Reserve(size_t bytes) { pending_.reserve(bytes); }
    std::string Take() { return std::move(pending_); }

    // The document up to <body>, with the style sheet; scripted adds the
    // filter script (at the end) and its hash to the policy.
    void BeginDocument(const std::string& titleUtf8, bool scripted);
    void EndDocument();

    // Markup (ASCII or UTF-8) as it is.
    HtmlWriter& Markup(std::string_view markup)
    {
        pending_.append(markup.data(), markup.size());
        return *this;
    }
    // Foreign text, escaped.
    HtmlWriter& Ansi(const char* text, size_t length);
    HtmlWriter& Ansi(const std::string& text) { return Ansi(text.data(), text.size()); }
    HtmlWriter& Utf8(const char* text, size_t length);
    HtmlWriter& Utf8(const std::string& text) { return Utf8(text.data(), text.size()); }
    // Lines of ASCII or UTF-8 text (a hex dump), escaped line by line and
    // kept as lines.
    HtmlWriter& Utf8Lines(const char* text, size_t length);
    HtmlWriter& Number(long long value);

    // Writes what is pending once it is large, so a long page goes out
    // piece by piece.
    void MaybeFlush();
    void Flush();

private:
    CFile* file_ = nullptr;
    std::string pending_;
    bool scripted_ = false;
};

// Markup and foreign text gathered in a block of their own and added to a
// writer a block at a time: a page's many short pieces (a line number, a
// tag, a line of ASCII) would otherwise be an append each.
class HtmlBlock {
public:
    explicit HtmlBlock(HtmlWriter& page) : page_(page) {}
    ~HtmlBlock() { Flush(); }
    HtmlBlock(const HtmlBlock&) = delete;
    HtmlBlock& operator=(const HtmlBlock&) = delete;

    HtmlBlock& Markup(std::string_view markup)
    {
        if (markup.size() > kRoom - used_ && !MakeRoom(markup.size())) {
            page_.Markup(markup);
            return *this;
        }
        std::memcpy(block_ + used_, markup.data(), markup.size());
        used_ += markup.size();
        return *this;
    }
    // Foreign text, escaped as the writer escapes it.
    HtmlBlock& Ansi(const char* text, size_t length);
    HtmlBlock& Utf8(const std::string& text);

    void Flush();

private:
    static constexpr size_t kRoom = 4096;

    // Flushes; false when even an empty block is too small.
    bool MakeRoom(size_t bytes)
    {
        Flush();
        return bytes <= kRoom;
    }

    HtmlWriter& page_;
    char block_[kRoom];
    size_t used_ = 0;
};

// Writes the page to a file beside path and puts it in path's place only
// once it is whole: a failure leaves path as it was and no temporary file.
// Like the text reports, it is not forced to the disk first. False with a
// message naming path.
bool WriteHtmlPage(const std::string& path, const std::function<void(HtmlWriter&)>& write, std::string& error);
