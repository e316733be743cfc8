/*
 * Turns the chunks of a merge into hunks that can be decided one by one, and joins the decisions
 * back into one text. The constructor walks the chunks once, gives each differing one a hunk with
 * a starting choice, then works out the characters to mark. A hunk stores only its chunk's index,
 * so its lines are looked up in merge_ whenever they are needed. choose() and edit() change the
 * decision and keep clashesLeft_ in step, while textFor() and mergedText() both build on
 * appendResult(), so a single hunk and the whole text follow the same joining rules.
 */
#include "merge_window/merge_hunks.h"

#include <algorithm>

namespace veilnote {
namespace {

using compare::Lines;
using compare::MergeChunk;
using compare::Range;

// Marking characters is only shown: lines longer than this are marked whole, and once this many
// characters have been compared the rest are too, so that no pair of texts makes the comparison
// take much longer than the lines' own.
constexpr qsizetype longestLineRefined = qsizetype{16} * 1024;
constexpr qsizetype charactersRefined = qsizetype{4} * 1024 * 1024;

// A line without its line break.
qsizetype contentLength(QStringView line) {
    qsizetype length = line.size();
    if (length > 0 && line[length - 1] == u'\n') {
        --length;
        // A \r counts as part of the break only before a \n: "ab\r\n" has length 2, but "ab\r" has
        // length 3.
        if (length > 0 && line[length - 1] == u'\r') {
            --length;
        }
    }
    return length;
}

// The lines `range` of `lines` marked whole; the first starts at `offset` in the hunk's text.
void markWhole(const Lines& lines, Range range, qsizetype offset, MergeHunks::Marks& marks) {
    for (qsizetype i = range.start; i < range.end(); ++i) {
        const QStringView line = lines.line(i);
        const qsizetype length = contentLength(line);
        if (length > 0) {
            marks.push_back({offset, length});
        }
        // Advances by the full line, break included and even when nothing was marked, or the marks
        // of later lines would sit too far left.
        offset += line.size();
    }
}

// Where each line of `lines` starts in its text.
std::vector<qsizetype> lineStarts(const Lines& lines) {
    std::vector<qsizetype> starts;
    starts.reserve(static_cast<std::size_t>(lines.count()) + 1);
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.count(); ++i) {
        starts.push_back(at);
        at += lines.line(i).size();
    }
    // One entry more than there are lines: the end of the text. markCharacters() looks up the
    // start of a remainder that may be empty and begin just past the last line.
    starts.push_back(at);
    return starts;
}

QStringView linesAround(const Lines& lines, qsizetype from, qsizetype to) {
    from = std::clamp<qsizetype>(from, 0, lines.count());
    to = std::clamp<qsizetype>(to, from, lines.count());
    return lines.text(Range{from, to - from});
}

// A side's lines followed by something else: closed with a line break if they lack one.
void appendClosed(QString& out, QStringView lines, QStringView lineBreak) {
    out += lines;
    // An empty side stays empty; a break added here would put a blank line into the result.
    if (!lines.isEmpty() && !lines.endsWith(u'\n')) {
        out += lineBreak;
    }
}

} // namespace

MergeHunks::MergeHunks(QString base, QString mine, QString theirs)
    : merge_(std::move(base), std::move(mine), std::move(theirs)) {
    // Also used to pick the line break below. Every \r\n is counted among the \n as well, so
    // doubling its count asks for a strict majority: two of three breaks give 4 > 3 and \r\n, one
    // of two gives 2 > 2 and plain \n.
    const QStringView myText(merge_.mine().text());
    sameText_ = myText == QStringView(merge_.theirs().text());
    // As compare::mergedText chooses the markers' line break.
    lineBreak_ =
        2 * myText.count(u"\r\n") > myText.count(u'\n') ? QStringView(u"\r\n") : QStringView(u"\n");
    const std::vector<MergeChunk>& chunks = merge_.chunks();
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        Hunk hunk;
        hunk.chunk = c;
        switch (chunks[c].kind) {
        case MergeChunk::unchanged:
        case MergeChunk::alike:
            // Goes on with the next chunk without adding a hunk; mergedText() notices the gap in
            // the chunk numbers and copies the text itself.
            continue;
        case MergeChunk::mineOnly:
            hunk.kind = Kind::mineOnly;
            hunk.choice = Choice::mine;
            ++takenFromMine_;
            break;
        case MergeChunk::theirsOnly:
            hunk.kind = Kind::theirsOnly;
            hunk.choice = Choice::theirs;
            ++takenFromTheirs_;
            break;
        case MergeChunk::conflict:
            hunk.kind = Kind::clash;
            hunk.choice = Choice::unresolved;
            // Taken before the push below, so the size is the index this hunk is about to get. The
            // indices rise, which the binary searches in nextClash() and previousClash() rely on.
            clashes_.push_back(static_cast<qsizetype>(hunks_.size()));
            ++clashesLeft_;
            break;
        }
        hunks_.push_back(std::move(hunk));
    }
    markCharacters();
}

void MergeHunks::markCharacters() {
    // Shared by all hunks, so many small ones cannot add up to more work than one large one.
    qsizetype budget = charactersRefined;
    for (qsizetype h = 0; h < count(); ++h) {
        Hunk& hunk = hunks_[static_cast<std::size_t>(h)];
        if (mineLines(h).isEmpty() || theirLines(h).isEmpty()) {
            continue; // the whole side is the change
        }
        // Lines both sides of the hunk hold stay unmarked; lines that replace others are
        // compared in pairs, in order; lines without a partner are new as a whole.
        const Lines mine(mineLines(h).toString());
        // Built from the hunk's lines alone, so line numbers and offsets count from the start of
        // the hunk, as Marks requires.
        const Lines theirs(theirLines(h).toString());
        const std::vector<qsizetype> mineStarts = lineStarts(mine);
        const std::vector<qsizetype> theirStarts = lineStarts(theirs);
        const auto startOf = [](const std::vector<qsizetype>& starts, qsizetype line) {
            return starts[static_cast<std::size_t>(line)];
        };
        for (const compare::Hunk& part : compare::diffLines(mine, theirs)) {
            if (!part.changed) {
                continue;
            }
            // If 3 lines became 5, the first 3 are compared in pairs and the last 2 of their side
            // are marked whole.
            const qsizetype pairs = std::min(part.before.count, part.after.count);
            for (qsizetype k = 0; k < pairs; ++k) {
                const qsizetype i = part.before.start + k;
                const qsizetype j = part.after.start + k;
                const QStringView a = mine.line(i).left(contentLength(mine.line(i)));
                const QStringView b = theirs.line(j).left(contentLength(theirs.line(j)));
                if (a.size() > longestLineRefined || b.size() > longestLineRefined ||
                    a.size() + b.size() > budget) {
                    // A pair marked whole costs no budget: with 100 characters left, a pair of 110
                    // is marked whole and a following pair of 60 is still compared.
                    markWhole(mine, {i, 1}, startOf(mineStarts, i), hunk.mineMarks);
                    markWhole(theirs, {j, 1}, startOf(theirStarts, j), hunk.theirMarks);
                    continue;
                }
                budget -= a.size() + b.size();
                for (const compare::Hunk& change : compare::diffCharacters(a, b)) {
                    if (!change.changed) {
                        continue;
                    }
                    // A pure insertion has nothing on my side, and a pure deletion nothing on
                    // theirs, so no empty mark is stored. A change at character 5 of a line
                    // starting at 20 is marked from 25.
                    if (change.before.count > 0) {
                        hunk.mineMarks.push_back(
                            {startOf(mineStarts, i) + change.before.start, change.before.count});
                    }
                    if (change.after.count > 0) {
                        hunk.theirMarks.push_back(
                            {startOf(theirStarts, j) + change.after.start, change.after.count});
                    }
                }
            }
            const Range mineRest{part.before.start + pairs, part.before.count - pairs};
            const Range theirRest{part.after.start + pairs, part.after.count - pairs};
            markWhole(mine, mineRest, startOf(mineStarts, mineRest.start), hunk.mineMarks);
            markWhole(theirs, theirRest, startOf(theirStarts, theirRest.start), hunk.theirMarks);
        }
    }
}

Range MergeHunks::mineRange(qsizetype index) const {
    return merge_.chunks()[hunk(index).chunk].mine;
}

Range MergeHunks::theirRange(qsizetype index) const {
    return merge_.chunks()[hunk(index).chunk].theirs;
}

QStringView MergeHunks::mineLines(qsizetype index) const {
    return merge_.mine().text(mineRange(index));
}

QStringView MergeHunks::theirLines(qsizetype index) const {
    return merge_.theirs().text(theirRange(index));
}

QStringView MergeHunks::mineBefore(qsizetype index, qsizetype count) const {
    const Range range = mineRange(index);
    return linesAround(merge_.mine(), range.start - count, range.start);
}

QStringView MergeHunks::mineAfter(qsizetype index, qsizetype count) const {
    const Range range = mineRange(index);
    return linesAround(merge_.mine(), range.end(), range.end() + count);
}

QStringView MergeHunks::theirsBefore(qsizetype index, qsizetype count) const {
    const Range range = theirRange(index);
    return linesAround(merge_.theirs(), range.start - count, range.start);
}

QStringView MergeHunks::theirsAfter(qsizetype index, qsizetype count) const {
    const Range range = theirRange(index);
    return linesAround(merge_.theirs(), range.end(), range.end() + count);
}

// Appends to out without clearing it. The choice is a parameter, so textFor() can show what a hunk
// would become without changing its decision.
void MergeHunks::appendResult(QString& out, qsizetype index, Choice choice) const {
    const QStringView mine = mineLines(index);
    const QStringView theirs = theirLines(index);
    switch (choice) {
    case Choice::mine:
        out += mine;
        return;
    case Choice::theirs:
        out += theirs;
        return;
    case Choice::both:
        // My lines, then theirs, each on lines of their own, as compare::mergedText joins them.
        if (theirs.isEmpty()) {
            // With nothing to follow, my lines keep their ending as it is, so a last line without
            // a break does not gain one.
            out += mine;
        } else {
            appendClosed(out, mine, lineBreak_);
            out += theirs;
        }
        return;
    case Choice::edited:
        // Goes in exactly as written; no line break is added if the text lacks one at its end.
        out += hunk(index).edited;
        return;
    case Choice::unresolved:
        // As compare::mergedText writes a conflict left open.
        out += QLatin1String("<<<<<<< mine");
        out += lineBreak_;
        appendClosed(out, mine, lineBreak_);
        out += QLatin1String("=======");
        out += lineBreak_;
        appendClosed(out, theirs, lineBreak_);
        out += QLatin1String(">>>>>>> theirs");
        out += lineBreak_;
        return;
    }
}

QString MergeHunks::textFor(qsizetype index, Choice choice) const {
    // An undecided hunk shows as empty here; the conflict markers appear only in mergedText(),
    // which calls appendResult() directly.
    if (choice == Choice::unresolved) {
        return {};
    }
    QString text;
    appendResult(text, index, choice);
    return text;
}

QString MergeHunks::resultOf(qsizetype index) const {
    return textFor(index, hunk(index).choice);
}

void MergeHunks::choose(qsizetype index, Choice choice) {
    Hunk& chosen = hunks_[static_cast<std::size_t>(index)];
    // Only a step into or out of unresolved moves the count; changing from mine to theirs leaves
    // it alone.
    if (chosen.choice == Choice::unresolved && choice != Choice::unresolved) {
        --clashesLeft_;
    } else if (chosen.choice != Choice::unresolved && choice == Choice::unresolved) {
        ++clashesLeft_;
    }
    chosen.choice = choice;
    // Any other choice discards the written text, so going back to edited afterwards starts from
    // an empty string.
    if (choice != Choice::edited) {
        chosen.edited = QString();
    }
}

void MergeHunks::edit(qsizetype index, QString text) {
    // Going through choose() keeps clashesLeft_ right. An empty text is a decision too: the hunk
    // then adds nothing to the merged text.
    choose(index, Choice::edited);
    hunks_[static_cast<std::size_t>(index)].edited = std::move(text);
}

std::optional<qsizetype> MergeHunks::nextClash(qsizetype index) const {
    // Finds the first clash strictly after index: with clashes at 2 and 5, -1 gives 2, 2 gives 5
    // and 5 gives none.
    const auto found = std::upper_bound(clashes_.begin(), clashes_.end(), index);
    if (found == clashes_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<qsizetype> MergeHunks::previousClash(qsizetype index) const {
    // Finds the first clash at or after index, so the one before it is strictly earlier: with
    // clashes at 2 and 5, 5 gives 2 and 2 gives none.
    const auto found = std::lower_bound(clashes_.begin(), clashes_.end(), index);
    if (found == clashes_.begin()) {
        return std::nullopt;
    }
    return *std::prev(found);
}

QString MergeHunks::mergedText() const {
    const Lines& mine = merge_.mine();
    const Lines& theirs = merge_.theirs();
    QString out;
    out.reserve(std::max(mine.text().size(), theirs.text().size()));
    auto next = hunks_.begin();
    const std::vector<MergeChunk>& chunks = merge_.chunks();
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        // Hunks were added in chunk order, so one forward pass matches them: next waits at its
        // chunk until c reaches it.
        if (next == hunks_.end() || next->chunk != c) {
            out += mine.text(chunks[c].mine); // the same on both sides
            continue;
        }
        appendResult(out, static_cast<qsizetype>(next - hunks_.begin()), next->choice);
        ++next;
    }
    return out;
}

} // namespace veilnote
