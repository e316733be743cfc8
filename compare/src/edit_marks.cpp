#include "edit_marks.h"

#include <algorithm>
#include <cmath>

namespace veilnote::compare::detail {
namespace {

// Positions in the sequences, and diagonals (x - y), which may be negative.
using Index = std::int64_t;
constexpr Index none = -1; // a diagonal the search has not reached

// The part of the edit graph still to be searched: elements [xoff, xlim) of a against
// [yoff, ylim) of b.
struct Box {
    Index xoff, xlim, yoff, ylim;
};

struct Point {
    Index x, y;
};

// The search over kept elements. Diagonal d's furthest point reached from the start (forward)
// and from the end (backward) is kept by its x, in arrays reused by every box.
class Search {
public:
    Search(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, char* removed,
           char* added, std::int64_t budget)
        : a_(a), b_(b), removed_(removed), added_(added), offset_(static_cast<Index>(b.size()) + 1),
          forward_(a.size() + b.size() + 3, none), backward_(a.size() + b.size() + 3, none),
          budget_(budget) {
        // Far from the middle, the rounds a box takes grow with how much differs; past these
        // the search settles for the furthest point, which keeps one box from costing the
        // square of its length.
        const auto length = static_cast<double>(a.size() + b.size());
        roundsBeforeSettling_ = std::max<Index>(1024, static_cast<Index>(std::sqrt(length)));
    }

    void run() {
        std::vector<Box> pending{
            {0, static_cast<Index>(a_.size()), 0, static_cast<Index>(b_.size())}};
        while (!pending.empty()) {
            Box box = pending.back();
            pending.pop_back();
            while (box.xoff < box.xlim && box.yoff < box.ylim &&
                   a_[at(box.xoff)] == b_[at(box.yoff)]) {
                ++box.xoff;
                ++box.yoff;
            }
            while (box.xoff < box.xlim && box.yoff < box.ylim &&
                   a_[at(box.xlim - 1)] == b_[at(box.ylim - 1)]) {
                --box.xlim;
                --box.ylim;
            }
            if (box.xoff == box.xlim || box.yoff == box.ylim || budget_ <= 0) {
                markChanged(box);
                continue;
            }
            const Point split = middle(box);
            // Each half is smaller than the box (a split always lies inside it); should one not
            // be, the box is taken as changed rather than searched again.
            const bool atStart = split.x == box.xoff && split.y == box.yoff;
            const bool atEnd = split.x == box.xlim && split.y == box.ylim;
            if (atStart || atEnd) {
                markChanged(box);
                continue;
            }
            pending.push_back({split.x, box.xlim, split.y, box.ylim});
            pending.push_back({box.xoff, split.x, box.yoff, split.y});
        }
    }

private:
    static std::size_t at(Index position) { return static_cast<std::size_t>(position); }
    Index& forward(Index diagonal) { return forward_[at(diagonal + offset_)]; }
    Index& backward(Index diagonal) { return backward_[at(diagonal + offset_)]; }

    void markChanged(const Box& box) {
        std::fill(removed_ + box.xoff, removed_ + box.xlim, char{1});
        std::fill(added_ + box.yoff, added_ + box.ylim, char{1});
    }

    // A point on a shortest edit path through a box that starts and ends with a difference:
    // where the searches from both ends meet (the middle snake's end). A search that runs out of
    // rounds or budget gives the furthest point either side reached.
    Point middle(const Box& box) {
        const auto [xoff, xlim, yoff, ylim] = box;
        const Index lowest = xoff - ylim; // the box's diagonals
        const Index highest = xlim - yoff;
        const Index forwardMiddle = xoff - yoff;
        const Index backwardMiddle = xlim - ylim;
        // When the diagonals' distance is odd the paths meet in a forward round, else backward.
        const bool odd = ((forwardMiddle - backwardMiddle) & 1) != 0;
        Index fmin = forwardMiddle, fmax = forwardMiddle;
        Index bmin = backwardMiddle, bmax = backwardMiddle;
        forward(forwardMiddle) = xoff;
        backward(backwardMiddle) = xlim;
        for (Index round = 1;; ++round) {
            std::int64_t steps = 0;
            // One more edit: the diagonals reached grow by one each way, within the box; the one
            // just outside reads as not reached.
            if (fmin > lowest) {
                forward(--fmin - 1) = none;
            } else {
                ++fmin;
            }
            if (fmax < highest) {
                forward(++fmax + 1) = none;
            } else {
                --fmax;
            }
            for (Index d = fmax; d >= fmin; d -= 2) {
                const Index left = forward(d - 1);  // one step right from there
                const Index above = forward(d + 1); // one step down from there
                Index x = none;
                if (above != none && above - d <= ylim) {
                    x = above;
                }
                if (left != none && left < xlim && left + 1 > x) {
                    x = left + 1;
                }
                if (x == none) {
                    forward(d) = none;
                    continue;
                }
                Index y = x - d;
                const Index from = x;
                while (x < xlim && y < ylim && a_[at(x)] == b_[at(y)]) {
                    ++x;
                    ++y;
                }
                steps += 1 + (x - from);
                forward(d) = x;
                if (odd && bmin <= d && d <= bmax && backward(d) != none && backward(d) <= x) {
                    return {x, y};
                }
            }
            if (bmin > lowest) {
                backward(--bmin - 1) = none;
            } else {
                ++bmin;
            }
            if (bmax < highest) {
                backward(++bmax + 1) = none;
            } else {
                --bmax;
            }
            for (Index d = bmax; d >= bmin; d -= 2) {
                const Index below = backward(d - 1); // one step up from there
                const Index right = backward(d + 1); // one step left from there
                Index x = none;
                if (below != none && below - d >= yoff) {
                    x = below;
                }
                if (right != none && right > xoff && (x == none || right - 1 < x)) {
                    x = right - 1;
                }
                if (x == none) {
                    backward(d) = none;
                    continue;
                }
                Index y = x - d;
                const Index from = x;
                while (x > xoff && y > yoff && a_[at(x - 1)] == b_[at(y - 1)]) {
                    --x;
                    --y;
                }
                steps += 1 + (from - x);
                backward(d) = x;
                if (!odd && fmin <= d && d <= fmax && forward(d) != none && x <= forward(d)) {
                    return {x, y};
                }
            }
            budget_ -= steps;
            if (round >= roundsBeforeSettling_ || budget_ <= 0) {
                return furthest(box, fmin, fmax, bmin, bmax);
            }
        }
    }

    // The point, reached from the start or from the end, that leaves the least to search.
    Point furthest(const Box& box, Index fmin, Index fmax, Index bmin, Index bmax) {
        Point best{box.xoff, box.yoff};
        Index bestProgress = 0;
        for (Index d = fmax; d >= fmin; d -= 2) {
            if (const Index x = forward(d); x != none) {
                const Index progress = (x - box.xoff) + (x - d - box.yoff);
                if (progress > bestProgress) {
                    bestProgress = progress;
                    best = {x, x - d};
                }
            }
        }
        for (Index d = bmax; d >= bmin; d -= 2) {
            if (const Index x = backward(d); x != none) {
                const Index progress = (box.xlim - x) + (box.ylim - (x - d));
                if (progress > bestProgress) {
                    bestProgress = progress;
                    best = {x, x - d};
                }
            }
        }
        return best;
    }

    std::span<const std::uint32_t> a_;
    std::span<const std::uint32_t> b_;
    char* removed_;
    char* added_;
    Index offset_;
    std::vector<Index> forward_;
    std::vector<Index> backward_;
    std::int64_t budget_;
    Index roundsBeforeSettling_;
};

// Moves each run of changed elements of `x` along equal elements (a run [s, e) moves down one
// when x[s] == x[e], which keeps the same values), joining runs that come to touch: down as far
// as it goes, or back up to the last place where `y` has a change in the same gap between kept
// elements, so that a removal and an addition at one place read as one change. A run has equal
// ways to lie wherever its edge elements repeat, and the search may have picked any.
void slideRuns(std::span<const std::uint32_t> x, std::vector<char>& changed,
               const std::vector<char>& otherChanged) {
    // Gap k lies after the k-th kept element; whether the other sequence changes something there.
    std::vector<char> otherChangesGap(1, 0);
    for (const char mark : otherChanged) {
        if (mark != 0) {
            otherChangesGap.back() = 1;
        } else {
            otherChangesGap.push_back(0);
        }
    }
    const std::size_t n = x.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n;) {
        if (changed[i] == 0) {
            ++kept;
            ++i;
            continue;
        }
        std::size_t start = i;
        std::size_t end = i + 1;
        std::size_t gap = kept;
        const auto joinFollowing = [&] {
            while (end < n && changed[end] != 0) {
                ++end;
            }
        };
        joinFollowing();
        std::size_t aligned = 0;
        bool alignedFound = false;
        for (std::size_t length = 0; length != end - start;) {
            length = end - start;
            while (start > 0 && changed[start - 1] == 0 && x[start - 1] == x[end - 1]) {
                changed[--start] = 1;
                changed[--end] = 0;
                --gap;
                while (start > 0 && changed[start - 1] != 0) {
                    --start;
                }
            }
            alignedFound = otherChangesGap[gap] != 0;
            aligned = end;
            while (end < n && changed[end] == 0 && x[start] == x[end]) {
                changed[start++] = 0;
                changed[end++] = 1;
                ++gap;
                joinFollowing();
                if (otherChangesGap[gap] != 0) {
                    alignedFound = true;
                    aligned = end;
                }
            }
        }
        // The last pass joined nothing, so each step back up undoes one of its steps down.
        while (alignedFound && end > aligned) {
            changed[--start] = 1;
            changed[--end] = 0;
            --gap;
        }
        kept = gap;
        i = end;
    }
}

} // namespace

EditMarks markEdits(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                    std::uint32_t symbols, Effort effort) {
    EditMarks marks{std::vector<char>(a.size(), 0), std::vector<char>(b.size(), 0)};
    // What the two begin and end with alike is kept as it is; the rest is searched.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    const std::span<const std::uint32_t> middleA = a.subspan(head, a.size() - head - tail);
    const std::span<const std::uint32_t> middleB = b.subspan(head, b.size() - head - tail);
    std::vector<char> inA(symbols, 0);
    std::vector<char> inB(symbols, 0);
    for (const std::uint32_t symbol : middleA) {
        inA[symbol] = 1;
    }
    for (const std::uint32_t symbol : middleB) {
        inB[symbol] = 1;
    }
    // Set aside what the other sequence lacks: such elements are changed whatever the search
    // finds, and a text rewritten throughout leaves it little or nothing to do.
    std::vector<std::uint32_t> keptA;
    std::vector<std::uint32_t> keptB;
    std::vector<std::size_t> whereA;
    std::vector<std::size_t> whereB;
    for (std::size_t i = 0; i < middleA.size(); ++i) {
        if (inB[middleA[i]] != 0) {
            keptA.push_back(middleA[i]);
            whereA.push_back(head + i);
        } else {
            marks.removed[head + i] = 1;
        }
    }
    for (std::size_t j = 0; j < middleB.size(); ++j) {
        if (inA[middleB[j]] != 0) {
            keptB.push_back(middleB[j]);
            whereB.push_back(head + j);
        } else {
            marks.added[head + j] = 1;
        }
    }
    std::vector<char> removed(keptA.size(), 0);
    std::vector<char> added(keptB.size(), 0);
    const auto length = static_cast<std::int64_t>(keptA.size() + keptB.size());
    Search(keptA, keptB, removed.data(), added.data(),
           effort.fixedSteps + effort.stepsPerElement * length)
        .run();
    for (std::size_t i = 0; i < removed.size(); ++i) {
        marks.removed[whereA[i]] = removed[i];
    }
    for (std::size_t j = 0; j < added.size(); ++j) {
        marks.added[whereB[j]] = added[j];
    }
    // Elements set aside lost their place in the search: the runs are laid out again.
    slideRuns(a, marks.removed, marks.added);
    slideRuns(b, marks.added, marks.removed);
    return marks;
}

} // namespace veilnote::compare::detail
