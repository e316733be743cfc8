#include "edit_marks.h"
#include "veilnote/compare/text_compare.h"

#include <QHash>

#include <algorithm>

namespace veilnote::compare {
namespace {

// Lines: 64 steps of the search per line, and some to begin with, before the rest is reported
// changed; a document with a tenth of its lines changed needs a few per line. Characters are
// only shown, so their search gives up sooner.
constexpr detail::Effort lineEffort{std::int64_t{1} << 26, 64};
constexpr detail::Effort characterEffort{std::int64_t{1} << 22, 16};

// The hunks the marks make: kept elements pair off in order, so a stretch where both sides are
// kept is the same in both, and the marked elements between two such stretches are a change.
std::vector<Hunk> hunksOf(const detail::EditMarks& marks) {
    std::vector<Hunk> hunks;
    const auto sizeBefore = static_cast<qsizetype>(marks.removed.size());
    const auto sizeAfter = static_cast<qsizetype>(marks.added.size());
    const auto removed = [&](qsizetype i) {
        return marks.removed[static_cast<std::size_t>(i)] != 0;
    };
    const auto added = [&](qsizetype j) {
        return marks.added[static_cast<std::size_t>(j)] != 0;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < sizeBefore || j < sizeAfter) {
        const qsizetype fromBefore = i;
        const qsizetype fromAfter = j;
        if (i < sizeBefore && j < sizeAfter && !removed(i) && !added(j)) {
            while (i < sizeBefore && j < sizeAfter && !removed(i) && !added(j)) {
                ++i;
                ++j;
            }
            hunks.push_back({false, {fromBefore, i - fromBefore}, {fromAfter, j - fromAfter}});
            continue;
        }
        while (i < sizeBefore && removed(i)) {
            ++i;
        }
        while (j < sizeAfter && added(j)) {
            ++j;
        }
        hunks.push_back({true, {fromBefore, i - fromBefore}, {fromAfter, j - fromAfter}});
    }
    return hunks;
}

} // namespace

Lines::Lines(QString text) : text_(std::move(text)) {
    const QStringView all(text_);
    starts_.push_back(0);
    for (qsizetype end = all.indexOf(u'\n'); end >= 0; end = all.indexOf(u'\n', end + 1)) {
        starts_.push_back(end + 1);
    }
    if (starts_.back() != all.size()) {
        starts_.push_back(all.size());
    }
}

QStringView Lines::line(qsizetype index) const {
    return text(Range{index, 1});
}

QStringView Lines::text(Range lines) const {
    const qsizetype from = starts_[static_cast<std::size_t>(lines.start)];
    return QStringView(text_).mid(from, starts_[static_cast<std::size_t>(lines.end())] - from);
}

std::vector<Hunk> diffLines(const Lines& before, const Lines& after) {
    // Each distinct line gets a number; equal lines, equal numbers.
    QHash<QStringView, std::uint32_t> numbers;
    numbers.reserve(before.count() + after.count());
    const auto numbered = [&numbers](const Lines& lines) {
        std::vector<std::uint32_t> sequence;
        sequence.reserve(static_cast<std::size_t>(lines.count()));
        for (qsizetype i = 0; i < lines.count(); ++i) {
            const QStringView line = lines.line(i);
            auto found = numbers.constFind(line);
            if (found == numbers.constEnd()) {
                found = numbers.insert(line, static_cast<std::uint32_t>(numbers.size()));
            }
            sequence.push_back(*found);
        }
        return sequence;
    };
    const std::vector<std::uint32_t> a = numbered(before);
    const std::vector<std::uint32_t> b = numbered(after);
    return hunksOf(detail::markEdits(a, b, static_cast<std::uint32_t>(numbers.size()), lineEffort));
}

std::vector<Hunk> diffCharacters(QStringView before, QStringView after) {
    const auto units = [](QStringView text) {
        std::vector<std::uint32_t> sequence;
        sequence.reserve(static_cast<std::size_t>(text.size()));
        for (const QChar c : text) {
            sequence.push_back(c.unicode());
        }
        return sequence;
    };
    const std::vector<Hunk> found =
        hunksOf(detail::markEdits(units(before), units(after), 0x10000, characterEffort));
    // A change that begins after a high surrogate or ends before a low one takes in the rest of
    // the pair. The stretches beside a change are the same on both sides, so both sides grow
    // alike, and a change that comes to touch the one before joins it.
    std::vector<Hunk> changes;
    for (const Hunk& hunk : found) {
        if (!hunk.changed) {
            continue;
        }
        Hunk change = hunk;
        if (change.before.start > 0 && before[change.before.start - 1].isHighSurrogate()) {
            --change.before.start;
            --change.after.start;
            ++change.before.count;
            ++change.after.count;
        }
        if (change.before.end() < before.size() && before[change.before.end()].isLowSurrogate()) {
            ++change.before.count;
            ++change.after.count;
        }
        if (!changes.empty() && changes.back().before.end() >= change.before.start) {
            Hunk& previous = changes.back();
            previous.before.count = change.before.end() - previous.before.start;
            previous.after.count = change.after.end() - previous.after.start;
        } else {
            changes.push_back(change);
        }
    }
    std::vector<Hunk> hunks;
    qsizetype i = 0;
    qsizetype j = 0;
    for (const Hunk& change : changes) {
        if (change.before.start > i) {
            hunks.push_back({false, {i, change.before.start - i}, {j, change.after.start - j}});
        }
        hunks.push_back(change);
        i = change.before.end();
        j = change.after.end();
    }
    if (i < before.size()) {
        hunks.push_back({false, {i, before.size() - i}, {j, after.size() - j}});
    }
    return hunks;
}

QString unifiedDiff(const Lines& before, const Lines& after, QStringView beforeName,
                    QStringView afterName, int context) {
    const std::vector<Hunk> hunks = diffLines(before, after);
    std::vector<std::size_t> changes;
    for (std::size_t h = 0; h < hunks.size(); ++h) {
        if (hunks[h].changed) {
            changes.push_back(h);
        }
    }
    if (changes.empty()) {
        return {};
    }
    QString out;
    for (const auto& [marker, name] : {std::pair{"--- ", beforeName}, {"+++ ", afterName}}) {
        out += QLatin1String(marker);
        out += name;
        out += u'\n';
    }
    const auto put = [&out](QChar prefix, QStringView line) {
        out += prefix;
        out += line;
        if (!line.endsWith(u'\n')) {
            out += QLatin1String("\n\\ No newline at end of file\n");
        }
    };
    const auto putLines = [&put](QChar prefix, const Lines& lines, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            put(prefix, lines.line(i));
        }
    };
    // diff's way of naming a range: the first line and the count, the count left out when it is
    // one; an empty range is named by the line before it.
    const auto named = [](qsizetype start, qsizetype count) {
        if (count == 1) {
            return QString::number(start + 1);
        }
        return QStringLiteral("%1,%2").arg(count == 0 ? start : start + 1).arg(count);
    };
    const qsizetype around = std::max(context, 0);
    for (std::size_t first = 0; first < changes.size();) {
        // Changes no more than twice the context apart share a hunk.
        std::size_t last = first;
        while (last + 1 < changes.size() &&
               hunks[changes[last + 1]].before.start - hunks[changes[last]].before.end() <=
                   2 * around) {
            ++last;
        }
        const Hunk& opening = hunks[changes[first]];
        const Hunk& closing = hunks[changes[last]];
        const qsizetype lead = std::min(around, opening.before.start);
        const qsizetype trail = std::min(around, before.count() - closing.before.end());
        const qsizetype beforeStart = opening.before.start - lead;
        const qsizetype afterStart = opening.after.start - lead;
        out += QLatin1String("@@ -") +
               named(beforeStart, closing.before.end() + trail - beforeStart) +
               QLatin1String(" +") + named(afterStart, closing.after.end() + trail - afterStart) +
               QLatin1String(" @@\n");
        putLines(u' ', before, beforeStart, opening.before.start);
        for (std::size_t h = changes[first]; h <= changes[last]; ++h) {
            const Hunk& hunk = hunks[h];
            if (hunk.changed) {
                putLines(u'-', before, hunk.before.start, hunk.before.end());
                putLines(u'+', after, hunk.after.start, hunk.after.end());
            } else {
                putLines(u' ', before, hunk.before.start, hunk.before.end());
            }
        }
        putLines(u' ', before, closing.before.end(), closing.before.end() + trail);
        first = last + 1;
    }
    return out;
}

} // namespace veilnote::compare
