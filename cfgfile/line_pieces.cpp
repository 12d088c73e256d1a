/*
 * Adjacent pieces are tested pair by pair, and each unbroken chain of pieces that go on becomes
 * one line in a shared block, while whole lines stay views into the caller's storage, which must
 * outlive the result too.
 */
#include "cfgfile/line_pieces.h"

#include "cfgfile/cfg_file_capture.h"
#include "classlib/archive.h"

bool GoesOnInNext(std::string_view piece, std::string_view next)
{
    return IsCutPiece(piece, next, kMaxCapturedLine);
}

bool GoesOnInNext(const CStringArray& lines, int i)
{
    if (i + 1 >= lines.GetSize()) return false;
    const CString &piece = lines[i], &next = lines[i + 1];
    return GoesOnInNext(std::string_view(piece.c_str(), static_cast<size_t>(piece.GetLength())),
                        std::string_view(next.c_str(), static_cast<size_t>(next.GetLength())));
}

bool MayHoldCutPieces(const std::vector<std::string_view>& pieces)
{
    // A piece one byte short of the limit already counts, so true means only that a join is
    // possible.
    for (const std::string_view piece : pieces)
        if (piece.size() + 1 >= static_cast<size_t>(kMaxCapturedLine)) return true;
    return false;
}

FileLines JoinCutPieces(const std::vector<std::string_view>& pieces)
{
    FileLines result;
    // Where each file line's pieces start and how many bytes they join to;
    // the joined texts go into one block sized first, so that views into it
    // stay where they are.
    struct Joined {
        size_t firstPiece, pieceCount, at;
    };
    std::vector<Joined> joins;
    size_t joinedBytes = 0;
    // With five pieces where 1 goes on in 2 and 2 in 3, this records {1, 3, 0} and resumes at
    // piece 4.
    for (size_t i = 0; i < pieces.size();) {
        size_t end = i + 1;
        size_t bytes = pieces[i].size();
        while (end < pieces.size() && GoesOnInNext(pieces[end - 1], pieces[end])) bytes += pieces[end++].size();
        if (end - i > 1) {
            joins.push_back({i, end - i, joinedBytes});
            joinedBytes += bytes;
        }
        i = end;
    }
    if (joins.empty()) {
        result.lines = pieces;
        return result;
    }
    auto joined = std::make_shared<std::string>();
    joined->reserve(joinedBytes);
    result.lines.reserve(pieces.size());
    size_t next = 0;
    for (const Joined& join : joins) {
        result.lines.insert(result.lines.end(), pieces.begin() + static_cast<ptrdiff_t>(next),
                            pieces.begin() + static_cast<ptrdiff_t>(join.firstPiece));
        for (size_t p = join.firstPiece; p < join.firstPiece + join.pieceCount; ++p) joined->append(pieces[p]);
        // Joins of 10 and 7 bytes have at 0 and 10, so the second view's length is 17 - 10 = 7.
        result.lines.emplace_back(joined->data() + join.at, joined->size() - join.at);
        next = join.firstPiece + join.pieceCount;
    }
    // The loop copies only the whole lines ahead of each join; those after the last one follow
    // here.
    result.lines.insert(result.lines.end(), pieces.begin() + static_cast<ptrdiff_t>(next), pieces.end());
    // Moving the pointer leaves the string object in place, so the views stay valid.
    result.joined = std::move(joined);
    return result;
}
