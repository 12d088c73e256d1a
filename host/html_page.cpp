#include "host/html_page.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <vector>

#include "classlib/replacing_file.h"
#include "classlib/unique_resource.h"
#include "host/base64.h"
#include "host/text_output.h"

namespace {

// Pages go out in pieces of about this size.
constexpr size_t kPagePiece = 256 * 1024;

// The style sheet and the filter script: fixed texts, named in the policy
// by their hashes, so nothing else a page might carry is applied or run.
constexpr char kStyle[] =
    "body{font:14px/1.4 system-ui,sans-serif;margin:1em 2em;color:#1f2328;background:#fff}"
    "h1{font-size:1.4em;margin:.2em 0}h2{font-size:1.15em;margin:1em 0 .3em}"
    "table{border-collapse:collapse}th,td{padding:1px 8px;text-align:left;vertical-align:top}"
    "thead th{background:#eef1f4;position:sticky;top:0}"
    ".facts th{color:#59636e;font-weight:normal}.list td{border-bottom:1px solid #eef1f4}"
    ".list td.r,.list th.r{text-align:right}"
    "details{border:1px solid #d1d9e0;border-radius:4px;margin:6px 0}"
    "summary{padding:4px 8px;cursor:pointer;background:#f6f8fa}"
    "summary .name{font-weight:600}summary .kind{color:#59636e;margin-left:1em}"
    "details>div,details>table{margin:6px 8px}"
    ".status td,.status th{font-size:13px}"
    ".lines{display:flex;overflow-x:auto;border:1px solid #eef1f4}"
    "pre{margin:0;font:13px/18px ui-monospace,monospace}"
    ".lines pre{padding:4px 8px}.lines .n{color:#8c959f;text-align:right;background:#f6f8fa;user-select:none}"
    ".dump{overflow-x:auto;padding:4px 8px;background:#f6f8fa}"
    ".reason{color:#b31d28;font-weight:600}.note{color:#59636e}"
    ".hunk{font:13px/18px ui-monospace,monospace;width:100%;margin:4px 0}"
    ".hunk td{white-space:pre;padding:0 6px}.hunk td.o,.hunk td.w{color:#8c959f;text-align:right;width:1%;user-select:none}"
    ".hunk td.p{width:1%;user-select:none}"
    ".hunk tr.h td{background:#ddf4ff;color:#59636e}.hunk tr.d td{background:#ffebe9}.hunk tr.a td{background:#e6ffec}"
    ".hunk tr.d td.t{color:#82071e}.hunk tr.a td.t{color:#116329}"
    ".stat td{font-family:ui-monospace,monospace;font-size:13px;white-space:pre}"
    ".plus{color:#1a7f37}.minus{color:#cf222e}"
    ".sides{display:flex;gap:12px;flex-wrap:wrap}.sides>div{flex:1 1 36em;min-width:0}"
    "#filter{font-size:14px;padding:3px 6px;width:24em;margin:.3em 0}";

constexpr char kScript[] =
    "(function(){"
    "var box=document.getElementById('filter'),rows=document.querySelectorAll('#toc tbody tr');"
    "function openTarget(){var id=decodeURIComponent(location.hash.slice(1)),t=id&&document.getElementById(id);"
    "if(t&&t.tagName==='DETAILS')t.open=true;}"
    "window.addEventListener('hashchange',openTarget);openTarget();"
    "if(!box)return;box.hidden=false;"
    "box.addEventListener('input',function(){var words=box.value.toLowerCase(),shown=0;"
    "for(var i=0;i<rows.length;i++){var row=rows[i],link=row.querySelector('a'),"
    "match=row.cells[0].textContent.toLowerCase().indexOf(words)>=0,"
    "section=link&&document.getElementById(link.hash.slice(1));"
    "row.hidden=!match;if(section)section.hidden=!match;if(match)shown++;}"
    "document.getElementById('shown').textContent=words?shown+' of '+rows.length+' shown':'';});"
    "})();";

// SHA-256 comes with the AES provider (Windows XP SP3 on); the headers
// name both only for targets that new.
constexpr DWORD kProviderRsaAes = 24;     // PROV_RSA_AES
constexpr ALG_ID kAlgorithmSha256 = 0x800C;  // CALG_SHA_256

// Crypto handles are numbers, 0 when nothing is held.
struct ZeroIsInvalid {
    static ULONG_PTR Invalid() noexcept { return 0; }
    static bool IsValid(ULONG_PTR handle) noexcept { return handle != 0; }
};
BOOL ReleaseProvider(HCRYPTPROV provider) noexcept { return CryptReleaseContext(provider, 0); }
using UniqueCryptProvider = UniqueResource<HCRYPTPROV, ReleaseProvider, ZeroIsInvalid>;
using UniqueCryptHash = UniqueResource<HCRYPTHASH, CryptDestroyHash, ZeroIsInvalid>;

bool IsAscii(const char* text, size_t length)
{
    unsigned char any = 0;
    for (size_t i = 0; i < length; ++i) any |= static_cast<unsigned char>(text[i]);
    return any < 0x80;
}

const char* EntityOf(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

// The shared control-byte rule between the characters markup must not
// see raw.
void AppendEscaped(std::string& out, const char* text, size_t length)
{
    const char* end = text + length;
    while (text < end) {
        const char* plain = text;
        while (plain < end && !EntityOf(*plain)) ++plain;
        AppendShown(out, text, static_cast<size_t>(plain - text));
        if (plain == end) break;
        out += EntityOf(*plain);
        text = plain + 1;
    }
}

}  // namespace

void AppendHtmlUtf8(std::string& out, const char* utf8, size_t length) { AppendEscaped(out, utf8, length); }

void AppendHtmlAnsi(std::string& out, const char* ansi, size_t length)
{
    if (IsAscii(ansi, length)) {
        AppendEscaped(out, ansi, length);
        return;
    }
    // Converted text by text: a lead byte that ends one without its trail
    // byte cannot take the next character of the page as its trail.
    std::string escaped;
    AppendEscaped(escaped, ansi, length);
    out += AnsiToUtf8(escaped);
}

std::string HtmlAnsi(const std::string& ansi)
{
    std::string out;
    AppendHtmlAnsi(out, ansi.data(), ansi.size());
    return out;
}

std::string WideToUtf8(const wchar_t* text, size_t length)
{
    if (length == 0) return std::string();
    const int wideLength = static_cast<int>(length);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wideLength, &utf8[0], size, nullptr, nullptr);
    return utf8;
}

std::wstring Utf16Body(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count < 2) return std::wstring();
    // An odd last byte is dropped: 5 bytes give 2 units.
    std::wstring wide(static_cast<size_t>(count / 2), L'\0');
    std::memcpy(&wide[0], bytes, wide.size() * sizeof(wchar_t));
    wide.resize(wcsnlen(wide.c_str(), wide.size()));
    return wide;
}

std::vector<std::wstring_view> SplitWideLines(const std::wstring& body)
{
    std::vector<std::wstring_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != L'\r' && body[i] != L'\n') continue;
        lines.emplace_back(body.data() + start, i - start);
        if (body[i] == L'\r' && i + 1 < body.size() && body[i + 1] == L'\n') ++i;
        start = i + 1;
    }
    if (start < body.size()) lines.emplace_back(body.data() + start, body.size() - start);
    return lines;
}

std::string CspHashOf(const std::string& text)
{
    UniqueCryptProvider provider;
    if (!CryptAcquireContextA(provider.Put(), nullptr, nullptr, kProviderRsaAes, CRYPT_VERIFYCONTEXT)) return std::string();
    UniqueCryptHash hash;
    if (!CryptCreateHash(provider.Get(), kAlgorithmSha256, 0, 0, hash.Put())) return std::string();
    if (!CryptHashData(hash.Get(), reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0))
        return std::string();
    BYTE digest[32];
    DWORD size = sizeof digest;
    if (!CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &size, 0) || size != sizeof digest) return std::string();
    return "sha256-" + EncodeBase64(digest, size);
}

void HtmlWriter::BeginDocument(const std::string& titleUtf8, bool scripted)
{
    const std::string styleHash = CspHashOf(kStyle);
    const std::string scriptHash = scripted ? CspHashOf(kScript) : std::string();
    // Without a hash the page still reads: unstyled, with no filter box.
    scripted_ = !scriptHash.empty();
    std::string policy = "default-src 'none'; base-uri 'none'; form-action 'none'";
    if (!styleHash.empty()) policy += "; style-src '" + styleHash + "'";
    if (scripted_) policy += "; script-src '" + scriptHash + "'";
    pending_ += "<!DOCTYPE html>\n<html";
    if (GetACP() == 932) pending_ += " lang=\"ja\"";
    pending_ += ">\n<head>\n<meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy +
                "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                titleUtf8 + "</title>\n";
    if (!styleHash.empty()) pending_ += std::string("<style>") + kStyle + "</style>\n";
    pending_ += "</head>\n<body>\n";
}

void HtmlWriter::EndDocument()
{
    if (scripted_) pending_ += std::string("<script>") + kScript + "</script>\n";
    pending_ += "</body>\n</html>\n";
    Flush();
}

HtmlWriter& HtmlWriter::Markup(const char* markup)
{
    pending_ += markup;
    return *this;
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
        // Split here because the escaping would turn a line end into a visible control byte.
        const char* lineEnd = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        if (!lineEnd) lineEnd = end;
        AppendHtmlUtf8(pending_, text, static_cast<size_t>(lineEnd - text));
        if (lineEnd < end) pending_ += '\n';
        text = lineEnd + 1;
    }
    return *this;
}

HtmlWriter& HtmlWriter::Number(long long value)
{
    pending_ += std::to_string(value);
    return *this;
}

void HtmlWriter::MaybeFlush()
{
    if (pending_.size() >= kPagePiece) Flush();
}

void HtmlWriter::Flush()
{
    // CFile::Write checks the count written: a full disk throws.
    for (size_t done = 0; done < pending_.size();) {
        const size_t piece = pending_.size() - done < kPagePiece ? pending_.size() - done : kPagePiece;
        file_.Write(pending_.data() + done, static_cast<UINT>(piece));
        done += piece;
    }
    pending_.clear();
}

bool WriteHtmlPage(const std::string& path, const std::function<void(HtmlWriter&)>& write, std::string& error)
{
    try {
        CReplacingFile file(path.c_str());
        HtmlWriter writer(file.File());
        write(writer);
        file.Close();
        file.Replace();
    } catch (const CFileException& failure) {
        error = "cannot write the page " + path + ": " + failure.Reason();
        return false;
    }
    return true;
}
