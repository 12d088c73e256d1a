/*
 * Reads the CPUID leaves that the naming rules use, and carries them to and from a line-based
 * text, so that one machine's answers can be examined on another. kRecordedLeaves fixes which
 * leaves count and LeafSlot maps the same indexes to fields; writer, parser and duplicate check
 * all share that numbering. Parsing turns the bytes into text, takes line after line until one
 * fails, then checks the whole for gaps and contradictions. A failed parse leaves an empty
 * snapshot and a SnapshotError, which DescribeSnapshotError puts into words.
 */
#include "hardware/cpuid_snapshot.h"

#include <cpuid.h>

#include <cstdio>
#include <sstream>
#include <vector>

namespace {

// Whether the bit can be flipped in EFLAGS; the flags are put back.
bool FlagToggles(uint32_t bit)
{
    // EFLAGS is saved, written back with the bit inverted and read again; a bit the processor
    // holds fixed comes back unchanged. The outputs are early-clobber because both are written
    // before the last input is used, and the final push and pop restore the saved flags.
    uint32_t before = 0, after = 0;
    __asm__ volatile(
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl %2, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "pushl %0\n\t"
        "popfl\n\t"
        : "=&r"(before), "=&r"(after)
        : "ri"(bit)
        : "cc");
    return ((before ^ after) & bit) != 0;
}

// A 386 cannot change the alignment check flag, and a processor whose ID flag cannot change has no
// CPUID instruction.
constexpr uint32_t kAlignmentCheck = 1u << 18;
constexpr uint32_t kIdFlag = 1u << 21;

// The leaves a snapshot records, in the order of the text form.
constexpr uint32_t kRecordedLeaves[] = {0, 1, 2, 0x80000000, 0x80000002, 0x80000003, 0x80000004};
// Must stay in step with LeafSlot: an added leaf needs a slot there too, as its default case takes
// every index from 4 up as a brand leaf.
constexpr int kLeafCount = sizeof kRecordedLeaves / sizeof kRecordedLeaves[0];

// A template, so that one mapping gives const access to FormatCpuidSnapshot and writable access to
// ParseSnapshotLine. Indexes 4 to 6 are brand[0] to brand[2].
template <typename Snapshot>
auto& LeafSlot(Snapshot& snapshot, int index)
{
    switch (index) {
    case 0: return snapshot.leaf0;
    case 1: return snapshot.leaf1;
    case 2: return snapshot.leaf2;
    case 3: return snapshot.extended0;
    default: return snapshot.brand[index - 4];
    }
}

}  // namespace

// Makes no check of its own; the instruction faults on a processor without CPUID, so test
// CpuidAvailable or the snapshot's flags first.
CpuidRegisters ExecuteCpuid(uint32_t leaf)
{
    CpuidRegisters r;
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

bool CpuidAvailable() { return FlagToggles(kAlignmentCheck) && FlagToggles(kIdFlag); }

// Without CPUID the leaves keep their initial values. With it all seven are read, whatever leaves
// 0 and 0x80000000 report as the highest; HasCpuBrandString judges that later from the recorded
// value.
CpuidSnapshot ReadCpuidSnapshot()
{
    CpuidSnapshot snapshot;
    snapshot.alignmentCheckToggles = FlagToggles(kAlignmentCheck);
    snapshot.idToggles = snapshot.alignmentCheckToggles && FlagToggles(kIdFlag);
    if (!snapshot.HasCpuid()) return snapshot;
    snapshot.leaf0 = ExecuteCpuid(0);
    snapshot.leaf1 = ExecuteCpuid(1);
    snapshot.leaf2 = ExecuteCpuid(2);
    snapshot.extended0 = ExecuteCpuid(0x80000000);
    for (uint32_t i = 0; i < 3; ++i) snapshot.brand[i] = ExecuteCpuid(0x80000002 + i);
    return snapshot;
}

std::string FormatCpuidSnapshot(const CpuidSnapshot& s)
{
    std::string text = "flags ac=" + std::string(s.alignmentCheckToggles ? "1" : "0") +
                       " id=" + std::string(s.idToggles ? "1" : "0") + "\n";
    // Without CPUID there is no leaf to give.
    for (int i = 0; s.HasCpuid() && i < kLeafCount; ++i) {
        const CpuidRegisters& r = LeafSlot(s, i);
        // A line takes 50 characters: "leaf", five blanks, five groups of eight digits and the
        // newline.
        char line[80];
        std::snprintf(line, sizeof line, "leaf %08lx %08lx %08lx %08lx %08lx\n", static_cast<unsigned long>(kRecordedLeaves[i]),
                      static_cast<unsigned long>(r.eax), static_cast<unsigned long>(r.ebx), static_cast<unsigned long>(r.ecx),
                      static_cast<unsigned long>(r.edx));
        text += line;
    }
    return text;
}

namespace {

// One to eight hexadecimal digits, nothing else.
bool ParseRegister(const std::string& token, uint32_t& value)
{
    // Eight digits fill 32 bits exactly, so the shifts below lose nothing. "1F" becomes 1, then 1
    // * 16 + 15 = 31.
    if (token.empty() || token.size() > 8) return false;
    value = 0;
    for (char c : token) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

int LeafIndex(uint32_t leaf)
{
    for (int i = 0; i < kLeafCount; ++i)
        if (kRecordedLeaves[i] == leaf) return i;
    return -1;
}

// What the lines gave so far, each item with the line it came from.
struct SnapshotLines {
    // 0 means not seen yet, which works because lines are numbered from 1.
    int flagsLine = 0;
    int leafLines[kLeafCount] = {};
};

std::vector<std::string> Tokens(const std::string& line)
{
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string token; words >> token;) tokens.push_back(token);
    return tokens;
}

// "flags ac=N id=N" or "leaf LEAF EAX EBX ECX EDX", each given once.
SnapshotError ParseSnapshotLine(const std::string& line, int number, CpuidSnapshot& snapshot, SnapshotLines& seen)
{
    // Carries the line number for whichever fault is found; success returns a new SnapshotError
    // instead, whose fault is kNone.
    SnapshotError error;
    error.line = number;
    const std::vector<std::string> tokens = Tokens(line);
    if (tokens.size() == 3 && tokens[0] == "flags") {
        const bool ac = tokens[1] == "ac=1", id = tokens[2] == "id=1";
        if ((!ac && tokens[1] != "ac=0") || (!id && tokens[2] != "id=0")) {
            error.fault = SnapshotFault::kBadLine;
            return error;
        }
        if (seen.flagsLine != 0) {
            error.fault = SnapshotFault::kRepeatedFlags;
            error.firstLine = seen.flagsLine;
            return error;
        }
        snapshot.alignmentCheckToggles = ac;
        snapshot.idToggles = id;
        seen.flagsLine = number;
        return SnapshotError{};
    }
    uint32_t leaf = 0;
    CpuidRegisters r;
    // The tests run left to right, so tokens[1] is read only when there are six tokens. An
    // unrecorded leaf gives -1 as well, and the next test then stops before it touches the
    // registers.
    const int index = tokens.size() == 6 && tokens[0] == "leaf" && ParseRegister(tokens[1], leaf) ? LeafIndex(leaf) : -1;
    if (index < 0 || !ParseRegister(tokens[2], r.eax) || !ParseRegister(tokens[3], r.ebx) || !ParseRegister(tokens[4], r.ecx) ||
        !ParseRegister(tokens[5], r.edx)) {
        error.fault = SnapshotFault::kBadLine;
        return error;
    }
    error.leaf = leaf;
    if (seen.leafLines[index] != 0) {
        error.fault = SnapshotFault::kRepeatedLeaf;
        error.firstLine = seen.leafLines[index];
        return error;
    }
    // Reached only when all four registers parsed and the leaf is new, so a faulty line never
    // changes the snapshot.
    LeafSlot(snapshot, index) = r;
    seen.leafLines[index] = number;
    return SnapshotError{};
}

// UTF-16 as bytes of one byte each: ASCII as it is, anything else as a
// character no item has (a comment keeps its accents harmlessly).
bool NarrowUtf16(const std::string& bytes, size_t from, bool bigEndian, std::string& text)
{
    if ((bytes.size() - from) % 2 != 0) return false;
    text.clear();
    text.reserve((bytes.size() - from) / 2);
    for (size_t at = from; at < bytes.size(); at += 2) {
        const unsigned char first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
        // Little-endian bytes 66 00 give 0x66, "f"; E9 00 gives 0xE9, which is not ASCII and
        // becomes "?".
        const unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return true;
}

// The line at start, without its end; start moves past the end. A line
// ends with CR-LF, a lone LF or a lone CR, as editors on every system
// save them.
std::string NextLine(const std::string& text, size_t& start)
{
    const size_t end = text.find_first_of("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // CR-LF counts as one end, so the numbers agree with those an editor shows. A last line
    // without an end moves start to the size of the text, which stops the caller's loop.
    if (end == std::string::npos) start = text.size();
    else start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    return line;
}

// Nothing but blanks, or a comment, however indented.
bool IsBlankOrComment(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

bool StartsWith(const std::string& bytes, const char* mark, size_t length) { return bytes.compare(0, length, mark, length) == 0; }

}  // namespace

bool ParseCpuidSnapshot(const std::string& bytes, CpuidSnapshot& snapshot, SnapshotError* errorOut)
{
    snapshot = CpuidSnapshot{};
    SnapshotError error;
    std::string text;
    // The byte order mark picks the decoding, FE first meaning big-endian. A UTF-8 mark is
    // dropped, as it would otherwise stick to the first word and make that line unreadable.
    if (StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2)) {
        if (!NarrowUtf16(bytes, 2, bytes[0] == '\xFE', text)) error.fault = SnapshotFault::kCutUtf16;
    } else {
        text = bytes.substr(StartsWith(bytes, "\xEF\xBB\xBF", 3) ? 3 : 0);
    }

    SnapshotLines seen;
    int number = 1;
    // Skipped lines are counted too, since continue still runs the increment; reported numbers
    // thus match the file.
    for (size_t start = 0; error.fault == SnapshotFault::kNone && start < text.size(); ++number) {
        const std::string line = NextLine(text, start);
        if (IsBlankOrComment(line)) continue;
        error = ParseSnapshotLine(line, number, snapshot, seen);
    }
    // These checks wait for the last line because flags and leaves may come in any order. Of the
    // leaves only leaf 0 is required; the others keep their initial values when absent.
    if (error.fault == SnapshotFault::kNone) {
        if (seen.flagsLine == 0) {
            error.fault = SnapshotFault::kNoFlags;
        } else if (snapshot.HasCpuid() && seen.leafLines[0] == 0) {
            error.fault = SnapshotFault::kNoLeaf0;
        } else if (!snapshot.HasCpuid()) {
            // A processor without CPUID answers no leaf: the first one given contradicts the flags.
            int first = -1;
            for (int i = 0; i < kLeafCount; ++i)
                if (seen.leafLines[i] != 0 && (first < 0 || seen.leafLines[i] < seen.leafLines[first])) first = i;
            if (first >= 0) {
                error.fault = SnapshotFault::kLeafWithoutCpuid;
                error.line = seen.leafLines[first];
                error.leaf = kRecordedLeaves[first];
                error.firstLine = seen.flagsLine;
            }
        }
    }
    if (errorOut) *errorOut = error;
    if (error.fault == SnapshotFault::kNone) return true;
    // Drops what the lines before the fault had filled in, so a caller never gets half a snapshot.
    snapshot = CpuidSnapshot{};
    return false;
}

std::string DescribeSnapshotError(const SnapshotError& error)
{
    char leaf[16];
    // Eight digits with leading zeros, the way the text form writes a leaf.
    std::snprintf(leaf, sizeof leaf, "%08lx", static_cast<unsigned long>(error.leaf));
    const std::string line = "line " + std::to_string(error.line);
    const std::string first = "line " + std::to_string(error.firstLine);
    switch (error.fault) {
    case SnapshotFault::kNone: return "";
    case SnapshotFault::kBadLine:
        return line + " is neither \"flags ac=N id=N\" nor \"leaf LEAF EAX EBX ECX EDX\" of a recorded leaf";
    case SnapshotFault::kRepeatedFlags: return line + " is a second flags line (the first is " + first + ")";
    case SnapshotFault::kRepeatedLeaf: return line + " gives leaf " + leaf + " again (first given on " + first + ")";
    case SnapshotFault::kNoFlags: return "it has no \"flags ac=N id=N\" line";
    case SnapshotFault::kNoLeaf0: return "it has no \"leaf 00000000\" line, which every processor with CPUID answers";
    case SnapshotFault::kLeafWithoutCpuid:
        return line + " gives leaf " + leaf + ", yet the flags on " + first + " say the processor has no CPUID";
    case SnapshotFault::kCutUtf16: return "its UTF-16 text ends inside a character (an odd number of bytes)";
    }
    return "";
}
