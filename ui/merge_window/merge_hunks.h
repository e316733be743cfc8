// What the merge window decides, without a display: the stretches where two versions of a
// document differ (hunks), what each of them becomes in the merged text, and what is left to
// decide. Made on a worker (comparing two long texts takes long), then used on the GUI thread,
// where every call takes time in proportion to one hunk at most, except mergedText.
//
// A hunk is a chunk of the three-way merge (veilnote/compare/text_compare.h) in which the two
// versions differ: changed on my side only, on theirs only, or on both (a clash). Stretches both
// hold alike are no hunk. Without a common ancestor every hunk is a clash, as the merge makes it.
// A one-sided hunk starts out taken from the side that changed it and can be changed like a
// clash; a clash starts out undecided.
#pragma once

#include "veilnote/compare/text_compare.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace veilnote {

class MergeHunks {
public:
    enum class Kind { mineOnly, theirsOnly, clash };
    using Choice = compare::Resolution::Kind;

    // Characters of a hunk's lines on one side, counted from the start of those lines, whose
    // change within a line the window marks.
    using Marks = std::vector<compare::Range>;

    struct Hunk {
        std::size_t chunk = 0; // in the merge's chunks()
        Kind kind = Kind::clash;
        Choice choice = Choice::unresolved;
        QString edited; // what the user wrote, when `choice` is edited
        Marks mineMarks;
        Marks theirMarks;
    };

    // Compares: `base` is the common ancestor, empty when there is none. Takes as long as the
    // texts are, so it runs on a worker.
    MergeHunks(QString base, QString mine, QString theirs);

    // The two versions hold the same text, character for character.
    bool sameText() const { return sameText_; }
    bool hasAncestor() const { return merge_.hasAncestor(); }

    qsizetype count() const { return static_cast<qsizetype>(hunks_.size()); }
    const Hunk& hunk(qsizetype index) const { return hunks_[static_cast<std::size_t>(index)]; }
    // The lines of each side in the hunk, and where they are in their text.
    compare::Range mineRange(qsizetype index) const;
    compare::Range theirRange(qsizetype index) const;
    QStringView mineLines(qsizetype index) const;
    QStringView theirLines(qsizetype index) const;
    // Up to `count` lines of a side just before and just after the hunk, for its context.
    QStringView mineBefore(qsizetype index, qsizetype count) const;
    QStringView mineAfter(qsizetype index, qsizetype count) const;
    QStringView theirsBefore(qsizetype index, qsizetype count) const;
    QStringView theirsAfter(qsizetype index, qsizetype count) const;

    // What the hunk becomes under `choice` (unresolved: nothing yet).
    QString textFor(qsizetype index, Choice choice) const;
    // What it becomes as it is decided now.
    QString resultOf(qsizetype index) const;

    // `edited` takes the hunk's own text from edit().
    void choose(qsizetype index, Choice choice);
    void edit(qsizetype index, QString text);

    // Hunks changed on one side only, taken without asking.
    qsizetype takenFromMine() const { return takenFromMine_; }
    qsizetype takenFromTheirs() const { return takenFromTheirs_; }
    qsizetype clashCount() const { return static_cast<qsizetype>(clashes_.size()); }
    qsizetype clashesLeft() const { return clashesLeft_; }

    // The clash after or before hunk `index` (any hunk, -1 for before the first, count() for
    // after the last).
    std::optional<qsizetype> nextClash(qsizetype index) const;
    std::optional<qsizetype> previousClash(qsizetype index) const;

    // The line break my side mostly uses, for what is put between lines the user joins.
    QStringView lineBreak() const { return lineBreak_; }

    // The whole merged text: every stretch as the merge leaves it, every hunk as decided; a clash
    // still undecided between git's conflict markers, as compare::mergedText writes it.
    QString mergedText() const;

private:
    void markCharacters();
    void appendResult(QString& out, qsizetype index, Choice choice) const;

    compare::Merge merge_;
    bool sameText_ = false;
    QStringView lineBreak_;
    std::vector<Hunk> hunks_;
    std::vector<qsizetype> clashes_; // the hunks that are clashes, in order
    qsizetype takenFromMine_ = 0;
    qsizetype takenFromTheirs_ = 0;
    qsizetype clashesLeft_ = 0;
};

} // namespace veilnote
