/*
 * Turns the comparison of two captures into a unified text report in UTF-8, a summary table with
 * plus and minus bars, or one JSON document. The text goes through Utf8Report, which gathers code
 * page text and converts it whenever a line from another encoding has to follow, so the order is
 * kept. PrepareDiffText may lay out a record's hunks beforehand, and FormatDiffText then copies
 * them. PlaceFindingChanges has to run before findings can be shown, since text and JSON look them
 * up by the record's index. The last functions lend the same short texts to other views.
 */
#include "host/output/diff_view.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/commands/advice_inputs.h"
#include "host/output/capture_view.h"
#include "host/output/json_writer.h"
#include "host/output/text_output.h"
#include "cfgfile/cfg_file_report.h"
#include "cfgfile/record_kind.h"
#include "host/output/time_text.h"
#include "util/hex_dump.h"

namespace {

// The first ranges of a binary change get hex dumps; the rest are listed.
constexpr size_t kDumpedRanges = kDumpedByteRanges;
// A dump shows at most this many bytes of one side of a range.
constexpr uint32_t kMaxDumpBytes = 1024;
// Bytes in one dump line. RangeDumpText rounds its window to multiples of this, so both sides of a
// range begin at the same line offset.
constexpr uint32_t kDumpLine = 16;
constexpr char kDumpPrefix[] = "    ";
// Widest bar of --stat, as diff --stat draws it on a terminal.
constexpr int kStatBarWidth = 40;

// The text report in UTF-8. The code page's text, shown by the one rule
// already, gathers and is converted in one piece; a UTF-16 line goes in as
// it comes, shown by code point, with nothing lost to the code page.
class Utf8Report {
public:
    // Only pending_ gets the room: the first flush of an ASCII report swaps that block into out_,
    // so the reservation is not lost.
    explicit Utf8Report(size_t expected) { pending_.reserve(expected); }
    // The code page's text, appended to in place.
    std::string& Ansi() { return pending_; }
    // A captured line of UTF-16 text, its control characters shown as the
    // text output shows them.
    void AppendLine(std::wstring_view line)
    {
        // Text gathered so far stands before this line, so it has to reach out_ first.
        Flush();
        const std::string text = WideToUtf8(line);
        AppendShownUtf8(out_, text.data(), text.size());
    }
    // UTF-8 text and its line end, shown by the same rule.
    void AppendUtf8Line(const std::string& text)
    {
        // The text is UTF-8 already and must not enter pending_, where a later flush would convert
        // it a second time as code page text.
        Flush();
        AppendShownUtf8(out_, text.data(), text.size());
        out_ += '\n';
    }
    // Moves the text out, so this is the last call on a report.
    std::string Take()
    {
        Flush();
        return std::move(out_);
    }

private:
    void Flush()
    {
        // Nothing gathered means nothing to do. Two UTF-16 lines in a row still pass through here
        // with the "\n", op and colours written between them.
        if (pending_.empty()) return;
        // ASCII is UTF-8 already: moved or appended, not converted.
        if (IsAscii(pending_)) {
            // With out_ still empty the swap costs no copy and leaves pending_ empty. Later ASCII
            // pieces are copied to the end of out_.
            if (out_.empty()) out_.swap(pending_);
            else out_ += pending_;
        } else if (out_.empty()) {
            // One byte outside ASCII sends the whole piece through the conversion.
            out_ = AnsiToUtf8(pending_);
        } else {
            out_ += AnsiToUtf8(pending_);
        }
        // Without this the next flush would write the same piece again.
        pending_.clear();
    }

    // Finished UTF-8. Text here always comes before what is in pending_.
    std::string out_;
    // Code page text that is not converted yet.
    std::string pending_;
};

const char* ChangeName(RecordChange change)
{
    switch (change) {
    case RecordChange::kAdded: return "added";
    case RecordChange::kRemoved: return "removed";
    case RecordChange::kChanged: return "changed";
    }
    // Reached only by a value outside the enumeration; the return keeps the function defined for
    // it.
    return "changed";
}

// The length is passed along, so the copy does not depend on finding a terminating zero.
std::string Text(const CString& text) { return std::string(text.c_str(), static_cast<size_t>(text.GetLength())); }

// FOLDER\NAME into path, which keeps its room from record to record.
void AssignPath(const CCfgFileData& record, std::string& path)
{
    // clear() drops the text but keeps the capacity, which is why callers pass one string through
    // a loop.
    path.clear();
    // A record without a folder is shown by its name alone, with no leading backslash.
    if (!record.m_strFolder.IsEmpty())
        path.append(record.m_strFolder.c_str(), static_cast<size_t>(record.m_strFolder.GetLength())).append(1, '\\');
    path.append(record.m_strName.c_str(), static_cast<size_t>(record.m_strName.GetLength()));
}

std::string PathOf(const CCfgFileData& record)
{
    std::string path;
    AssignPath(record, path);
    return path;
}

// A record's path as the text output shows it.
std::string ShownPathOf(const CCfgFileData& record) { return ShowControlBytes(PathOf(record)); }

// digits is a least width, not a limit: Hex(0x21, 2) gives "0x21" and Hex(0x1234, 2) gives
// "0x1234". Eight hex digits, the prefix and the terminating zero fit the buffer; a much larger
// digits would be cut by snprintf.
std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The number comes first and then the letters in table order: 0x21 has the read-only and archive
// bits and becomes "0x21 (RA)". Bits without a letter show in the number alone, and with no known
// bit the brackets are left out.
std::string AttributeText(int64_t attribute)
{
    static const struct {
        BYTE bit;
        char letter;
    } kLetters[] = {{FILE_ATTRIBUTE_READONLY, 'R'}, {FILE_ATTRIBUTE_HIDDEN, 'H'}, {FILE_ATTRIBUTE_SYSTEM, 'S'},
                    {FILE_ATTRIBUTE_DIRECTORY, 'D'}, {FILE_ATTRIBUTE_ARCHIVE, 'A'}};
    std::string letters;
    for (const auto& entry : kLetters)
        if (attribute & entry.bit) letters += entry.letter;
    std::string text = Hex(static_cast<uint32_t>(attribute), 2);
    if (!letters.empty()) text += " (" + letters + ")";
    return text;
}

// Both times are formatted as local time and the attribute as number and letters. The size leaves
// the switch and is printed as a plain decimal, as is a field outside the enumeration.
std::string StatusValueText(StatusField field, int64_t value)
{
    switch (field) {
    case StatusField::kAttribute: return AttributeText(value);
    case StatusField::kModified:
    case StatusField::kCreated: return LocalIsoTime(value);
    case StatusField::kSize: break;
    }
    return std::to_string(value);
}

}  // namespace

// The extern declarations in the header give these two arrays external linkage; a const at
// namespace scope would otherwise be private to this source file.
const char kLineEndsDifferText[] = "the same; their line ends (or where long lines were cut) differ";
const char kLinesAsBytesText[] = "the text's lines with CR-LF ends";

// The bytes of one side around a range: a dump line of context each side,
// file offsets in at least digits digits.
std::string RangeDumpText(std::string_view bytes, uint32_t offset, uint32_t length, const char* prefix, int digits)
{
    const auto count = static_cast<uint32_t>(bytes.size());
    // Rounds down to a line start, then steps back one line for context. Offset 37 gives 32 and
    // then 16.
    uint32_t first = offset / kDumpLine * kDumpLine;
    // Within the first line there is no line before it; the test keeps the unsigned subtraction
    // from wrapping.
    first = first >= kDumpLine ? first - kDumpLine : 0;
    // Rounds the end up to a full line and adds one line of context: offset 37 with length 3 gives
    // 48 and then 64, so bytes 16 to 63 are shown. The sum is 64 bits wide, because offset plus
    // length may pass the range of uint32_t.
    uint64_t last = (static_cast<uint64_t>(offset) + length + kDumpLine - 1) / kDumpLine * kDumpLine + kDumpLine;
    if (last > count) last = count;
    // The side ends before the window starts: for offset 100 in a side of 50 bytes, first is 80
    // and last is cut to 50. A range of length 0 inside the bytes still shows its context.
    if (first >= last) return std::string();
    uint32_t shown = static_cast<uint32_t>(last - first);
    // A long range keeps its beginning. With offset 0, length 2000 and enough bytes the window is
    // 2016 bytes, of which 1024 are shown and 992 are counted as cut, trailing context included.
    const uint32_t cut = shown > kMaxDumpBytes ? shown - kMaxDumpBytes : 0;
    shown -= cut;
    // One buffer serves the heading and then the dump lines, so it is sized for the larger of the
    // two. The heading is copied into out before the second call overwrites it.
    std::vector<char> text(std::max(2 * HexDumpLineLength(prefix, 0) + 13, HexDumpPieceCapacity(shown, prefix, 0)));
    std::string out(text.data(), HexDumpHeading(text.data(), text.size(), prefix, 0, digits));
    // The data pointer is moved to first and first is also passed as the offset, so that the
    // printed offsets are those of the file and not of the window.
    out.append(text.data(), HexDumpPiece(text.data(), bytes.data() + first, shown, first, 0, prefix, digits));
    if (cut > 0) out += std::string(prefix) + "... " + std::to_string(cut) + " more bytes\n";
    return out;
}

namespace {

// Both sides of a record in one offset width.
void AppendSideDump(std::string& out, const char* label, std::string_view bytes, uint32_t offset, uint32_t length,
                    int digits)
{
    // An empty dump is put into words, so a side that ends before the range is not mistaken for
    // one left out of the report.
    const std::string dump = RangeDumpText(bytes, offset, length, kDumpPrefix, digits);
    out += std::string("  ") + label + ":" + (dump.empty() ? " no bytes here\n" : "\n" + dump);
}

void AppendRanges(std::string& out, const RecordDiff& record)
{
    const bool linesAsBytes = ComparesLinesAsBytes(record);
    // A record without ranges gets a line only when its text was compared as bytes; otherwise the
    // whole section is absent.
    if (record.ranges.empty()) {
        if (linesAsBytes) out += std::string("  bytes: the same (") + kLinesAsBytesText + ")\n";
        return;
    }
    // Taken from the larger side once, so that the old and new dumps of all ranges line up.
    const int digits = RangeDumpDigits(record);
    out += "  bytes: " + std::to_string(record.ranges.size()) + (record.ranges.size() == 1 ? " range, " : " ranges, ") +
           std::to_string(record.changedBytes) + " bytes changed" +
           (linesAsBytes ? std::string(" (") + kLinesAsBytesText + ")" : std::string()) + "\n";
    for (size_t i = 0; i < record.ranges.size(); ++i) {
        const ByteRange& range = record.ranges[i];
        out += "  at " + Hex(range.offset, 8) + ": " + std::to_string(range.oldLength) + " -> " +
               std::to_string(range.newLength) + " bytes\n";
        // Continues instead of leaving the loop, since later ranges still get their "at" line
        // without a dump.
        if (i >= kDumpedRanges) continue;
        // Both sides are read at the same offset; only the lengths differ. A length of 0 on one
        // side is an insertion or removal there.
        AppendSideDump(out, "old", ComparedBytes(record, true), range.offset, range.oldLength, digits);
        AppendSideDump(out, "new", ComparedBytes(record, false), range.offset, range.newLength, digits);
    }
}

// A number's decimal digits, appended: a report has thousands of them.
void AppendDecimal(std::string& out, int value)
{
    // Room for a sign and the ten digits of a 32-bit int.
    char digits[12];
    char* at = digits + sizeof digits;
    // Negated as unsigned, because the lowest int has no positive counterpart in int.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The digits are filled in from the end of the buffer, lowest first. The test comes after the
    // body, so that 0 still gives one digit.
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--at = '-';
    // at points to the first character written, so what lies between it and the buffer's end is
    // the number.
    out.append(at, static_cast<size_t>(digits + sizeof digits - at));
}

// "2" for one line at line 2, "2,3" for three, "1,0" for none after line 1.
void AppendHunkRange(std::string& out, int start, int count)
{
    AppendDecimal(out, start);
    if (count == 1) return;
    out += ',';
    AppendDecimal(out, count);
}

}  // namespace

void AppendHunkHeader(std::string& out, const DiffHunk& hunk)
{
    // Start and count of the old side, then of the new one. For starts 2 and 2 with counts 7 and 1
    // this gives "@@ -2,7 +2 @@".
    out += "@@ -";
    AppendHunkRange(out, hunk.oldStart, hunk.oldCount);
    out += " +";
    AppendHunkRange(out, hunk.newStart, hunk.newCount);
    out += " @@";
}

namespace {

// A line in its colour; the colour ends before the line end.
void AppendColoured(std::string& out, const char* colour, const char* reset, const std::string& text)
{
    // An empty colour string means plain output. The reset is left out with it, so uncoloured text
    // holds no escape codes.
    if (*colour) out += colour;
    out += text;
    if (*colour) out += reset;
    out += '\n';
}

const char* LineColour(char op, const DiffColours& colours)
{
    // Context lines get an empty string, not null, because the callers test the first character.
    return op == '-' ? colours.removed : op == '+' ? colours.added : "";
}

// The hunks of a record, each line's text appended by appendText (the
// code page's bytes, or a UTF-16 line through the report).
template <typename AppendText>
void AppendHunksWith(std::string& out, const RecordDiff& record, const DiffColours& colours, AppendText appendText)
{
    // For UTF-16 records out has to be the report's own Ansi() string: appendText flushes it
    // before adding the line, and the reset and line end written afterwards then follow the line.
    for (const DiffHunk& hunk : record.lines.hunks) {
        if (*colours.hunk) out += colours.hunk;
        AppendHunkHeader(out, hunk);
        if (*colours.hunk) out += colours.reset;
        out += '\n';
        for (const DiffLine& line : hunk.lines) {
            const char* colour = LineColour(line.op, colours);
            if (*colour) out += colour;
            out += line.op;
            appendText(line);
            if (*colour) out += colours.reset;
            out += '\n';
        }
    }
}

// The hunks of a record compared in the code page, in it.
void AppendAnsiHunks(std::string& out, const RecordDiff& record, const DiffColours& colours)
{
    // AppendShown makes control characters in the line visible; the colour codes around it are
    // appended directly and stay in effect.
    AppendHunksWith(out, record, colours, [&out](const DiffLine& line) { AppendShown(out, line.text.data(), line.text.size()); });
}

void AppendHunks(Utf8Report& report, const RecordDiff& record, const DiffColours& colours)
{
    std::string& out = report.Ansi();
    // The tag tells which output the prepared text was made for. Hunks prepared for another output
    // do not match and are laid out here from the lines. A prepared text carries the colours it
    // was made with, so both calls need the same ones.
    if (record.hunksPreparedFor == kTextHunks) out += record.preparedHunks;
    else if (record.lineEncoding == LineEncoding::kAnsi) AppendAnsiHunks(out, record, colours);
    else AppendHunksWith(out, record, colours, [&report](const DiffLine& line) { report.AppendLine(WideLineText(line)); });
}

// "text", or an error with its reason beside it: "error: CFGFILE : File
// Read Error", shown as the text output shows foreign text.
std::string ShapeText(RecordShape shape, const CCfgFileData& record) { return ShowControlBytes(ShapeWithReason(shape, record)); }

std::string SideLabel(const std::string& name)
{
    // Only the exact name "-" stands for a fresh capture. Other names are shown with their control
    // bytes made visible.
    return name == "-" ? "- (this machine, captured now)" : ShowControlBytes(name);
}

std::string Plural(size_t count, const char* one, const char* many)
{
    // Only 1 takes the singular, so zero reads "0 records unchanged".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A record's path in --stat: both sides of a rename, as git shows one,
// "FOLDER\{OLD => NEW}" where the folders are the same.
std::string StatPathOf(const RecordDiff& record)
{
    // A renamed record has both sides, which the next line relies on when it dereferences them.
    if (!record.renamed) return ShownPathOf(record.Record());
    const CCfgFileData &oldRecord = *record.oldRecord, &newRecord = *record.newRecord;
    // The short form needs a folder to put before the brace. With no folder, or two different
    // ones, both paths are written in full.
    if (oldRecord.m_strFolder == newRecord.m_strFolder && !newRecord.m_strFolder.IsEmpty())
        return ShowControlBytes(Text(newRecord.m_strFolder) + "\\{" + Text(oldRecord.m_strName) + " => " +
                                Text(newRecord.m_strName) + "}");
    return ShowControlBytes(PathOf(oldRecord) + " => " + PathOf(newRecord));
}

// About the bytes of the text report, so that it is built in one block.
size_t TextSizeGuess(const CaptureDiff& diff)
{
    // An estimate only: too small a value costs a reallocation, not correctness. Ranges beyond the
    // dumped ones count with their single line, the dumped ones with a further 1024 bytes each.
    size_t bytes = 256;
    for (const RecordDiff& record : diff.records) {
        bytes += 256 + record.ranges.size() * 64 + std::min(record.ranges.size(), kDumpedRanges) * 1024;
        for (const DiffHunk& hunk : record.lines.hunks) {
            bytes += 32;
            for (const DiffLine& line : hunk.lines) bytes += line.text.size() + 2;
        }
    }
    return bytes;
}

}  // namespace

bool HunksToPrepare(const RecordDiff& record)
{
    // A record without changed lines has nothing to lay out, so it is never tagged as prepared.
    return !record.lines.hunks.empty() && HunkTextBytes(record.lines) <= kMostCopiedHunkBytes;
}

// Lays out the hunks of one code page record into the record itself. The text is appended to
// preparedHunks, so this is meant to run once per record and before FormatDiffText reads it.
void PrepareDiffText(RecordDiff& record, const DiffColours& colours)
{
    // A Unicode record's lines go out as UTF-8 in the report itself.
    if (record.lineEncoding != LineEncoding::kAnsi || !HunksToPrepare(record)) return;
    size_t room = HunkTextBytes(record.lines);  // and per hunk its header, per line its op and line end
    for (const DiffHunk& hunk : record.lines.hunks) room += 32 + 2 * hunk.lines.size();
    // One reservation for all hunks; colour codes and characters that are shown longer than they
    // are may still make the string grow.
    record.preparedHunks.reserve(room);
    AppendAnsiHunks(record.preparedHunks, record, colours);
    // The tag makes AppendHunks use the text, so it is set only when the text is complete.
    record.hunksPreparedFor = kTextHunks;
}

namespace {

// "  new finding: warning line 0002 [rule]: TEXT" and the title beneath.
void AppendFindingChanges(Utf8Report& report, const DiffFindings::Changes& changes, const DiffFindings& findings)
{
    // New findings come first, then resolved ones, as in the JSON.
    for (const bool added : {true, false}) {
        for (const advice::Finding* finding : added ? changes.added : changes.resolved) {
            std::string& out = report.Ansi();
            out += std::string(added ? "  new finding: " : "  resolved finding: ") +
                   advice::SeverityName(advice::RuleSeverity(*finding->rule));
            if (finding->hasLine) {
                out += " line " + FindingLineNumber(*finding) + " [" + ShowControlBytes(advice::RuleId(*finding->rule)) + "]: ";
                // The head of the line waits in the code page text. AppendUtf8Line flushes it
                // first, adds the finding's text and ends the line.
                report.AppendUtf8Line(findings.TextUtf8(*finding));
            } else {
                // A finding about a whole file has no text to quote, so the record's path takes
                // its place and the line is ended here.
                out += " [" + ShowControlBytes(advice::RuleId(*finding->rule)) + "] " + ShowControlBytes(FindingRecordPath(*finding)) +
                       "\n";
            }
            report.AppendUtf8Line("    " + advice::RuleTitle(*finding->rule, findings.language));
        }
    }
}

}  // namespace

// Compares the findings of both sides and files each change under the first record it is about.
// The result holds pointers to the findings and to both advice objects, so these must outlive it.
DiffFindings PlaceFindingChanges(const CaptureDiff& diff, const CaptureAdvice& oldAdvice, const CaptureAdvice& newAdvice,
                                 advice::Language language)
{
    const advice::FindingChanges changes = advice::CompareFindings(oldAdvice.findings, newAdvice.findings);
    DiffFindings placed;
    placed.language = language;
    placed.oldAdvice = &oldAdvice;
    placed.newAdvice = &newAdvice;
    // One entry per record, in the same order: byRecord[i] belongs to diff.records[i], and the
    // printers depend on this.
    placed.byRecord.resize(diff.records.size());
    // Totals over the whole comparison, including findings that end up in elsewhere.
    placed.added = changes.added.size();
    placed.resolved = changes.resolved.size();
    for (const bool added : {true, false}) {
        for (const advice::Finding* finding : added ? changes.added : changes.resolved) {
            // elsewhere is the starting value and also the sign that nothing matched yet; the loop
            // stops as soon as into points to a record's entry.
            DiffFindings::Changes* into = &placed.elsewhere;
            for (size_t i = 0; i < diff.records.size() && into == &placed.elsewhere; ++i) {
                const CCfgFileData& record = diff.records[i].Record();
                if (FindingIsAbout(*finding, record.m_strFolder.c_str(), record.m_strName.c_str())) into = &placed.byRecord[i];
            }
            (added ? into->added : into->resolved).push_back(finding);
        }
    }
    return placed;
}

// Writes the two side names, then per record its heading, status, findings, hunks and byte ranges,
// and last the totals. Code page and UTF-8 parts mix freely because both go through the one
// report.
std::string FormatDiffText(const CaptureDiff& diff, const DiffSides& sides, const DiffColours& colours)
{
    Utf8Report report(TextSizeGuess(diff));
    std::string& out = report.Ansi();
    AppendColoured(out, colours.header, colours.reset, "--- " + SideLabel(sides.oldName));
    AppendColoured(out, colours.header, colours.reset, "+++ " + SideLabel(sides.newName));
    // Indexed by the numeric value of RecordChange, which therefore has to stay within 0 to 2.
    size_t counts[3] = {0, 0, 0};
    std::string path;
    for (const RecordDiff& record : diff.records) {
        ++counts[static_cast<int>(record.change)];
        out += ChangeName(record.change);
        out += ' ';
        AssignPath(record.Record(), path);
        AppendShown(out, path.data(), path.size());
        if (record.change != RecordChange::kChanged) out += " (" + ShapeText(record.newShape, record.Record()) + ")";
        out += "\n";
        if (record.renamed) out += "  name: " + ShowControlBytes(RenameText(record)) + "\n";
        // Both records are dereferenced here, so the two shapes may differ only in a record that
        // both sides have.
        if (record.oldShape != record.newShape)
            out += "  kind: " + ShapeText(record.oldShape, *record.oldRecord) + " -> " +
                   ShapeText(record.newShape, *record.newRecord) + "\n";
        for (const StatusChange& status : record.status)
            out += std::string("  ") + StatusFieldName(status.field) + ": " + StatusSideText(status, true) + " -> " +
                   StatusSideText(status, false) + "\n";
        if (record.lineEndsDiffer) out += std::string("  lines: ") + kLineEndsDifferText + "\n";
        // The index is the distance of the element from the start of the vector. This works only
        // because record is a reference into diff.records; a copy would give a meaningless
        // address.
        if (sides.findings) AppendFindingChanges(report, sides.findings->byRecord[&record - diff.records.data()], *sides.findings);
        AppendHunks(report, record, colours);
        AppendRanges(out, record);
    }
    // These findings belong to no listed record, so they get a heading of their own after the
    // records.
    if (sides.findings && sides.findings->elsewhere.Any()) {
        out += "findings of unchanged files\n";
        AppendFindingChanges(report, sides.findings->elsewhere, *sides.findings);
    }
    // Left out when no finding changed, so such a comparison ends with the record totals alone.
    if (sides.findings && (sides.findings->added || sides.findings->resolved))
        out += "findings: " + std::to_string(sides.findings->added) + " new, " + std::to_string(sides.findings->resolved) +
               " resolved\n";
    out += Plural(static_cast<size_t>(diff.unchanged), "record unchanged", "records unchanged") + ", " +
           std::to_string(counts[static_cast<int>(RecordChange::kChanged)]) + " changed, " +
           std::to_string(counts[static_cast<int>(RecordChange::kAdded)]) + " added, " +
           std::to_string(counts[static_cast<int>(RecordChange::kRemoved)]) + " removed\n";
    return report.Take();
}

// Goes over the records twice: the first pass finds the longest path and the largest line count,
// the second writes the rows with them.
std::string FormatDiffStat(const CaptureDiff& diff)
{
    size_t nameWidth = 0;
    int widest = 0;
    for (const RecordDiff& record : diff.records) {
        nameWidth = std::max(nameWidth, StatPathOf(record).size());
        widest = std::max(widest, record.lines.added + record.lines.removed);
    }
    std::string out;
    int added = 0, removed = 0;
    uint64_t bytes = 0;
    for (const RecordDiff& record : diff.records) {
        const std::string path = StatPathOf(record);
        // The padding cannot wrap below zero, since nameWidth is the maximum over the same paths.
        out += " " + path + std::string(nameWidth - path.size(), ' ') + " | ";
        const int plus = record.lines.added, minus = record.lines.removed;
        added += plus;
        removed += minus;
        bytes += record.changedBytes;
        // The cases run from the most telling to the least, and the first that holds decides the
        // row. A record with byte ranges shows its byte count even when its lines changed too.
        if (!record.ranges.empty()) {
            out += "Bin " + std::to_string(record.changedBytes) + " bytes";
        } else if (plus + minus > 0) {
            // Bars scaled down only when the widest would not fit.
            int plusBar = plus, minusBar = minus;
            if (widest > kStatBarWidth) {
                // With widest 200, 100 lines become 100 * 40 / 200 = 20 signs, and 3 lines would
                // become 0 and are raised to 1, so that a change never disappears. The two bars
                // together still stay within 40.
                plusBar = plus == 0 ? 0 : std::max(1, plus * kStatBarWidth / widest);
                minusBar = minus == 0 ? 0 : std::max(1, minus * kStatBarWidth / widest);
            }
            out += std::to_string(plus + minus) + " " + std::string(static_cast<size_t>(plusBar), '+') +
                   std::string(static_cast<size_t>(minusBar), '-');
        } else if (record.oldShape != record.newShape) {
            out += std::string(ShapeName(record.oldShape)) + " -> " + ShapeName(record.newShape);
        } else if (record.lineEndsDiffer) {
            out += "line ends";
        } else {
            out += "0";  // the status alone changed
        }
        out += "\n";
    }
    out += " " + Plural(diff.records.size(), "file changed", "files changed") + ", " +
           Plural(static_cast<size_t>(added), "insertion(+)", "insertions(+)") + ", " +
           Plural(static_cast<size_t>(removed), "deletion(-)", "deletions(-)");
    // The byte total appears only when some record has changed bytes.
    if (bytes > 0) out += ", " + std::to_string(bytes) + " bytes changed";
    out += "\n";
    return out;
}

namespace {

// {"old": ..., "new": ...}, null for the side that lacks the record.
template <typename WriteSide>
void WriteSides(JsonWriter& json, const RecordDiff& record, WriteSide write)
{
    // Both keys are written in every case, so a reader can tell a missing side by its null. write
    // has to put out exactly one value.
    json.BeginObject().Key("old");
    if (record.oldRecord) write(*record.oldRecord);
    else json.Null();
    json.Key("new");
    if (record.newRecord) write(*record.newRecord);
    else json.Null();
    json.EndObject();
}

}  // namespace

namespace {

// {"new": [FINDING], "resolved": [FINDING]}, each as check --json gives it.
void WriteFindingChangesJson(JsonWriter& json, const DiffFindings::Changes& changes, const DiffFindings& findings)
{
    json.BeginObject();
    for (const bool added : {true, false}) {
        // Both arrays are written even when one is empty.
        json.Key(added ? "new" : "resolved").BeginArray();
        for (const advice::Finding* finding : added ? changes.added : changes.resolved)
            WriteFindingJson(json, *finding, findings.TextUtf8(*finding), findings.language);
        json.EndArray();
    }
    json.EndObject();
}

}  // namespace

std::string FormatDiffJson(const CaptureDiff& diff, const DiffSides& sides)
{
    // The keys are written in a fixed order. Text from the code page goes in through Ansi() and
    // text that is UTF-8 already through Utf8(); mixing them up would garble characters outside
    // ASCII.
    JsonWriter json;
    json.BeginObject();
    json.Key("old").Ansi(sides.oldName);
    json.Key("new").Ansi(sides.newName);
    json.Key("unchanged").Number(diff.unchanged);
    json.Key("records").BeginArray();
    for (const RecordDiff& record : diff.records) {
        const CCfgFileData& shown = record.Record();
        json.BeginObject();
        json.Key("folder").Ansi(std::string(shown.m_strFolder.c_str(), static_cast<size_t>(shown.m_strFolder.GetLength())));
        json.Key("name").Ansi(std::string(shown.m_strName.c_str(), static_cast<size_t>(shown.m_strName.GetLength())));
        json.Key("change").Utf8(ChangeName(record.change));
        // Each side as the capture's JSON gives a record: the kind's word,
        // its stored number, an error record's reason.
        json.Key("kind");
        WriteSides(json, record, [&](const CCfgFileData& side) { json.Utf8(RecordKindOf(side.m_nKind).word); });
        json.Key("kind_code");
        WriteSides(json, record, [&](const CCfgFileData& side) { json.Number(side.m_nKind); });
        json.Key("error");
        WriteSides(json, record, [&](const CCfgFileData& side) {
            const std::string reason = ErrorReasonOf(side);
            // An empty reason becomes null, not an empty string.
            if (reason.empty()) json.Null();
            else json.Ansi(reason);
        });
        json.Key("status").BeginObject();
        for (const StatusChange& status : record.status) {
            json.Key(StatusFieldName(status.field)).BeginObject();
            json.Key("old");
            // The stored number is written, not the local date or the attribute letters of the
            // text report. A side whose value is not known gives null.
            if (status.oldKnown) json.Number(status.oldValue);
            else json.Null();
            json.Key("new");
            if (status.newKnown) json.Number(status.newValue);
            else json.Null();
            json.EndObject();
        }
        json.EndObject();
        json.Key("hunks").BeginArray();
        for (const DiffHunk& hunk : record.lines.hunks) {
            json.BeginObject();
            json.Key("old_start").Number(hunk.oldStart).Key("old_count").Number(hunk.oldCount);
            json.Key("new_start").Number(hunk.newStart).Key("new_count").Number(hunk.newCount);
            json.Key("lines").BeginArray();
            for (const DiffLine& line : hunk.lines) {
                json.BeginObject().Key("op").Utf8(std::string(1, line.op)).Key("text");
                // UTF-16 lines are converted from their wide form, so that characters outside the
                // code page survive.
                if (record.lineEncoding == LineEncoding::kUtf16) json.Utf8(WideToUtf8(WideLineText(line)));
                else json.Ansi(std::string(line.text));
                json.EndObject();
            }
            json.EndArray();
            json.EndObject();
        }
        json.EndArray();
        json.Key("ranges").BeginArray();
        for (const ByteRange& range : record.ranges) {
            json.BeginObject();
            json.Key("offset").Number(range.offset).Key("old_length").Number(range.oldLength).Key("new_length").Number(range.newLength);
            json.EndObject();
        }
        json.EndArray();
        // FOLDER\NAME of each side: they differ in letter case when renamed.
        json.Key("path");
        WriteSides(json, record, [&](const CCfgFileData& side) { json.Ansi(PathOf(side)); });
        json.Key("line_ends_differ").Bool(record.lineEndsDiffer);
        // Said only where findings changed, so that a comparison without
        // any reads as before.
        if (sides.findings && sides.findings->byRecord[&record - diff.records.data()].Any()) {
            json.Key("findings");
            // The same index by element distance as in the text report.
            WriteFindingChangesJson(json, sides.findings->byRecord[&record - diff.records.data()], *sides.findings);
        }
        json.EndObject();
    }
    json.EndArray();
    if (sides.findings && sides.findings->elsewhere.Any()) {
        json.Key("findings_of_unchanged_files");
        WriteFindingChangesJson(json, sides.findings->elsewhere, *sides.findings);
    }
    json.EndObject();
    return json.Text() + "\n";
}

// Makes helpers of the unnamed namespace available to other views, so that all of them show the
// same words.
const char* ChangeNameOf(RecordChange change) { return ChangeName(change); }
std::string RecordPath(const CCfgFileData& record) { return PathOf(record); }
std::string HunkHeader(const DiffHunk& hunk)
{
    std::string header;
    AppendHunkHeader(header, hunk);
    return header;
}

std::string StatusText(StatusField field, int64_t value) { return StatusValueText(field, value); }

std::string StatusSideText(const StatusChange& change, bool oldSide)
{
    // The value of an unknown side is not looked at.
    if (!(oldSide ? change.oldKnown : change.newKnown)) return "-";
    return StatusValueText(change.field, oldSide ? change.oldValue : change.newValue);
}

std::string RenameText(const RecordDiff& record)
{
    // With only one side there is nothing to set against it, so that record's path stands alone.
    if (!record.oldRecord || !record.newRecord) return PathOf(record.Record());
    return PathOf(*record.oldRecord) + " -> " + PathOf(*record.newRecord);
}

std::string ShapeWithReason(RecordShape shape, const CCfgFileData& record)
{
    std::string text = ShapeName(shape);
    // The reason is added by the record's own kind, not by the shape passed in.
    if (record.m_nKind != kCfgFileError) return text;
    const CString reason = ErrorRecordReason(record);
    if (!reason.IsEmpty()) text += ": " + Text(reason);
    return text;
}

int RangeDumpDigits(const RecordDiff& record)
{
    // The larger of the two sides decides. Each dump on its own could otherwise choose a narrower
    // width for the shorter side.
    return HexDumpOffsetDigits(std::max(ComparedBytes(record, true).size(), ComparedBytes(record, false).size()));
}
std::string SideLabelOf(const std::string& name) { return SideLabel(name); }
