// A text record's lines as the file had them: the capture keeps a line
// over kMaxCapturedLine bytes as pieces, and the pieces that go on in the
// next one are joined again (classlib's IsCutPiece decides which).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/string_array.h"

// Whether stored line piece was cut from a line that goes on in next.
bool GoesOnInNext(std::string_view piece, std::string_view next);
// The same for a record's lines: whether line i goes on in line i + 1
// (false for the last line).
bool GoesOnInNext(const CStringArray& lines, int i);

// Whether any stored line is long enough to be a cut piece: a record
// without one holds the file's lines as they are.
bool MayHoldCutPieces(const std::vector<std::string_view>& pieces);

// The file's lines of a record's stored lines: each a stored line where it
// stands whole, or pieces joined in joined, which must outlive the views.
struct FileLines {
    std::vector<std::string_view> lines;
    std::shared_ptr<const std::string> joined;  // null when nothing was joined
};
FileLines JoinCutPieces(const std::vector<std::string_view>& pieces);
