// Comparing and merging texts line by line, for the command line's diff and merge and for the
// editor's merge view. Qt Core only: no widgets, nothing of documents or files; no words either
// (what is found is returned as ranges and kinds, which the callers word).
//
// A line is what a text holds up to and including its line feed; the last line has none when the
// text does not end in one, and an empty text has no lines. A carriage return is an ordinary
// character: "a\r\n" and "a\n" are different lines. So the lines of a text, joined, are the text
// exactly, and a text with CR LF endings or without a final line feed comes back as it was.
#pragma once

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

namespace veilnote::compare {

// Lines [start, start + count) of a text; characters [start, start + count) of a line.
struct Range {
    qsizetype start = 0;
    qsizetype count = 0;

    qsizetype end() const { return start + count; }
    friend bool operator==(const Range&, const Range&) = default;
};

// A text cut into its lines. The lines are views into the text this holds, so they live as long
// as it does.
class Lines {
public:
    Lines() : starts_{0} {}
    explicit Lines(QString text);

    qsizetype count() const { return static_cast<qsizetype>(starts_.size()) - 1; }
    QStringView line(qsizetype index) const;
    // Lines that follow one another are one stretch of the text: the range's lines joined.
    QStringView text(Range lines) const;
    const QString& text() const { return text_; }

private:
    QString text_;
    std::vector<qsizetype> starts_; // where each line starts, and the text's end
};

// One stretch of two texts: lines the same in both (`changed` false, equal counts), or lines of
// the old text replaced by lines of the new (either count may be 0, not both).
struct Hunk {
    bool changed = false;
    Range before;
    Range after;

    friend bool operator==(const Hunk&, const Hunk&) = default;
};

// How `before` becomes `after`: hunks in order, same and changed by turns, covering every line of
// both. The lines kept are a longest common sequence of lines (Myers' O((N+M)·D) algorithm in
// linear space), found exactly for texts that differ in some thousands of places. Beyond that a
// search settles for a good sequence rather than the longest, and past a fixed amount of work
// per line what is left is reported changed: no pair of texts takes quadratic time.
std::vector<Hunk> diffLines(const Lines& before, const Lines& after);

// The same for the characters of a pair of lines (or of any two short texts), for showing where
// inside a changed line the change is: hunks of characters, same and changed by turns, covering
// both. A surrogate pair is never cut.
std::vector<Hunk> diffCharacters(QStringView before, QStringView after);

// The difference as `diff -u` prints it: "--- " and "+++ " lines with the two names, then hunks
// ("@@ -l,n +l,n @@") of changed lines with `context` unchanged lines around them; a last line
// without a line feed is followed by "\ No newline at end of file". Empty for equal texts.
QString unifiedDiff(const Lines& before, const Lines& after, QStringView beforeName,
                    QStringView afterName, int context = 3);

// A stretch of a three-way merge, with its lines in each version.
struct MergeChunk {
    enum Kind {
        unchanged,  // as in the base, on both sides
        mineOnly,   // changed on my side only: my lines are taken
        theirsOnly, // changed on their side only: their lines are taken
        alike,      // both sides made this same change (without a base: lines both hold)
        conflict,   // the sides changed these lines differently
    };
    Kind kind = unchanged;
    Range base;
    Range mine;
    Range theirs;

    friend bool operator==(const MergeChunk&, const MergeChunk&) = default;
};

// Merges the changes from base to mine and from base to theirs, diff3's way. Changes of one side
// only are taken; changes of both sides to lines that overlap or touch (one ends where the other
// begins, or both insert at one place) are a conflict unless both give the same lines. Lines
// the two sides of a conflict begin or end with alike are taken out of it, as an `alike` chunk.
// An empty base means there is no common ancestor: then every difference between mine and
// theirs is a conflict, and only what both hold alike is kept without asking.
class Merge {
public:
    Merge(QString base, QString mine, QString theirs);

    const Lines& base() const { return base_; }
    const Lines& mine() const { return mine_; }
    const Lines& theirs() const { return theirs_; }
    // In order, covering every line of all three.
    const std::vector<MergeChunk>& chunks() const { return chunks_; }
    qsizetype conflictCount() const { return conflicts_; }
    bool hasAncestor() const { return base_.count() > 0; }

private:
    Lines base_;
    Lines mine_;
    Lines theirs_;
    std::vector<MergeChunk> chunks_;
    qsizetype conflicts_ = 0;
};

// What a conflict becomes in the merged text.
struct Resolution {
    enum Kind {
        unresolved, // kept with conflict markers
        mine,
        theirs,
        both,   // my lines, then theirs
        edited, // `text` instead
    };
    Kind kind = unresolved;
    QString text; // edited: taken as it is, line feeds and all
};

// The merged text: every chunk as its kind says, the n-th conflict as resolutions[n] says (as
// unresolved past the end of `resolutions`). An unresolved conflict is written between markers,
// each on a line of its own, as git writes them:
//     <<<<<<< mine
//     (my lines)
//     =======
//     (their lines)
//     >>>>>>> theirs
// The markers end in CR LF when most of my line breaks do; a side whose last line has no line
// feed gets one before the next marker, and so does my side before theirs under `both`.
QString mergedText(const Merge& merge, std::span<const Resolution> resolutions = {});

} // namespace veilnote::compare
