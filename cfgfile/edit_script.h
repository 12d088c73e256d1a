// A shortest edit script between two sequences, by Myers' O((N + M) * D)
// algorithm in its linear-space form: the middle snake splits the problem in
// two until every part is trivial.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Appends to matches the pairs (index in a, index in b) of the elements a
// shortest edit script keeps, in increasing order; equal(i, j) compares
// a[i] with b[j]. Memory is linear in n + m. Work is counted in snake steps
// and diagonals visited: past budget the search stops and the result is
// false, with matches as it was.
template <typename Equal>
bool MatchSequences(int n, int m, Equal equal, std::vector<std::pair<int, int>>& matches, uint64_t budget);

// The same, near the shortest where a split would cost too much: a middle
// snake still unfound after the rounds that a cost limit allows splits at
// the furthest point a path reached, forward or backward, as GNU diff
// does without --minimal. The half that path covered needs at most those
// rounds in edits and is searched exactly; the other half keeps the
// limit. Each split then costs at most about the square of that limit.
// Past the budget the limit drops to a few rounds, so the search always
// ends, with work linear in n + m beyond the budget; the result is then
// always true.
template <typename Equal>
bool MatchSequencesNearShortest(int n, int m, Equal equal, std::vector<std::pair<int, int>>& matches,
                                uint64_t budget);

// The same two, where the caller finds whole runs of equal elements at
// once (elements that lie back to back in memory, compared as bytes):
// runs.Forward(x, y, xEnd, yEnd) is the count of equal pairs (x + i, y + i)
// before xEnd and yEnd, runs.Backward(xEnd, yEnd, xBegin, yBegin) that of
// equal pairs (xEnd - 1 - i, yEnd - 1 - i) from xBegin and yBegin on.
template <typename Runs>
bool MatchRuns(int n, int m, const Runs& runs, std::vector<std::pair<int, int>>& matches, uint64_t budget);
template <typename Runs>
bool MatchRunsNearShortest(int n, int m, const Runs& runs, std::vector<std::pair<int, int>>& matches, uint64_t budget);

namespace edit_script_detail {

// Runs found one pair at a time.
template <typename Equal>
class PairwiseRuns {
public:
    explicit PairwiseRuns(Equal& equal) : equal_(equal) {}
    int Forward(int x, int y, int xEnd, int yEnd) const
    {
        int run = 0;
        while (x + run < xEnd && y + run < yEnd && equal_(x + run, y + run)) ++run;
        return run;
    }
    int Backward(int xEnd, int yEnd, int xBegin, int yBegin) const
    {
        int run = 0;
        while (xEnd - run > xBegin && yEnd - run > yBegin && equal_(xEnd - 1 - run, yEnd - 1 - run)) ++run;
        return run;
    }

private:
    Equal& equal_;
};

template <typename Runs>
class Matcher {
public:
    // costLimit 0: every split exact; otherwise the rounds after which a
    // split is taken at the furthest point reached.
    Matcher(int n, int m, const Runs& runs, std::vector<std::pair<int, int>>& matches, uint64_t budget, int costLimit = 0)
        : runs_(runs), matches_(matches), budget_(budget), costLimit_(costLimit),
          forward_(static_cast<size_t>(n) + m + 4, kUnset), backward_(static_cast<size_t>(n) + m + 4, kUnset)
    {
    }

    // a[aLo, aHi) against b[bLo, bHi); false when the budget ran out.
    bool Compare(int aLo, int aHi, int bLo, int bHi)
    {
        // Last first, so that the pairs come out in order: a long chain of
        // cut splits then costs no stack.
        parts_.assign(1, Part{aLo, aHi, bLo, bHi, costLimit_ == 0 ? kExact : kLimited});
        while (!parts_.empty()) {
            Part part = parts_.back();
            parts_.pop_back();
            if (part.kind == kKept) {
                for (int i = 0; i < part.aHi - part.aLo; ++i) matches_.emplace_back(part.aLo + i, part.bLo + i);
                continue;
            }
            for (int prefix = runs_.Forward(part.aLo, part.bLo, part.aHi, part.bHi); prefix > 0; --prefix)
                matches_.emplace_back(part.aLo++, part.bLo++);
            const int suffix = runs_.Backward(part.aHi, part.bHi, part.aLo, part.bLo);
            work_ += static_cast<uint64_t>(suffix) + 1;
            part.aHi -= suffix;
            part.bHi -= suffix;
            if (suffix > 0) parts_.push_back(Part{part.aHi, part.aHi + suffix, part.bHi, part.bHi + suffix, kKept});
            if (part.aLo == part.aHi || part.bLo == part.bHi) continue;
            int x = 0, y = 0;
            const Split split = MiddleSnake(part.aLo, part.aHi, part.bLo, part.bHi, part.kind == kExact, x, y);
            if (split == Split::kOverBudget) return false;
            // Without a split nothing is common: all of it is edits.
            if (split == Split::kNothingCommon) continue;
            // A cut split's covered half needs at most the rounds it took:
            // searched exactly, it costs no more than they did.
            const Kind low = split == Split::kForwardCut ? kExact : split == Split::kBackwardCut ? kLimited : part.kind;
            const Kind high = split == Split::kBackwardCut ? kExact : split == Split::kForwardCut ? kLimited : part.kind;
            parts_.push_back(Part{x, part.aHi, y, part.bHi, high});
            parts_.push_back(Part{part.aLo, x, part.bLo, y, low});
        }
        return true;
    }

private:
    static constexpr int kUnset = -1;
    static constexpr int kCheapCostLimit = 64;

    // kExact: searched to a shortest script; kLimited: split at the cost
    // limit; kKept: a run of equal pairs still to write.
    enum Kind : uint8_t { kExact, kLimited, kKept };
    struct Part {
        int aLo, aHi, bLo, bHi;
        Kind kind;
    };
    enum class Split {
        kOverBudget,
        kNothingCommon,
        kMiddle,       // where the paths of a shortest script meet
        kForwardCut,   // at the forward path's furthest end: the low half covered
        kBackwardCut,  // at the backward path's: the high half covered
    };

    // The point where the forward and the backward furthest-reaching paths
    // of a shortest script meet, or, for a part not searched exactly, the
    // furthest end of either path once the cost limit's rounds are spent.
    // The first and last elements of the part differ. Past the budget an
    // exact-only search fails; a near-shortest one cuts its limited parts
    // after a few rounds from then on, while its exact parts, each bounded
    // by the rounds of the cut that made it, go on.
    Split MiddleSnake(int aLo, int aHi, int bLo, int bHi, bool exact, int& splitA, int& splitB)
    {
        const int n = aHi - aLo, m = bHi - bLo;
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD + 1;
        const int length = 2 * maxD + 3;
        const int delta = n - m;
        const bool odd = (delta & 1) != 0;
        int* forward = forward_.data();
        int* backward = backward_.data();
        forward[offset + 1] = 0;
        backward[offset + 1] = 0;
        // Diagonals that ran off the grid are skipped from then on.
        int forwardStart = 0, forwardEnd = 0, backwardStart = 0, backwardEnd = 0;
        int reached = 0;
        Split result = Split::kNothingCommon;
        bool found = false;
        for (int d = 0; d <= maxD && !found; ++d) {
            reached = d;
            if (work_ > budget_) {
                if (costLimit_ == 0) {
                    result = Split::kOverBudget;
                    break;
                }
                // Cheap splits from here on: each costs little and still
                // moves on by at least its rounds.
                costLimit_ = std::min(costLimit_, kCheapCostLimit);
            }
            for (int k = -d + forwardStart; k <= d - forwardEnd; k += 2) {
                const int at = offset + k;
                int x = std::max(forward[at - 1] + 1, forward[at + 1]);
                int y = x - k;
                const int x0 = x;
                if (x < n && y < m) {
                    const int run = runs_.Forward(aLo + x, bLo + y, aHi, bHi);
                    x += run;
                    y += run;
                }
                work_ += static_cast<uint64_t>(x - x0) + 1;
                forward[at] = x;
                if (x > n) {
                    forwardEnd += 2;
                } else if (y > m) {
                    forwardStart += 2;
                } else if (odd) {
                    const int other = offset + delta - k;
                    if (other >= 0 && other < length && backward[other] != kUnset && x >= n - backward[other]) {
                        splitA = aLo + x;
                        splitB = bLo + y;
                        result = Split::kMiddle;
                        found = true;
                        break;
                    }
                }
            }
            if (found) break;
            for (int k = -d + backwardStart; k <= d - backwardEnd; k += 2) {
                const int at = offset + k;
                int x = std::max(backward[at - 1] + 1, backward[at + 1]);
                int y = x - k;
                const int x0 = x;
                if (x < n && y < m) {
                    const int run = runs_.Backward(aHi - x, bHi - y, aLo, bLo);
                    x += run;
                    y += run;
                }
                work_ += static_cast<uint64_t>(x - x0) + 1;
                backward[at] = x;
                if (x > n) {
                    backwardEnd += 2;
                } else if (y > m) {
                    backwardStart += 2;
                } else if (!odd) {
                    const int other = offset + delta - k;
                    if (other >= 0 && other < length && forward[other] != kUnset && forward[other] >= n - x) {
                        splitA = aLo + forward[other];
                        splitB = bLo + forward[other] - (other - offset);
                        result = Split::kMiddle;
                        found = true;
                        break;
                    }
                }
            }
            if (!found && !exact && d >= costLimit_) {
                result = SplitAtFurthest(d, forwardStart, forwardEnd, backwardStart, backwardEnd, aLo, aHi, bLo, bHi,
                                         offset, splitA, splitB);
                found = true;
            }
        }
        // Only the diagonals this call reached were written: reset them for
        // the next call.
        for (int i = offset - reached - 2; i <= offset + reached + 2; ++i) {
            if (i < 0 || i >= length) continue;
            forward[i] = kUnset;
            backward[i] = kUnset;
        }
        if (result == Split::kOverBudget || result == Split::kNothingCommon) return result;
        // A split at a corner would not shrink the problem.
        if ((splitA == aLo && splitB == bLo) || (splitA == aHi && splitB == bHi)) return Split::kNothingCommon;
        return result;
    }

    // The end of the path, forward or backward, whose snakes covered the
    // most of both parts after round d: the split of a search that would
    // cost too much.
    Split SplitAtFurthest(int d, int forwardStart, int forwardEnd, int backwardStart, int backwardEnd, int aLo, int aHi,
                          int bLo, int bHi, int offset, int& splitA, int& splitB) const
    {
        const int n = aHi - aLo, m = bHi - bLo;
        int bestReach = -1;
        Split side = Split::kNothingCommon;
        for (int k = -d + forwardStart; k <= d - forwardEnd; k += 2) {
            const int x = std::min(forward_[static_cast<size_t>(offset + k)], n);
            const int y = x - k;
            if (y < 0 || y > m || x + y <= bestReach) continue;
            bestReach = x + y;
            splitA = aLo + x;
            splitB = bLo + y;
            side = Split::kForwardCut;
        }
        for (int k = -d + backwardStart; k <= d - backwardEnd; k += 2) {
            const int x = std::min(backward_[static_cast<size_t>(offset + k)], n);
            const int y = x - k;
            if (y < 0 || y > m || x + y <= bestReach) continue;
            bestReach = x + y;
            splitA = aHi - x;
            splitB = bHi - y;
            side = Split::kBackwardCut;
        }
        return side;
    }

    const Runs& runs_;
    std::vector<std::pair<int, int>>& matches_;
    uint64_t budget_;
    int costLimit_;
    uint64_t work_ = 0;
    std::vector<int> forward_, backward_;
    std::vector<Part> parts_;
};

// A run of equal elements the path keeps: (x + i, y + i) for i < count.
struct Snake {
    int x, y, count;
};

// Runs that carry no position of their own: the greedy search's cursor is
// then empty.
template <typename Runs>
class IndexedRuns {
public:
    struct Cursor {};
    explicit IndexedRuns(const Runs& runs) : runs_(runs) {}
    Cursor Start() const { return {}; }
    Cursor Right(Cursor, int) const { return {}; }
    Cursor Down(Cursor, int) const { return {}; }
    int Forward(int x, int y, Cursor&, int xEnd, int yEnd) const { return runs_.Forward(x, y, xEnd, yEnd); }

private:
    const Runs& runs_;
};

// What GreedyPath keeps from one call to the next where its caller hands
// it the same one: the rounds' points and cursors, which a long run of
// small searches would otherwise ask the heap for each time.
template <typename Cursor>
struct GreedyScratch {
    std::vector<int> furthest;
    std::vector<Cursor> cursors;
    std::vector<int> history;  // round d's points on diagonals -d..d
    std::vector<size_t> roundStart;
};

// The forward search alone, keeping each round's furthest points: one pass
// over the texts, where the split search passes over them once per level.
// Its memory grows with D * D, so it gives up (false, snakes untouched)
// when D * D would exceed about the texts' length. Otherwise snakes holds
// the path's runs of kept pairs, in order.
//
// The runs move a cursor with the search: Start() at (0, 0); Right(c, x)
// past element x of a, Down(c, y) past element y of b (called only for an
// element that exists); Forward(x, y, c, n, m) counts the equal pairs from
// (x, y), c at (x, y), and moves c past them. A search over texts whose
// elements are found only by walking from the one before keeps its place
// in them this way.
template <typename Runs>
bool GreedyPath(int n, int m, const Runs& runs, std::vector<Snake>& snakes,
                GreedyScratch<typename Runs::Cursor>& scratch)
{
    using Cursor = typename Runs::Cursor;
    const uint64_t limit = 4ull * (static_cast<uint64_t>(n) + m) + 1024;
    // The rounds it may take: the diagonals beyond them are never reached.
    int most = 0;
    while (most < n + m && static_cast<uint64_t>(most + 1) * (most + 1) <= limit) ++most;
    const int offset = most + 1;
    std::vector<int>& furthest = scratch.furthest;
    std::vector<Cursor>& cursors = scratch.cursors;
    std::vector<int>& history = scratch.history;
    std::vector<size_t>& roundStart = scratch.roundStart;
    furthest.assign(static_cast<size_t>(2 * offset + 1), 0);
    cursors.resize(furthest.size());
    history.clear();
    roundStart.clear();
    // Room for the rounds of a few dozen edits at once: an allocation
    // costs more than the rounds of a text with few changes.
    history.reserve(static_cast<size_t>(std::min(most + 1, 64)) * std::min(most + 1, 64));
    roundStart.reserve(static_cast<size_t>(most) + 1);
    int found = -1;
    for (int d = 0; d <= n + m; ++d) {
        if (static_cast<uint64_t>(d) * d > limit) return false;
        for (int k = -d; k <= d; k += 2) {
            const int at = offset + k;
            int x = 0;
            Cursor cursor = runs.Start();
            if (d > 0) {
                if (k == -d || (k != d && furthest[at - 1] < furthest[at + 1])) {
                    x = furthest[at + 1];  // down from diagonal k + 1
                    const int above = x - (k + 1);
                    cursor = above < m ? runs.Down(cursors[at + 1], above) : cursors[at + 1];
                } else {
                    x = furthest[at - 1] + 1;  // right from diagonal k - 1
                    cursor = x - 1 < n ? runs.Right(cursors[at - 1], x - 1) : cursors[at - 1];
                }
            }
            int y = x - k;
            if (x < n && y < m) {
                const int run = runs.Forward(x, y, cursor, n, m);
                x += run;
                y += run;
            }
            furthest[at] = x;
            cursors[at] = cursor;
            if (x >= n && y >= m) found = d;
        }
        roundStart.push_back(history.size());
        history.insert(history.end(), furthest.begin() + (offset - d), furthest.begin() + (offset + d + 1));
        if (found >= 0) break;
    }
    // Back from the end, round by round: each round's snake is kept.
    auto point = [&](int d, int k) { return history[roundStart[static_cast<size_t>(d)] + static_cast<size_t>(k + d)]; };
    const size_t first = snakes.size();
    snakes.reserve(first + static_cast<size_t>(found) + 1);  // a snake a round at most
    int x = n, y = m;
    for (int d = found; d >= 0; --d) {
        const int k = x - y;
        int startX = 0;
        int previousK = 0;
        if (d > 0) {
            const bool down = k == -d || (k != d && point(d - 1, k - 1) < point(d - 1, k + 1));
            previousK = down ? k + 1 : k - 1;
            startX = down ? point(d - 1, previousK) : point(d - 1, previousK) + 1;
        }
        if (x > startX) snakes.push_back({startX, startX - k, x - startX});
        if (d > 0) {
            x = point(d - 1, previousK);
            y = x - previousK;
        }
    }
    std::reverse(snakes.begin() + static_cast<ptrdiff_t>(first), snakes.end());
    return true;
}

template <typename Runs>
bool GreedyPath(int n, int m, const Runs& runs, std::vector<Snake>& snakes)
{
    GreedyScratch<typename Runs::Cursor> scratch;
    return GreedyPath(n, m, runs, snakes, scratch);
}

template <typename Runs>
bool MatchGreedy(int n, int m, const Runs& runs, std::vector<std::pair<int, int>>& matches)
{
    std::vector<Snake> snakes;
    if (!GreedyPath(n, m, IndexedRuns<Runs>(runs), snakes)) return false;
    size_t count = matches.size();
    for (const Snake& snake : snakes) count += static_cast<size_t>(snake.count);
    matches.reserve(count);
    for (const Snake& snake : snakes)
        for (int i = 0; i < snake.count; ++i) matches.emplace_back(snake.x + i, snake.y + i);
    return true;
}

}  // namespace edit_script_detail

template <typename Runs>
bool MatchRuns(int n, int m, const Runs& runs, std::vector<std::pair<int, int>>& matches, uint64_t budget)
{
    if (edit_script_detail::MatchGreedy(n, m, runs, matches)) return true;
    const size_t kept = matches.size();
    edit_script_detail::Matcher<Runs> matcher(n, m, runs, matches, budget);
    if (matcher.Compare(0, n, 0, m)) return true;
    matches.resize(kept);
    return false;
}

namespace edit_script_detail {

// GNU diff allows about the square root of the texts' length in rounds,
// and at least 4096.
inline int NearShortestRounds(int n, int m)
{
    int rounds = 1;
    for (uint64_t diagonals = static_cast<uint64_t>(n) + m + 3; diagonals != 0; diagonals >>= 2) rounds <<= 1;
    return std::max(4096, rounds);
}

// A split costs about the square of its rounds, and the search must end
// within its budget: a seventh of the budget per split leaves room for the
// levels of splits below.
inline int NearShortestCostLimit(int n, int m, uint64_t budget)
{
    const int rounds = NearShortestRounds(n, m);
    int affordable = 64;
    while (affordable < rounds && static_cast<uint64_t>(affordable + 1) * (affordable + 1) <= budget / 7) ++affordable;
    return affordable;
}

}  // namespace edit_script_detail

template <typename Runs>
bool MatchRunsNearShortest(int n, int m, const Runs& runs, std::vector<std::pair<int, int>>& matches, uint64_t budget)
{
    if (edit_script_detail::MatchGreedy(n, m, runs, matches)) return true;
    const size_t kept = matches.size();
    edit_script_detail::Matcher<Runs> matcher(n, m, runs, matches, budget,
                                             edit_script_detail::NearShortestCostLimit(n, m, budget));
    if (matcher.Compare(0, n, 0, m)) return true;
    matches.resize(kept);
    return false;
}

template <typename Equal>
bool MatchSequences(int n, int m, Equal equal, std::vector<std::pair<int, int>>& matches, uint64_t budget)
{
    return MatchRuns(n, m, edit_script_detail::PairwiseRuns<Equal>(equal), matches, budget);
}

template <typename Equal>
bool MatchSequencesNearShortest(int n, int m, Equal equal, std::vector<std::pair<int, int>>& matches, uint64_t budget)
{
    return MatchRunsNearShortest(n, m, edit_script_detail::PairwiseRuns<Equal>(equal), matches, budget);
}
