// The report's text layout over any text and width: with every label the
// report uses, no line is wider than the width less one (from a width that
// holds ": " and one character), no double-byte character is cut in two,
// and the pieces put together give every byte of the text back.
//
// Input: two bytes of width, a label choice byte, an escape byte, then the
// text (NUL bytes end it).
#include <cstdint>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_report.h"
#include "fuzz/fuzz_support.h"

namespace {

// The report's character walk: a lead byte takes the next byte as its
// trail only when that byte is no NUL, CR or LF and lies in the text.
std::vector<bool> CharacterStarts(const std::string& text)
{
    std::vector<bool> starts(text.size() + 1, false);
    for (size_t i = 0; i < text.size();) {
        starts[i] = true;
        const bool pair = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() && text[i + 1] != '\r' &&
                          text[i + 1] != '\n';
        i += pair ? 2 : 1;
    }
    starts[text.size()] = true;
    return starts;
}

std::string JoinedLineEnds(const std::string& text)
{
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            joined += "\\n";
            ++i;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

// Pieces laid end to end give text, each starting on a character.
void CheckPieces(const std::string& text, const std::vector<std::string>& pieces)
{
    const std::vector<bool> starts = CharacterStarts(text);
    size_t at = 0;
    for (const std::string& piece : pieces) {
        FUZZ_CHECK(starts[at]);
        FUZZ_CHECK(text.compare(at, piece.size(), piece) == 0);
        at += piece.size();
    }
    FUZZ_CHECK(at == text.size());
}

CString Label(uint8_t choice)
{
    switch (choice % 6) {
    case 0: return CString();
    case 1: return CString("  ");
    case 2: return CString("    ");
    case 3: return CString("     ");
    default: {
        CString label;
        label.Format("%04d ", choice * 977);
        return label;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const int width = (data[0] | (data[1] << 8)) % 400;
    const CString label = Label(data[2]);
    const int escape = data[3] & 1;
    const std::string text = fuzz::SplitAtNul(data + 4, size - 4, 1)[0];
    const CString exactText(text.c_str(), static_cast<int>(text.size()));

    // Pieces of a width: the first width - 1 bytes, the later width - 2.
    CStringArray pieces;
    const int count = SplitTextByWidth(pieces, exactText, width);
    FUZZ_CHECK(count == pieces.GetSize());
    std::vector<std::string> cut;
    for (int i = 0; i < pieces.GetSize(); ++i) {
        cut.emplace_back(pieces[i].c_str(), pieces[i].GetLength());
        const int limit = i == 0 ? width - 1 : width - 2;
        FUZZ_CHECK(pieces[i].GetLength() <= (limit < 2 ? 2 : limit));
    }
    CheckPieces(text, cut);

    // The labelled lines of a report. From a width of 5 on (room for ": "
    // and a double-byte character) no line is wider than width - 1: a
    // label that leaves less room beside it stands on a line of its own,
    // the text beneath it under an indent that leaves the room.
    CStringArray lines;
    AppendLabeledText(lines, exactText, label, width, escape);
    const int labelLength = label.GetLength();
    const bool roomy = width - labelLength - 3 >= 2 || label.IsEmpty();
    const bool alone = !roomy && labelLength < width;
    const int aloneIndent = labelLength < width - 5 ? labelLength : (width - 5 > 0 ? width - 5 : 0);
    std::vector<std::string> bodies;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const std::string line(lines[i].c_str(), lines[i].GetLength());
        if (width >= 5) FUZZ_CHECK(static_cast<int>(line.size()) <= width - 1);
        if (alone) {
            if (i == 0) {
                FUZZ_CHECK(line == std::string(label.c_str()));
                continue;
            }
            const std::string lead = std::string(static_cast<size_t>(aloneIndent), ' ') + ": ";
            FUZZ_CHECK(line.compare(0, lead.size(), lead) == 0);
            bodies.push_back(line.substr(lead.size()));
            continue;
        }
        if (!roomy) continue;  // the label itself is cut into lines first
        if (label.IsEmpty()) {
            bodies.push_back(line);
            continue;
        }
        const std::string lead = i == 0 ? std::string(label.c_str()) : std::string(static_cast<size_t>(labelLength), ' ');
        if (line == std::string(label.c_str())) {
            bodies.emplace_back();  // an empty piece shows as the label alone
            continue;
        }
        FUZZ_CHECK(line.compare(0, lead.size(), lead) == 0);
        FUZZ_CHECK(line.compare(lead.size(), 2, ": ") == 0);
        bodies.push_back(line.substr(lead.size() + 2));
    }
    if (!escape && (roomy || alone)) CheckPieces(JoinedLineEnds(text), bodies);
    return 0;
}
