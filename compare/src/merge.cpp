/*
 * Builds a three-way merge of line-based texts and writes it out as one text. The Merge
 * constructor diffs the base against both sides, then walks the two change lists together in base
 * order, cutting the texts into chunks that say who changed what. That walk depends on order: the
 * shift of a side holds only up to the last change taken, so unchanged lines are emitted before
 * the next changes are taken. mergedText then goes through the chunks in order and pairs the n-th
 * conflict with the n-th resolution, so callers must keep resolutions in chunk order.
 */
#include "veilnote/compare/text_compare.h"

#include <algorithm>

namespace veilnote::compare {
namespace {

// A side's change: base lines replaced by the side's lines.
struct Change {
    // An empty base range is a pure insertion at that position; an empty side range is a deletion.
    Range base;
    Range side;
};

std::vector<Change> changesOf(const Lines& base, const Lines& side) {
    std::vector<Change> changes;
    for (const Hunk& hunk : diffLines(base, side)) {
        if (hunk.changed) {
            changes.push_back({hunk.before, hunk.after});
        }
    }
    return changes;
}

// One side's changes, taken in base order, and where the side stands against the base.
struct SideChanges {
    std::vector<Change> changes;
    std::size_t next = 0; // the first change not yet taken
    qsizetype shift = 0;  // side position minus base position after the changes taken

    bool left() const { return next < changes.size(); }
    // How far the changes from `next` on that begin by base position `end` reach (touching
    // counts), and the index after the last of them.
    std::size_t reach(std::size_t from, qsizetype& end) const {
        // The bound grows inside the loop, so one change can pull in the next: from end 3, changes
        // [3, 5) and [5, 6) move it to 5 and then to 6. Nothing is taken yet; next stays where it
        // is.
        while (from < changes.size() && changes[from].base.start <= end) {
            end = std::max(end, changes[from].base.end());
            ++from;
        }
        return from;
    }
    // The side's lines that stand for base lines [start, end), taking the changes up to `upTo`:
    // outside its changes a side has the base's lines.
    Range take(qsizetype start, qsizetype end, std::size_t upTo) {
        if (next == upTo) {
            return {start + shift, end - start};
        }
        const Change& first = changes[next];
        const Change& last = changes[upTo - 1];
        // Unchanged lines around the changes are added at both ends. With base [10, 12) replaced
        // by side [11, 14) and a stretch [9, 13), from is 11 - 1 = 10 and to is 14 + 1 = 15.
        const qsizetype from = first.side.start - (first.base.start - start);
        const qsizetype to = last.side.end() + (end - last.base.end());
        // Set outright, not added up, because hunk positions are absolute in both texts: 14 - 12 =
        // 2 in that example.
        shift = last.side.end() - last.base.end();
        next = upTo;
        return {from, to - from};
    }
};

std::size_t lineBreaksIn(QStringView text, QStringView lineBreak) {
    std::size_t count = 0;
    for (qsizetype at = text.indexOf(lineBreak); at >= 0; at = text.indexOf(lineBreak, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

Merge::Merge(QString base, QString mine, QString theirs)
    : base_(std::move(base)), mine_(std::move(mine)), theirs_(std::move(theirs)) {
    // Without a base nothing tells which side changed, so every difference is a conflict and the
    // base ranges stay default.
    if (!hasAncestor()) {
        for (const Hunk& hunk : diffLines(mine_, theirs_)) {
            chunks_.push_back({hunk.changed ? MergeChunk::conflict : MergeChunk::alike, Range{},
                               hunk.before, hunk.after});
        }
    } else {
        SideChanges mineSide{changesOf(base_, mine_)};
        SideChanges theirSide{changesOf(base_, theirs_)};
        qsizetype position = 0; // in the base: all before it is merged
        const auto keepUnchanged = [&](qsizetype to) {
            if (to > position) {
                const qsizetype count = to - position;
                chunks_.push_back({MergeChunk::unchanged,
                                   {position, count},
                                   {position + mineSide.shift, count},
                                   {position + theirSide.shift, count}});
            }
        };
        while (mineSide.left() || theirSide.left()) {
            const bool mineFirst =
                !theirSide.left() ||
                (mineSide.left() && mineSide.changes[mineSide.next].base.start <=
                                        theirSide.changes[theirSide.next].base.start);
            const qsizetype start = mineFirst ? mineSide.changes[mineSide.next].base.start
                                              : theirSide.changes[theirSide.next].base.start;
            // Must run before take(), which moves the shifts on past the coming changes.
            keepUnchanged(start);
            // The stretch grows while a change of either side begins inside it or where it ends:
            // changes that overlap or touch are judged together.
            qsizetype end = start;
            std::size_t mineUpTo = mineSide.next;
            std::size_t theirsUpTo = theirSide.next;
            // Starting at -1 forces a first pass, as end is never negative. Mine [2, 5) and [8, 9)
            // with theirs [4, 8): the first pass reaches 8, the second takes mine's [8, 9) and
            // reaches 9, the third finds nothing new and ends the loop.
            for (qsizetype reached = -1; reached != end;) {
                reached = end;
                mineUpTo = mineSide.reach(mineUpTo, end);
                theirsUpTo = theirSide.reach(theirsUpTo, end);
            }
            // Compared before take() advances next, after which both would read as unchanged.
            const bool mineChanged = mineUpTo > mineSide.next;
            const bool theirsChanged = theirsUpTo > theirSide.next;
            const Range baseLines{start, end - start};
            const Range mineLines = mineSide.take(start, end, mineUpTo);
            const Range theirLines = theirSide.take(start, end, theirsUpTo);
            position = end;
            // The stretch starts at a pending change, so at least one side changed; here it is
            // exactly one.
            if (!theirsChanged || !mineChanged) {
                chunks_.push_back({mineChanged ? MergeChunk::mineOnly : MergeChunk::theirsOnly,
                                   baseLines, mineLines, theirLines});
                continue;
            }
            // Also holds when both sides deleted the same lines: two empty texts are equal.
            if (mine_.text(mineLines) == theirs_.text(theirLines)) {
                chunks_.push_back({MergeChunk::alike, baseLines, mineLines, theirLines});
                continue;
            }
            // Lines both sides begin or end the stretch with are the same change.
            qsizetype head = 0;
            while (head < mineLines.count && head < theirLines.count &&
                   mine_.line(mineLines.start + head) == theirs_.line(theirLines.start + head)) {
                ++head;
            }
            qsizetype tail = 0;
            // Bounded by what the head left, so no line is counted twice: for mine A A and theirs
            // A, head is 1 and tail 0, leaving one line against none in conflict.
            while (tail < mineLines.count - head && tail < theirLines.count - head &&
                   mine_.line(mineLines.end() - 1 - tail) ==
                       theirs_.line(theirLines.end() - 1 - tail)) {
                ++tail;
            }
            // The conflict carries the whole base stretch; head and tail get empty base ranges at
            // its two ends, so the base ranges stay in order without overlapping.
            if (head > 0) {
                chunks_.push_back({MergeChunk::alike,
                                   {start, 0},
                                   {mineLines.start, head},
                                   {theirLines.start, head}});
            }
            chunks_.push_back({MergeChunk::conflict,
                               baseLines,
                               {mineLines.start + head, mineLines.count - head - tail},
                               {theirLines.start + head, theirLines.count - head - tail}});
            if (tail > 0) {
                chunks_.push_back({MergeChunk::alike,
                                   {end, 0},
                                   {mineLines.end() - tail, tail},
                                   {theirLines.end() - tail, tail}});
            }
        }
        keepUnchanged(base_.count());
    }
    conflicts_ = std::count_if(chunks_.begin(), chunks_.end(), [](const MergeChunk& chunk) {
        return chunk.kind == MergeChunk::conflict;
    });
}

QString mergedText(const Merge& merge, std::span<const Resolution> resolutions) {
    const Lines& mine = merge.mine();
    const Lines& theirs = merge.theirs();
    const QStringView myText(mine.text());
    // The count of \n includes those inside \r\n, hence the doubling: 3 of 5 breaks gives 6 > 5
    // and picks \r\n, while a tie or a text without breaks picks \n.
    const QLatin1String lineBreak(
        2 * lineBreaksIn(myText, u"\r\n") > lineBreaksIn(myText, u"\n") ? "\r\n" : "\n");
    QString out;
    out.reserve(std::max(mine.text().size(), theirs.text().size()));
    // Lines followed by something else on a line of its own.
    const auto appendClosed = [&](QStringView lines) {
        out += lines;
        if (!lines.isEmpty() && !lines.endsWith(u'\n')) {
            out += lineBreak;
        }
    };
    std::size_t conflict = 0;
    for (const MergeChunk& chunk : merge.chunks()) {
        const QStringView myLines = mine.text(chunk.mine);
        const QStringView theirLines = theirs.text(chunk.theirs);
        switch (chunk.kind) {
        case MergeChunk::unchanged:
        case MergeChunk::mineOnly:
        case MergeChunk::alike:
            out += myLines;
            // Goes on to the next chunk, so the conflict counter below advances on conflicts
            // alone.
            continue;
        case MergeChunk::theirsOnly:
            out += theirLines;
            continue;
        case MergeChunk::conflict:
            break;
        }
        const Resolution unresolved;
        // A list shorter than the number of conflicts is accepted; the rest get a default
        // Resolution.
        const Resolution& resolution =
            conflict < resolutions.size() ? resolutions[conflict] : unresolved;
        ++conflict;
        switch (resolution.kind) {
        case Resolution::mine:
            out += myLines;
            break;
        case Resolution::theirs:
            out += theirLines;
            break;
        case Resolution::both:
            // With nothing to follow, my lines are written as they are, so no line break is added
            // at the end of the text.
            if (theirLines.isEmpty()) {
                out += myLines;
            } else {
                appendClosed(myLines);
                out += theirLines;
            }
            break;
        case Resolution::edited:
            // Inserted verbatim: a missing final line break is not supplied.
            out += resolution.text;
            break;
        case Resolution::unresolved:
            out += QLatin1String("<<<<<<< mine") + lineBreak;
            appendClosed(myLines);
            out += QLatin1String("=======") + lineBreak;
            appendClosed(theirLines);
            out += QLatin1String(">>>>>>> theirs") + lineBreak;
            break;
        }
    }
    return out;
}

} // namespace veilnote::compare
