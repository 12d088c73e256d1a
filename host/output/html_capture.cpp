/*
 * Writes a capture as one HTML page: a heading with facts about the machine or the stored file,
 * the findings if there are any to show, a table of contents and a section per record.
 * WriteCapturePage first collects the records, line counts and marked lines, and then writes
 * everything in one pass. A record's index in the list ties the parts together: it makes the
 * anchors that the contents and findings link to. ShownLines gives counting and printing the same
 * view of a record's lines. The facts come from FreshCaptureFacts or StoredCaptureFacts.
 */
#include "host/output/html_capture.h"

#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "cfgfile/cfg_file_compare.h"
#include "cfgfile/cfg_file_report.h"
#include "cfgfile/line_pieces.h"
#include "host/output/diff_view.h"
#include "host/output/html_page.h"
#include "host/output/time_text.h"
#include "platform/version.h"
#include "util/hex_dump.h"
#include "util/resource_ids.h"
#include "util/resource_text.h"

namespace {

// A binary record shows the dump of this many bytes at most.
constexpr uint32_t kDumpedBytes = 64 * 1024;

std::string Text(const CString& text) { return std::string(text.c_str(), static_cast<size_t>(text.GetLength())); }

// The report takes the year of the default time as "no date".
bool IsDated(const CCfgFileData& record)
{
    // An error record counts as undated whatever its status holds; for the others the modification
    // time decides.
    return record.m_nKind != kCfgFileError && record.m_Status.m_mtime.GetYear() > 1970;
}

// The lines a record's section numbers: its own lines (without the error
// line of an error record), or a Unicode record's decoded from its bytes
// as show --json and diff decode them, straight to UTF-8, so that no
// character is lost to the code page.
class ShownLines {
public:
    // Keeps a reference to the record, which must outlive this object. For a Unicode record the
    // text is decoded here once and split into lines.
    explicit ShownLines(const CCfgFileData& record) : record_(record)
    {
        if (record.m_nKind == kCfgFileUnicode) {
            wide_ = UnicodeRecordText(record.m_pBytes, record.m_nByteCount);
            // The lines are views into wide_, so wide_ must not change afterwards, and a copied
            // object's views would still point into the original.
            wideLines_ = SplitWideLines(wide_);
            count_ = wideLines_.size();
        } else {
            const int lines = record.m_saLines.GetSize();
            // The last line of an error record is its reason, which WriteRecord prints separately.
            // An error record without lines stays at 0 and does not go below it.
            count_ = static_cast<size_t>(record.m_nKind == kCfgFileError && lines > 0 ? lines - 1 : lines);
        }
    }
    size_t Count() const { return count_; }
    // Whether line i is the piece of a cut line that line i - 1 goes on in:
    // numbered with it, by the file's lines.
    bool ContinuesLine(size_t i) const
    {
        if (i == 0 || record_.m_nKind != kCfgFileText) return false;
        return GoesOnInNext(record_.m_saLines, static_cast<int>(i - 1));
    }
    // The file's lines: cut pieces counted once.
    size_t FileLineCount() const
    {
        // Takes one off for each piece that continues another: five stored lines, of which the
        // third goes on from the second, count as four. The loop bound is count_, which does not
        // change.
        size_t count = count_;
        for (size_t i = 1; i < count_; ++i) count -= ContinuesLine(i) ? 1 : 0;
        return count;
    }
    void Append(HtmlWriter& page, size_t i) const
    {
        if (record_.m_nKind == kCfgFileUnicode) {
            // The wide line is converted straight to UTF-8 and does not pass through the code
            // page.
            page.Utf8(WideToUtf8(wideLines_[i]));
        } else {
            const CString& line = record_.m_saLines[static_cast<int>(i)];
            page.Ansi(line.c_str(), static_cast<size_t>(line.GetLength()));
        }
    }

private:
    const CCfgFileData& record_;
    // Filled for Unicode records only; owns the characters that wideLines_ refers to.
    std::wstring wide_;
    std::vector<std::wstring_view> wideLines_;
    // Number of stored lines to print, cut pieces included.
    size_t count_ = 0;
};

// The anchors of the page. WriteRecord, WriteContents and the links of WriteFindings must agree on
// this form.
std::string RecordId(size_t record) { return "r" + std::to_string(record); }
// The line is its index from 0, while the printed numbers start at 1: the first line of record 3
// is "r3l0".
std::string LineId(size_t record, size_t line) { return RecordId(record) + "l" + std::to_string(line); }

// Lines numbered from 1 in a column of their own, so that copying the
// text takes no numbers; the pieces a cut line goes on in share its number. The parser drops a line end right after <pre>:
// each column starts with one, so an empty first line stays a line.
// Only the lines a finding is about get an id: a page may hold hundreds
// of thousands of lines.
void WriteNumberedLines(HtmlWriter& page, const ShownLines& lines, size_t record, const std::vector<uint32_t>& marked)
{
    // Numbers and text are two columns side by side, written one after the other. Each loop puts
    // out one line end per stored line; a difference between them would shift the numbers against
    // the text.
    page.Markup("<div class=\"lines\"><pre class=\"n\">\n");
    long long number = 0;
    for (size_t i = 0; i < lines.Count(); ++i) {
        // A continued piece gets an empty row in the number column, which keeps the following
        // numbers level with their lines.
        if (!lines.ContinuesLine(i)) page.Number(++number);
        page.Markup("\n");
        page.MaybeFlush();
    }
    page.Markup("</pre><pre class=\"t\">\n");
    // Moves through marked in step with i, so each list is read once. This needs marked in
    // ascending order, as MarkedLines leaves it.
    size_t next = 0;
    for (size_t i = 0; i < lines.Count(); ++i) {
        while (next < marked.size() && marked[next] < i) ++next;
        const bool mark = next < marked.size() && marked[next] == i;
        if (mark) page.Markup("<span class=\"f\" id=\"").Markup(LineId(record, i)).Markup("\">");
        lines.Append(page, i);
        if (mark) page.Markup("</span>");
        page.Markup("\n");
        page.MaybeFlush();
    }
    page.Markup("</pre></div>\n");
}

void WriteHexDump(HtmlWriter& page, const CCfgFileData& record)
{
    // A missing buffer or a count that is not positive is treated as no bytes.
    const uint32_t count = record.m_pBytes && record.m_nByteCount > 0 ? static_cast<uint32_t>(record.m_nByteCount) : 0;
    const uint32_t dumped = count < kDumpedBytes ? count : kDumpedBytes;
    if (dumped == 0) {
        page.Markup("<p class=\"note\">no bytes</p>\n");
        return;
    }
    // The size is worked out with the same count, prefix and digits as the dump below; they have
    // to be changed together.
    const unsigned size = HexDumpBufferSize(dumped, 0, "", 1);
    std::vector<char> dump(size, '\0');
    HexDumpEx(dump.data(), size, record.m_pBytes, 0, dumped, 0, "", 1);
    // The text's length is found by its terminating zero, not taken from the buffer's size.
    page.Markup("<pre class=\"dump\">\n").Utf8Lines(dump.data(), std::strlen(dump.data())).Markup("</pre>\n");
    // For a record of 70000 bytes, 65536 are dumped and 4464 are reported here.
    if (count > dumped) page.Markup("<p class=\"note\">").Number(count - dumped).Markup(" more bytes</p>\n");
}

// Takes the shape from the record itself, so the contents table and the record's heading use the
// same word.
std::string ShapeOfRecord(const CCfgFileData& record) { return ShapeName(ShapeOf(record)); }

std::string SizeText(const CCfgFileData& record)
{
    // An error record shows a dash, written as its UTF-8 bytes.
    return record.m_nKind == kCfgFileError ? "\xE2\x80\x94" : std::to_string(static_cast<unsigned long>(record.m_Status.m_size));
}

std::string DateText(const CCfgFileData& record, const CTime& time)
{
    // The modification time decides for all three dates whether they are shown. Passing kModified
    // for each of them is harmless to the result, since StatusText formats both date fields alike.
    return IsDated(record) ? StatusText(StatusField::kModified, time.GetSeconds()) : "\xE2\x80\x94";
}

void WriteHeader(HtmlWriter& page, const CaptureFacts& facts)
{
    // A fresh capture has facts about the machine; a stored one knows only its path and says so.
    if (facts.fresh) {
        page.Markup("<header><h1>Configuration files of ").Ansi(facts.computer).Markup("</h1>\n<table class=\"facts\">");
        page.Markup("<tr><th>Module</th><td>VESKARO.DLL version ").Ansi(facts.version).Markup("</td></tr>");
        page.Markup("<tr><th>Windows</th><td>").Ansi(facts.windows).Markup("</td></tr>");
        page.Markup("<tr><th>Computer</th><td>").Ansi(facts.computer).Markup("</td></tr>");
        page.Markup("<tr><th>Captured</th><td>").Utf8(facts.timeUtf8).Markup("</td></tr></table></header>\n");
        return;
    }
    page.Markup("<header><h1>Stored capture</h1>\n<table class=\"facts\"><tr><th>File</th><td>")
        .Ansi(facts.storedPath)
        .Markup("</td></tr></table>\n<p class=\"note\">A stored capture keeps no module version, Windows version, "
                "computer name or capture time.</p></header>\n");
}

void WriteContents(HtmlWriter& page, const std::vector<const CCfgFileData*>& records,
                   const std::vector<size_t>& lineCounts)
{
    // records and lineCounts run in parallel: entry i of both is the same record, and i is also
    // the number in the link.
    page.Markup("<nav><h2>Files (").Number(static_cast<long long>(records.size())).Markup(")</h2>\n");
    // The filter field starts out with the hidden attribute, so it does not show until something
    // on the page removes that.
    page.Markup("<input id=\"filter\" type=\"search\" placeholder=\"filter by name\" aria-label=\"filter by name\" hidden> "
                "<span id=\"shown\" class=\"note\"></span>\n");
    page.Markup("<table id=\"toc\" class=\"list\"><thead><tr><th>File</th><th>Kind</th><th class=\"r\">Size</th>"
                "<th>Modified</th><th class=\"r\">Lines</th></tr></thead><tbody>\n");
    for (size_t i = 0; i < records.size(); ++i) {
        const CCfgFileData& record = *records[i];
        page.Markup("<tr><td><a href=\"#r").Number(static_cast<long long>(i)).Markup("\">").Ansi(RecordPath(record));
        page.Markup("</a></td><td>").Markup(ShapeOfRecord(record)).Markup("</td><td class=\"r\">").Markup(SizeText(record));
        page.Markup("</td><td>").Markup(DateText(record, record.m_Status.m_mtime)).Markup("</td><td class=\"r\">");
        // Binary and error records show a dash in place of a line count.
        if (record.m_nKind == kCfgFileBinary || record.m_nKind == kCfgFileError) page.Markup("\xE2\x80\x94");
        else page.Number(static_cast<long long>(lineCounts[i]));
        page.Markup("</td></tr>\n");
        page.MaybeFlush();
    }
    page.Markup("</tbody></table></nav>\n");
}

void WriteStatus(HtmlWriter& page, const CCfgFileData& record)
{
    const CFileStatus& status = record.m_Status;
    // The length is bounded by the array's size, in case the stored name fills it without a
    // terminating zero.
    page.Markup("<table class=\"status facts\"><tr><th>Path</th><td>")
        .Ansi(status.m_szFullName, strnlen(status.m_szFullName, sizeof status.m_szFullName));
    page.Markup("</td></tr><tr><th>Size</th><td>").Markup(SizeText(record)).Markup(" bytes</td></tr>");
    page.Markup("<tr><th>Attributes</th><td>").Markup(StatusText(StatusField::kAttribute, status.m_attribute)).Markup("</td></tr>");
    page.Markup("<tr><th>Modified</th><td>").Markup(DateText(record, status.m_mtime)).Markup("</td></tr>");
    page.Markup("<tr><th>Created</th><td>").Markup(DateText(record, status.m_ctime)).Markup("</td></tr>");
    page.Markup("<tr><th>Accessed</th><td>").Markup(DateText(record, status.m_atime)).Markup("</td></tr></table>\n");
}

void WriteRecord(HtmlWriter& page, const CCfgFileData& record, size_t index, const std::vector<uint32_t>& marked)
{
    // The id is the target of the contents links and of findings about a whole file.
    page.Markup("<details class=\"record\" id=\"r").Number(static_cast<long long>(index)).Markup("\"><summary><span class=\"name\">");
    page.Ansi(RecordPath(record)).Markup("</span><span class=\"kind\">").Markup(ShapeOfRecord(record)).Markup("</span></summary>\n");
    // An error record has no status table, which is also why the dash of SizeText never stands
    // before the word "bytes".
    if (record.m_nKind != kCfgFileError) WriteStatus(page, record);
    // Built for every kind, though a binary record then shows its bytes and not its lines.
    const ShownLines lines(record);
    switch (record.m_nKind) {
    case kCfgFileBinary: WriteHexDump(page, record); break;
    case kCfgFileError: {
        // What was read before the failure, then why it failed; the stored
        // form keeps no lines of an error record.
        if (lines.Count() > 0) WriteNumberedLines(page, lines, index, marked);
        page.Markup("<p class=\"reason\">").Ansi(Text(ErrorRecordReason(record))).Markup("</p>\n");
        break;
    }
    default:
        // Text and Unicode records come here. An empty file gets a note, so that the section is
        // not blank when opened.
        if (lines.Count() > 0) WriteNumberedLines(page, lines, index, marked);
        else page.Markup("<p class=\"note\">no lines</p>\n");
        break;
    }
    page.Markup("</details>\n");
    page.MaybeFlush();
}

// Per record, the lines its findings are about, in order, each once.
std::vector<std::vector<uint32_t>> MarkedLines(size_t recordCount, const std::vector<advice::Finding>& findings,
                                               const std::vector<size_t>& recordOf)
{
    // findings and recordOf run in parallel. An index of recordCount or more means that the
    // finding belongs to no record on the page, and it is passed over.
    std::vector<std::vector<uint32_t>> marked(recordCount);
    for (size_t i = 0; i < findings.size(); ++i)
        if (recordOf[i] < recordCount && findings[i].hasLine) marked[recordOf[i]].push_back(findings[i].line);
    for (std::vector<uint32_t>& lines : marked) {
        // Several findings may name one line. Sorting brings equal numbers together for unique,
        // and gives WriteNumberedLines the order it needs: 7, 3, 7 becomes 3, 7.
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    }
    return marked;
}

void WriteFindings(HtmlWriter& page, const PageFindings& shown, const std::vector<size_t>& recordOf,
                   size_t recordCount)
{
    // advice is dereferenced without a test; WriteCapturePage calls this only when it is set.
    const std::vector<advice::Finding>& findings = shown.advice->findings;
    page.Markup("<section id=\"findings\"><h2>Findings (").Number(static_cast<long long>(findings.size())).Markup(")</h2>\n");
    if (findings.empty()) page.Markup("<p class=\"note\">No rule finds anything in these files.</p>\n");
    else
        page.Markup("<table class=\"list findings\"><thead><tr><th>Severity</th><th>File</th><th class=\"r\">Line</th>"
                    "<th>Text</th><th>Finding</th></tr></thead><tbody>\n");
    for (size_t i = 0; i < findings.size(); ++i) {
        const advice::Finding& finding = findings[i];
        const advice::Rule& rule = *finding.rule;
        const char* severity = advice::SeverityName(advice::RuleSeverity(rule));
        page.Markup("<tr class=\"").Markup(severity).Markup("\"><td>").Markup(severity).Markup("</td><td>");
        // Findings without a record on the page get their path as plain text, since a link would
        // have no target.
        const bool linked = recordOf[i] < recordCount;
        if (linked)
            page.Markup("<a href=\"#")
                .Markup(finding.hasLine ? LineId(recordOf[i], finding.line) : RecordId(recordOf[i]))
                .Markup("\">");
        // The closing tag depends on the same flag as the opening one.
        page.Ansi(FindingRecordPath(finding)).Markup(linked ? "</a>" : "").Markup("</td><td class=\"r\">");
        if (finding.hasLine) page.Markup(FindingLineNumber(finding));
        page.Markup("</td><td><code>");
        // For a finding about a whole file the line and text cells stay empty, so the columns
        // still match the heading.
        if (finding.hasLine) page.Utf8(shown.advice->TextUtf8(finding));
        page.Markup("</code></td><td><b>").Utf8(advice::RuleTitle(rule, shown.language)).Markup("</b> <span class=\"note\">[")
            .Utf8(advice::RuleId(rule)).Markup("]</span><br>").Utf8(advice::RuleAdvice(rule, shown.language));
        if (!finding.checked)
            page.Markup("<br><span class=\"note\">Not checked: a stored capture cannot tell what the machine holds.</span>");
        // accepted is a pointer that may be null; only an accepted finding names who accepted it
        // and why.
        if (finding.accepted)
            page.Markup("<br><span class=\"accepted\">Accepted by ").Utf8(finding.accepted->by).Markup(": ")
                .Utf8(finding.accepted->why).Markup("</span>");
        page.Markup("</td></tr>\n");
        page.MaybeFlush();
    }
    if (!findings.empty()) page.Markup("</tbody></table>\n");
    // Written after the table and independent of it, so unused entries are listed even when there
    // are no findings.
    for (const advice::AcceptedEntry* entry : shown.advice->unusedAccepted) {
        page.Markup("<p class=\"note\">Accepted entry of line ").Number(entry->fileLine).Markup(" (rule ")
            .Utf8(entry->rule).Markup(", ").Ansi(entry->folder + "\\" + entry->name).Markup(") matches no finding.</p>\n");
    }
    page.Markup("</section>\n");
}

std::string Title(const CaptureFacts& facts)
{
    if (facts.fresh) return "Capture of " + HtmlAnsi(facts.computer) + ", " + facts.timeUtf8;
    return "Stored capture " + HtmlAnsi(facts.storedPath);
}

}  // namespace

// Gathers what the page says about this machine at the moment of the call, so it belongs next to
// the capture itself.
CaptureFacts FreshCaptureFacts(const char* version)
{
    CaptureFacts facts;
    facts.fresh = true;
    // A null version is taken as an empty one, since a string must not be built from null.
    facts.version = version ? version : "";

    DWORD platformId = 0, major = 0, minor = 0, build = 0;
    char servicePack[128] = {};
    GetOSVersion(&platformId, &major, &minor, &build, servicePack);
    facts.windows = "Windows " + std::to_string(major) + "." + std::to_string(minor) + " build " + std::to_string(build) +
                    (platformId == VER_PLATFORM_WIN32_NT ? " (NT family)" : " (9x family)");
    // Added only when a service pack is reported, which avoids a trailing space.
    if (servicePack[0]) facts.windows += std::string(" ") + servicePack;

    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = sizeof computer;
    // length goes in as the buffer's size and comes back as the name's length without the
    // terminating zero. If the call fails the computer name stays empty.
    if (GetComputerNameA(computer, &length)) facts.computer.assign(computer, length);

    TIME_ZONE_INFORMATION zone;
    const DWORD zoneId = GetTimeZoneInformation(&zone);
    // Only the daylight result picks the daylight name; a zone that knows no daylight time falls
    // to its standard name.
    const WCHAR* zoneName = zoneId == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightName : zone.StandardName;
    facts.timeUtf8 = LocalIsoTime(CTime::GetCurrentTime().GetSeconds());
    const size_t nameLength = wcsnlen(zoneName, sizeof zone.StandardName / sizeof(WCHAR));
    if (zoneId != TIME_ZONE_ID_INVALID && nameLength > 0) {
        const std::string name = WideToUtf8(std::wstring_view(zoneName, nameLength));
        facts.timeUtf8 += " (";
        AppendHtmlUtf8(facts.timeUtf8, name.data(), name.size());
        facts.timeUtf8 += ")";
    }
    return facts;
}

CaptureFacts StoredCaptureFacts(const std::string& path)
{
    CaptureFacts facts;
    // Only the path is set; fresh keeps its default, by which WriteHeader and Title choose the
    // stored form.
    facts.storedPath = path;
    return facts;
}

// Returns what WriteHtmlPage returns, and error is handed through to it. list must stay unchanged
// during the call, because the records are used through pointers into it.
bool WriteCapturePage(const std::string& path, const CCfgFileList& list, const CaptureFacts& facts,
                      const PageFindings& findings, std::string& error)
{
    std::vector<const CCfgFileData*> records;
    // The order of the list becomes the record index used for line counts, marks and anchors.
    for (POSITION position = list.GetHeadPosition(); position;) records.push_back(CCfgFileList::GetNext(position));
    std::vector<size_t> lineCounts;
    lineCounts.reserve(records.size());
    // Counted ahead of the writing, because the contents table comes before the records. Each
    // ShownLines is dropped at once and built again in WriteRecord.
    for (const CCfgFileData* record : records) lineCounts.push_back(ShownLines(*record).FileLineCount());
    // Gives found something to refer to when there is no advice, so that the code below needs no
    // second path.
    const std::vector<advice::Finding> none;
    const std::vector<advice::Finding>& found = findings.advice ? findings.advice->findings : none;
    // For each finding the index of its record. The views are made from the same list, so their
    // order matches records.
    const std::vector<size_t> recordOf = RecordsOfFindings(ViewsOfList(list), found);
    const std::vector<std::vector<uint32_t>> marked = MarkedLines(records.size(), found, recordOf);

    return WriteHtmlPage(
        path,
        [&](HtmlWriter& page) {
            page.BeginDocument(Title(facts), true);
            WriteHeader(page, facts);
            // With advice but no findings the section still appears and says so; without advice it
            // is left out.
            if (findings.advice) WriteFindings(page, findings, recordOf, records.size());
            // An empty list gets a note in place of the contents table and the sections.
            if (records.empty()) {
                page.Markup("<p class=\"note\">").Ansi(Text(LoadResText(IDS_NO_INFORMATION))).Markup("</p>\n");
            } else {
                WriteContents(page, records, lineCounts);
                page.Markup("<main><h2>Contents</h2>\n");
                for (size_t i = 0; i < records.size(); ++i) WriteRecord(page, *records[i], i, marked[i]);
                page.Markup("</main>\n");
            }
            page.EndDocument();
        },
        error);
}
