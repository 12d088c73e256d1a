#include "host/output/html_diff.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "host/commands/advice_inputs.h"
#include "host/output/html_page.h"

namespace {

const char* kArrow = " \xE2\x86\x92 ";

std::string Plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A line of the compared text: the code page's, or UTF-16 where either
// record of the pair is Unicode.
void AppendLineText(HtmlBlock& column, const DiffLine& line, LineEncoding encoding)
{
    if (encoding == LineEncoding::kAnsi) column.Ansi(line.text.data(), line.text.size());
    else column.Utf8(WideToUtf8(WideLineText(line)));
}

// One figure of --stat with its bars coloured: "3 ++-"; any other figure
// ("Bin 2 bytes", "text -> binary", "0") as it is.
void WriteStatFigure(HtmlWriter& page, const std::string& figure)
{
    const size_t space = figure.find(' ');
    const bool bars = space != std::string::npos && space > 0 && space + 1 < figure.size() &&
                      figure.find_first_not_of("0123456789") == space && figure.find_first_not_of("+-", space + 1) == std::string::npos;
    if (!bars) {
        page.Ansi(figure);
        return;
    }
    const size_t minus = figure.find('-', space + 1);
    const size_t plusEnd = minus == std::string::npos ? figure.size() : minus;
    page.Markup(figure.substr(0, space + 1));
    if (plusEnd > space + 1) page.Markup("<span class=\"plus\">").Markup(figure.substr(space + 1, plusEnd - space - 1)).Markup("</span>");
    if (minus != std::string::npos) page.Markup("<span class=\"minus\">").Markup(figure.substr(minus)).Markup("</span>");
}

// The summary is --stat's own text, line by line: a record's line is
// " PATH | FIGURE", the last one the total.
void WriteSummary(HtmlWriter& page, const CaptureDiff& diff)
{
    const std::string stat = FormatDiffStat(diff);
    page.Markup("<nav><h2>Summary</h2>\n");
    page.Markup("<input id=\"filter\" type=\"search\" placeholder=\"filter by name\" aria-label=\"filter by name\" hidden> "
                "<span id=\"shown\" class=\"note\"></span>\n");
    page.Markup("<table id=\"toc\" class=\"stat list\"><tbody>\n");
    size_t start = 0;
    for (size_t i = 0; i < diff.records.size(); ++i) {
        const size_t end = stat.find('\n', start);
        const std::string line = stat.substr(start, end - start);
        start = end + 1;
        const std::string path = RecordPath(diff.records[i].Record());
        const size_t bar = line.find(" | ", 1 + path.size());
        page.Markup("<tr><td><a href=\"#d").Number(static_cast<long long>(i)).Markup("\">").Ansi(path);
        page.Markup("</a></td><td>|</td><td>");
        WriteStatFigure(page, bar == std::string::npos ? std::string() : line.substr(bar + 3));
        page.Markup("</td></tr>\n");
        page.MaybeFlush();
    }
    std::string total = stat.substr(start);
    const size_t first = total.find_first_not_of(' '), last = total.find_last_not_of('\n');
    total = first == std::string::npos || last == std::string::npos ? std::string() : total.substr(first, last - first + 1);
    page.Markup("</tbody></table>\n<p>").Ansi(total).Markup("</p>\n");

    size_t counts[3] = {0, 0, 0};
    for (const RecordDiff& record : diff.records) ++counts[static_cast<int>(record.change)];
    page.Markup("<p class=\"note\" id=\"counts\">")
        .Markup(Plural(static_cast<size_t>(diff.unchanged), "record unchanged", "records unchanged"))
        .Markup(", " + std::to_string(counts[static_cast<int>(RecordChange::kChanged)]) + " changed, " +
                std::to_string(counts[static_cast<int>(RecordChange::kAdded)]) + " added, " +
                std::to_string(counts[static_cast<int>(RecordChange::kRemoved)]) + " removed (unchanged records are not shown)")
        .Markup("</p></nav>\n");
}

// A status value of one side, a dash for an error record's.
void WriteStatusSide(HtmlWriter& page, const StatusChange& status, bool oldSide)
{
    if (oldSide ? status.oldKnown : status.newKnown) page.Ansi(StatusSideText(status, oldSide));
    else page.Markup("\xE2\x80\x94");
}

void WriteStatusChanges(HtmlWriter& page, const RecordDiff& record)
{
    if (!record.renamed && record.oldShape == record.newShape && record.status.empty() && !record.lineEndsDiffer) return;
    page.Markup("<table class=\"status list\"><thead><tr><th></th><th>old</th><th>new</th></tr></thead><tbody>\n");
    if (record.renamed)
        page.Markup("<tr><td>name</td><td>").Ansi(RecordPath(*record.oldRecord)).Markup("</td><td>")
            .Ansi(RecordPath(*record.newRecord)).Markup("</td></tr>\n");
    if (record.oldShape != record.newShape)
        page.Markup("<tr><td>kind</td><td>").Ansi(ShapeWithReason(record.oldShape, *record.oldRecord)).Markup("</td><td>")
            .Ansi(ShapeWithReason(record.newShape, *record.newRecord)).Markup("</td></tr>\n");
    for (const StatusChange& status : record.status) {
        page.Markup("<tr><td>").Markup(StatusFieldName(status.field)).Markup("</td><td>");
        WriteStatusSide(page, status, true);
        page.Markup("</td><td>");
        WriteStatusSide(page, status, false);
        page.Markup("</td></tr>\n");
    }
    if (record.lineEndsDiffer)
        page.Markup("<tr><td>lines</td><td colspan=\"2\">").Markup(kLineEndsDifferText).Markup("</td></tr>\n");
    page.Markup("</tbody></table>\n");
}

// A line of a number column: its number, or empty.
void NumberLine(HtmlBlock& column, int number)
{
    char digits[12];
    char* at = digits + sizeof digits;
    *--at = '\n';
    if (number > 0) {
        unsigned value = static_cast<unsigned>(number);
        do {
            *--at = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    column.Markup(std::string_view(at, static_cast<size_t>(digits + sizeof digits - at)));
}

// A line of a record's hunks as the page shows it: a hunk's header (line
// null) or a diff line, with its old and new numbers (0 where that side
// has no line).
struct PageLine {
    const DiffHunk* hunk;
    const DiffLine* line;
    int oldNumber;
    int newNumber;
};

// The page lines of hunks in order, a chunk at a time.
class PageLines {
public:
    explicit PageLines(const LineDiff& lines) : hunks_(lines.hunks) {}

    // Up to count lines after the last ones taken; false when none is left.
    bool Next(std::vector<PageLine>& chunk, size_t count)
    {
        chunk.clear();
        while (chunk.size() < count && hunk_ < hunks_.size()) {
            const DiffHunk& hunk = hunks_[hunk_];
            if (line_ < 0) {
                // An empty side starts at the line before it.
                old_ = hunk.oldCount == 0 ? hunk.oldStart + 1 : hunk.oldStart;
                new_ = hunk.newCount == 0 ? hunk.newStart + 1 : hunk.newStart;
                chunk.push_back({&hunk, nullptr, 0, 0});
            } else if (static_cast<size_t>(line_) < hunk.lines.size()) {
                const DiffLine& line = hunk.lines[static_cast<size_t>(line_)];
                chunk.push_back({&hunk, &line, line.op == '+' ? 0 : old_, line.op == '-' ? 0 : new_});
                old_ += line.op != '+';
                new_ += line.op != '-';
            } else {
                ++hunk_;
                line_ = -1;
                continue;
            }
            ++line_;
        }
        return !chunk.empty();
    }

private:
    const std::vector<DiffHunk>& hunks_;
    size_t hunk_ = 0;
    long line_ = -1;  // -1: the hunk's header
    int old_ = 0;
    int new_ = 0;
};

// Lines of a chunk: the style sheet's .s rows hold this many, and it
// sizes them by it while they are off screen.
constexpr size_t kChunkLines = 400;

// The digits of the largest line number the hunks show, at least 3: the
// number columns' width class, the same in every chunk of a record.
int NumberDigits(const LineDiff& lines)
{
    int largest = 0;
    for (const DiffHunk& hunk : lines.hunks)
        largest = std::max({largest, hunk.oldStart + hunk.oldCount - 1, hunk.newStart + hunk.newCount - 1});
    int digits = 1;
    for (; largest >= 10 && digits < 10; largest /= 10) ++digits;
    return std::max(digits, 3);
}

// The band of a page line, a custom property of the style sheet: the
// header's, a removed line's, an added line's, none for context.
const char* BandOf(const PageLine& line)
{
    if (!line.line) return "var(--h)";
    return line.line->op == '-' ? "var(--d)" : line.line->op == '+' ? "var(--a)" : "var(--n)";
}

// The bands behind a chunk's lines as one gradient, a stop where the kind
// of line changes, in line heights: the style sheet draws it behind the
// text column, so a run of coloured lines costs no element of its own.
void WriteBands(HtmlBlock& column, const std::vector<PageLine>& chunk)
{
    column.Markup(" data-b=\"linear-gradient(");
    const char* band = BandOf(chunk.front());
    for (size_t i = 1; i <= chunk.size(); ++i) {
        const char* next = i < chunk.size() ? BandOf(chunk[i]) : nullptr;
        if (next == band) continue;
        column.Markup(band);
        if (next) {
            char end[24];
            std::snprintf(end, sizeof end, " 0 %zulh,", i);
            column.Markup(end);
        } else {
            column.Markup(" 0");
        }
        band = next;
    }
    column.Markup(")\"");
}

// One row of a record's hunks: old numbers, new numbers and the unified
// diff's own lines, three columns of one line height, so that a copy of
// the lines reads as a unified diff. A full row is skipped by the browser
// while off screen. The parser drops a line end right after <pre>: each
// column starts with one.
void WriteChunk(HtmlWriter& page, const std::vector<PageLine>& chunk, LineEncoding encoding, std::string& header)
{
    HtmlBlock column(page);
    column.Markup(chunk.size() == kChunkLines ? "<div class=s><pre class=o>\n" : "<div class=r><pre class=o>\n");
    for (const PageLine& line : chunk) NumberLine(column, line.oldNumber);
    column.Markup("</pre><pre class=w>\n");
    for (const PageLine& line : chunk) NumberLine(column, line.newNumber);
    column.Markup("</pre><pre class=t");
    WriteBands(column, chunk);
    column.Markup(">\n");
    for (const PageLine& line : chunk) {
        if (line.line) {
            const char op[1] = {line.line->op};
            column.Markup(std::string_view(op, 1));
            AppendLineText(column, *line.line, encoding);
        } else {
            header.clear();
            AppendHunkHeader(header, *line.hunk);
            column.Markup(header);
        }
        column.Markup("\n");
    }
    column.Markup("</pre></div>");
}

// Hunk lines are most of a large page: their rows are plain text, the
// colours of removed and added lines and headers drawn by each row's
// gradient, the number columns as wide as the record's largest number.
void WriteHunks(HtmlWriter& page, const LineDiff& lines, LineEncoding encoding)
{
    if (lines.hunks.empty()) return;
    page.Markup("<div class=\"hunks g").Number(NumberDigits(lines)).Markup("\">");
    std::vector<PageLine> chunk;
    chunk.reserve(kChunkLines);
    std::string header;  // one room for every header: the comparing threads share the heap's lock
    for (PageLines rows(lines); rows.Next(chunk, kChunkLines);) WriteChunk(page, chunk, encoding, header);
    page.Markup("</div>\n");
}

// Where a dump's columns lie: the offset of digits digits, " : ", eight
// bytes of "XX ", ": ", eight more, ": ", then a character per byte.
size_t HexColumn(int digits, unsigned byte) { return static_cast<size_t>(digits) + 3 + 3 * byte + (byte >= 8 ? 2 : 0); }
size_t CharacterColumn(int digits, unsigned byte) { return static_cast<size_t>(digits) + 55 + byte; }

// A data line of a dump with the bytes that differ from the other side's
// marked; false for a line that is not one (the heading, the rule, "...").
bool WriteMarkedDumpLine(HtmlWriter& page, std::string_view line, std::string_view bytes, std::string_view other, int digits)
{
    const size_t width = static_cast<size_t>(digits);
    if (line.size() < width + 3 || line.substr(width, 3) != " : ") return false;
    uint32_t offset = 0;
    for (size_t i = 0; i < width; ++i) {
        const char c = line[i];
        const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (value < 0) return false;
        offset = offset << 4 | static_cast<uint32_t>(value);
    }
    const auto differs = [&](unsigned byte) {
        const size_t at = static_cast<size_t>(offset) + byte;
        return at < bytes.size() && (at >= other.size() || bytes[at] != other[at]);
    };
    // Marked column spans: a run of differing bytes within a group of
    // eight, and the run's characters.
    std::vector<std::pair<size_t, size_t>> hexSpans, characterSpans;
    for (unsigned byte = 0; byte < 16;) {
        if (!differs(byte)) {
            ++byte;
            continue;
        }
        unsigned end = byte + 1;
        while (end < 16 && end != 8 && differs(end)) ++end;
        hexSpans.emplace_back(HexColumn(digits, byte), HexColumn(digits, end - 1) + 2);
        characterSpans.emplace_back(CharacterColumn(digits, byte), CharacterColumn(digits, end - 1) + 1);
        byte = end;
    }
    hexSpans.insert(hexSpans.end(), characterSpans.begin(), characterSpans.end());
    size_t at = 0;
    for (const auto& [begin, end] : hexSpans) {
        if (end > line.size()) break;
        page.Utf8(line.data() + at, begin - at).Markup("<mark>").Utf8(line.data() + begin, end - begin).Markup("</mark>");
        at = end;
    }
    page.Utf8(line.data() + at, line.size() - at);
    return true;
}

// One side's dump around a range, in the offset width of both sides, its
// bytes that differ from the other side's marked.
void WriteSideDump(HtmlWriter& page, const char* label, std::string_view bytes, std::string_view other, uint32_t offset,
                   uint32_t length, int digits)
{
    const std::string dump = RangeDumpText(bytes, offset, length, "", digits);
    page.Markup("<div><p class=\"note\">").Markup(label).Markup("</p>");
    if (dump.empty()) {
        page.Markup("<p class=\"note\">no bytes here</p></div>");
        return;
    }
    page.Markup("<pre class=\"dump\">\n");
    for (size_t start = 0; start < dump.size();) {
        size_t end = dump.find('\n', start);
        if (end == std::string::npos) end = dump.size();
        const std::string_view line(dump.data() + start, end - start);
        if (!WriteMarkedDumpLine(page, line, bytes, other, digits)) page.Utf8(line.data(), line.size());
        page.Markup("\n");
        start = end + 1;
    }
    page.Markup("</pre></div>");
}

void WriteRanges(HtmlWriter& page, const RecordDiff& record)
{
    const bool linesAsBytes = ComparesLinesAsBytes(record);
    if (record.ranges.empty()) {
        if (linesAsBytes) page.Markup("<p>bytes: the same (").Markup(kLinesAsBytesText).Markup(")</p>\n");
        return;
    }
    page.Markup("<p>bytes: ").Markup(Plural(record.ranges.size(), "range", "ranges")).Markup(", ")
        .Number(static_cast<long long>(record.changedBytes)).Markup(" bytes changed");
    if (linesAsBytes) page.Markup(" (").Markup(kLinesAsBytesText).Markup(")");
    page.Markup("</p>\n");
    const int digits = RangeDumpDigits(record);
    const std::string_view oldBytes = ComparedBytes(record, true), newBytes = ComparedBytes(record, false);
    for (size_t i = 0; i < record.ranges.size(); ++i) {
        const ByteRange& range = record.ranges[i];
        page.Markup("<div class=\"range\"><p>at ").Markup(Hex(range.offset)).Markup(": ").Number(range.oldLength)
            .Markup(kArrow).Number(range.newLength).Markup(" bytes</p>");
        if (i < kDumpedByteRanges) {
            page.Markup("<div class=\"sides\">");
            WriteSideDump(page, "old", oldBytes, newBytes, range.offset, range.oldLength, digits);
            WriteSideDump(page, "new", newBytes, oldBytes, range.offset, range.newLength, digits);
            page.Markup("</div>");
        }
        page.Markup("</div>\n");
        page.MaybeFlush();
    }
}

}  // namespace

void PrepareDiffPage(RecordDiff& record)
{
    if (!HunksToPrepare(record)) return;
    HtmlWriter piece;
    // Room taken once: both line numbers and the line ends come to about
    // 20 bytes a line besides its text, a hunk's header and bands to 100.
    size_t room = HunkTextBytes(record.lines);
    for (const DiffHunk& hunk : record.lines.hunks) room += 100 + 24 * hunk.lines.size();
    piece.Reserve(room);
    WriteHunks(piece, record.lines, record.lineEncoding);
    record.preparedHunks = piece.Take();
    record.hunksPreparedFor = kPageHunks;
}

namespace {

// The findings a change brought or resolved, each with its line.
void WriteFindingChanges(HtmlWriter& page, const DiffFindings::Changes& changes, const DiffFindings& findings)
{
    if (!changes.Any()) return;
    page.Markup("<ul class=\"findings\">\n");
    for (const bool added : {true, false}) {
        for (const advice::Finding* finding : added ? changes.added : changes.resolved) {
            const char* severity = advice::SeverityName(advice::RuleSeverity(*finding->rule));
            page.Markup("<li class=\"").Markup(severity).Markup("\"><b>").Markup(added ? "new " : "resolved ")
                .Markup(severity).Markup("</b> ");
            if (finding->hasLine) page.Markup("line ").Markup(FindingLineNumber(*finding)).Markup(" <code>").Utf8(findings.TextUtf8(*finding)).Markup("</code> ");
            else page.Ansi(FindingRecordPath(*finding)).Markup(" ");
            page.Utf8(advice::RuleTitle(*finding->rule, findings.language)).Markup(" <span class=\"note\">[")
                .Utf8(advice::RuleId(*finding->rule)).Markup("]</span>");
            if (finding->accepted) page.Markup(" <span class=\"accepted\">accepted by ").Utf8(finding->accepted->by).Markup("</span>");
            page.Markup("</li>\n");
        }
    }
    page.Markup("</ul>\n");
}

void WriteRecord(HtmlWriter& page, const RecordDiff& record, size_t index, const DiffSides& sides)
{
    page.Markup("<details class=\"record\" open id=\"d").Number(static_cast<long long>(index)).Markup("\"><summary>");
    page.Markup("<span class=\"change\">").Markup(ChangeNameOf(record.change)).Markup("</span> <span class=\"name\">");
    page.Ansi(RecordPath(record.Record())).Markup("</span>");
    if (record.change != RecordChange::kChanged)
        page.Markup("<span class=\"kind\">").Markup(ShapeName(record.newShape)).Markup("</span>");
    page.Markup("</summary>\n");
    if (sides.findings) WriteFindingChanges(page, sides.findings->byRecord[index], *sides.findings);
    WriteStatusChanges(page, record);
    if (record.hunksPreparedFor == kPageHunks) page.Markup(record.preparedHunks);
    else WriteHunks(page, record.lines, record.lineEncoding);
    WriteRanges(page, record);
    page.Markup("</details>\n");
    page.MaybeFlush();
}

}  // namespace

bool WriteDiffPage(const std::string& path, const CaptureDiff& diff, const DiffSides& sides, std::string& error)
{
    return WriteHtmlPage(
        path,
        [&](HtmlWriter& page) {
            page.BeginDocument("Comparison of " + HtmlAnsi(sides.oldName) + " and " + HtmlAnsi(sides.newName), true);
            page.Markup("<header><h1>Comparison of two captures</h1>\n<table class=\"facts\"><tr><th>Old</th><td>")
                .Ansi(SideLabelOf(sides.oldName))
                .Markup("</td></tr><tr><th>New</th><td>")
                .Ansi(SideLabelOf(sides.newName))
                .Markup("</td></tr></table></header>\n");
            if (sides.findings) {
                page.Markup("<section id=\"findings\"><h2>Findings</h2>\n<p>").Number(static_cast<long long>(sides.findings->added))
                    .Markup(" new, ").Number(static_cast<long long>(sides.findings->resolved))
                    .Markup(" resolved, each shown with the change of its file</p>\n");
                if (sides.findings->elsewhere.Any()) {
                    page.Markup("<p class=\"note\">In files that did not change:</p>\n");
                    WriteFindingChanges(page, sides.findings->elsewhere, *sides.findings);
                }
                page.Markup("</section>\n");
            }
            if (diff.records.empty()) {
                page.Markup("<p id=\"counts\">").Markup(Plural(static_cast<size_t>(diff.unchanged), "record", "records"))
                    .Markup(", all unchanged</p>\n");
            } else {
                WriteSummary(page, diff);
                page.Markup("<main><h2>Changes</h2>\n");
                for (size_t i = 0; i < diff.records.size(); ++i) WriteRecord(page, diff.records[i], i, sides);
                page.Markup("</main>\n");
            }
            page.EndDocument();
        },
        error);
}
