// Comparing and merging large texts, as the command line's diff and merge and the editor's merge
// view do: two versions of a 10 MB document with 1,000 lines changed (some inserted, some
// removed) far apart.
//   - diff: the line diff alone; unifiedDiff: with diff -u's text made of it;
//   - merge: a three-way merge whose sides changed 1,000 lines each, none near the other's, and
//     the merged text built;
//   - mergeClashing: the same where both sides changed the same lines, most of them differently,
//     with the clashes marked;
//   - twoKindsOfLines: the worst kind of input, 1 MB of lines that are each one of two texts,
//     shuffled, which a plain search would take the square of the length for.
#include "veilnote/compare/text_compare.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>

namespace {

using namespace veilnote::compare;

constexpr int documentLines = 200'000; // 10 MB of text
constexpr int changes = 1000;

// Lines of notes: most of them their own, with blank lines and a few that recur.
QStringList documentLinesOf() {
    QStringList lines;
    lines.reserve(documentLines);
    for (int i = 0; i < documentLines; ++i) {
        if (i % 5 == 4) {
            lines.append(QStringLiteral("\n"));
        } else if (i % 13 == 6) {
            lines.append(QStringLiteral("- [ ] to do\n"));
        } else {
            lines.append(
                QStringLiteral("%1 lorem ipsum dolor sit amet, consectetur elit\n").arg(i));
        }
    }
    return lines;
}

// Line `n`'s place among the changes, spread over the whole document.
qsizetype changedLine(int n) {
    return 100 + qsizetype{n} * (documentLines - 200) / changes;
}

// The document with `changes` lines changed, every tenth of them inserted and every tenth
// removed instead; `offset` moves them, `tag` tells one side's lines from the other's. Some of
// the new lines are new, some blank, some copied from elsewhere in the document.
QString edited(const QStringList& lines, qsizetype offset, const QString& tag) {
    QStringList out = lines;
    for (int n = changes - 1; n >= 0; --n) {
        const qsizetype at = changedLine(n) + offset;
        const QString line = n % 3 == 0   ? QStringLiteral("%1 changed %2\n").arg(tag).arg(n)
                             : n % 3 == 1 ? QStringLiteral("\n")
                                          : lines[(at * 7) % documentLines];
        if (n % 10 == 3) {
            out.insert(at, line);
        } else if (n % 10 == 7) {
            out.removeAt(at);
        } else {
            out[at] = line;
        }
    }
    return out.join(QString());
}

void diff(benchmark::State& state) {
    const QStringList lines = documentLinesOf();
    const Lines before(lines.join(QString()));
    const Lines after(edited(lines, 0, QStringLiteral("mine")));
    for (auto _ : state) {
        benchmark::DoNotOptimize(diffLines(before, after));
    }
}

void unifiedDiff(benchmark::State& state) {
    const QStringList lines = documentLinesOf();
    const Lines before(lines.join(QString()));
    const Lines after(edited(lines, 0, QStringLiteral("mine")));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            unifiedDiff(before, after, QStringLiteral("old"), QStringLiteral("new")));
    }
}

void mergeWith(benchmark::State& state, qsizetype theirOffset, bool clashing) {
    const QStringList lines = documentLinesOf();
    const QString base = lines.join(QString());
    const QString mine = edited(lines, 0, QStringLiteral("mine"));
    const QString theirs = edited(lines, theirOffset, QStringLiteral("theirs"));
    for (auto _ : state) {
        const Merge merge(base, mine, theirs);
        if ((merge.conflictCount() > 0) != clashing) {
            state.SkipWithError("not the merge this measures");
            break;
        }
        state.counters["conflicts"] = static_cast<double>(merge.conflictCount());
        benchmark::DoNotOptimize(mergedText(merge));
    }
}

void merge(benchmark::State& state) {
    mergeWith(state, 50, false);
}

void mergeClashing(benchmark::State& state) {
    mergeWith(state, 0, true);
}

void twoKindsOfLines(benchmark::State& state) {
    std::mt19937 random(3);
    const auto shuffled = [&random] {
        QString text;
        for (int i = 0; i < 500'000; ++i) {
            text += random() % 2 == 0 ? QStringLiteral("0\n") : QStringLiteral("1\n");
        }
        return text;
    };
    const Lines before(shuffled());
    const Lines after(shuffled());
    for (auto _ : state) {
        benchmark::DoNotOptimize(diffLines(before, after));
    }
}

BENCHMARK(diff)->Unit(benchmark::kMillisecond);
BENCHMARK(unifiedDiff)->Unit(benchmark::kMillisecond);
BENCHMARK(merge)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeClashing)->Unit(benchmark::kMillisecond);
BENCHMARK(twoKindsOfLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
