// Comparing and merging texts: what a line is, which lines a diff keeps, how a unified diff
// reads, and what a three-way merge takes, marks and builds.
#include "edit_marks.h"
#include "veilnote/compare/text_compare.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <random>
#include <string>

namespace veilnote::compare {

// Shown as the test prints it when a comparison fails.
void PrintTo(const Hunk& hunk, std::ostream* out) {
    *out << (hunk.changed ? "changed " : "same ") << hunk.before.start << '+' << hunk.before.count
         << " / " << hunk.after.start << '+' << hunk.after.count;
}

namespace {

// Hunks in a short form: "=2" two lines the same, "-1+3" one line replaced by three.
std::string shape(const std::vector<Hunk>& hunks) {
    std::string out;
    for (const Hunk& hunk : hunks) {
        if (!out.empty()) {
            out += ' ';
        }
        // The count on the before side stands for both sides of an unchanged hunk. That the after
        // side really matches is for describes() to check.
        out += hunk.changed ? '-' + std::to_string(hunk.before.count) + '+' +
                                  std::to_string(hunk.after.count)
                            : '=' + std::to_string(hunk.before.count);
    }
    return out;
}

// Whether hunks describe `before` becoming `after`: they cover both in order, the lines they call
// the same are the same, and a changed hunk changes something.
::testing::AssertionResult describes(const std::vector<Hunk>& hunks, const Lines& before,
                                     const Lines& after) {
    // The next line of each text that no hunk has covered yet. Each hunk must start exactly there,
    // which rules out gaps, overlaps and hunks out of order.
    qsizetype i = 0;
    qsizetype j = 0;
    for (const Hunk& hunk : hunks) {
        if (hunk.before.start != i || hunk.after.start != j) {
            return ::testing::AssertionFailure()
                   << "a gap before " << ::testing::PrintToString(hunk);
        }
        // Whole stretches are compared as text, line endings included, so a CR LF line never
        // counts as the same as an LF line.
        if (!hunk.changed && before.text(hunk.before) != after.text(hunk.after)) {
            return ::testing::AssertionFailure()
                   << "not the same: " << ::testing::PrintToString(hunk);
        }
        if (hunk.changed && hunk.before.count == 0 && hunk.after.count == 0) {
            return ::testing::AssertionFailure() << "an empty change";
        }
        i = hunk.before.end();
        j = hunk.after.end();
    }
    // Without this check, a list of hunks that stops early would pass, and so would an empty list
    // for two texts that are not empty.
    if (i != before.count() || j != after.count()) {
        return ::testing::AssertionFailure() << "lines left over";
    }
    return ::testing::AssertionSuccess();
}

// No separator is needed, because each line carries its own line feed. This lets a test leave the
// last one out.
QString joined(const QStringList& lines) {
    return lines.join(QString());
}

// Only a line feed ends a line. A final line feed does not open another, empty line, so "abc\n" is
// one line, while anything after the last line feed is a line of its own, even a lone CR.
TEST(Lines, EachLineHoldsItsLineFeedAndTheLinesMakeTheText) {
    const struct {
        const char* name;
        QString text;
        QStringList lines;
    } cases[] = {
        {"empty", "", {}},
        {"one line without a line feed", "abc", {"abc"}},
        {"one line", "abc\n", {"abc\n"}},
        {"no final line feed", "a\nb", {"a\n", "b"}},
        {"CR LF endings", "a\r\nb\r\n", {"a\r\n", "b\r\n"}},
        {"a lone CR is a character", "a\rb\n", {"a\rb\n"}},
        {"a CR at the very end", "a\n\r", {"a\n", "\r"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
    };
    for (const auto& c : cases) {
        const Lines lines(c.text);
        QStringList found;
        for (qsizetype i = 0; i < lines.count(); ++i) {
            found.append(lines.line(i).toString());
        }
        EXPECT_EQ(found, c.lines) << c.name;
        // The range over all lines gives back the exact text, also for the empty text, where the
        // range is {0, 0}.
        EXPECT_EQ(lines.text(Range{0, lines.count()}), c.text) << c.name;
    }
}

// Each of these pairs has just one longest common sequence, so the shape can be given exactly. For
// the line moved to the end, keeping b, c and d beats keeping a alone, which gives "-1+0 =3 -0+1".
// Lines removed and added at the same place form one hunk, as in "-2+3".
TEST(DiffLines, KeepsALongestCommonSequence) {
    const struct {
        const char* name;
        QStringList before;
        QStringList after;
        const char* hunks;
    } cases[] = {
        {"the same", {"a\n", "b\n", "c\n"}, {"a\n", "b\n", "c\n"}, "=3"},
        {"both empty", {}, {}, ""},
        {"from nothing", {}, {"a\n", "b\n"}, "-0+2"},
        {"to nothing", {"a\n", "b\n"}, {}, "-2+0"},
        {"an insertion", {"a\n", "b\n", "c\n"}, {"a\n", "b\n", "new\n", "c\n"}, "=2 -0+1 =1"},
        {"a deletion at the start", {"a\n", "b\n", "c\n"}, {"b\n", "c\n"}, "-1+0 =2"},
        {"a deletion at the end", {"a\n", "b\n", "c\n"}, {"a\n", "b\n"}, "=2 -1+0"},
        {"a changed line", {"a\n", "b\n", "c\n"}, {"a\n", "B\n", "c\n"}, "=1 -1+1 =1"},
        {"a line moved to the end",
         {"a\n", "b\n", "c\n", "d\n"},
         {"b\n", "c\n", "d\n", "a\n"},
         "-1+0 =3 -0+1"},
        {"everything different", {"a\n", "b\n"}, {"c\n", "d\n", "e\n"}, "-2+3"},
        {"a final line feed added", {"a\n", "b"}, {"a\n", "b\n"}, "=1 -1+1"},
        {"a final line feed removed", {"a\n", "b\n"}, {"a\n", "b"}, "=1 -1+1"},
        {"CR LF against LF", {"a\r\n", "b\r\n"}, {"a\n", "b\r\n"}, "-1+1 =1"},
        {"a block inserted among repeats",
         {"a\n", "a\n", "a\n"},
         {"a\n", "b\n", "a\n", "b\n", "a\n"},
         "=1 -0+1 =1 -0+1 =1"},
    };
    for (const auto& c : cases) {
        const Lines before(joined(c.before));
        const Lines after(joined(c.after));
        const std::vector<Hunk> hunks = diffLines(before, after);
        EXPECT_EQ(shape(hunks), c.hunks) << c.name;
        // The shape shows only counts, so the positions and the texts behind them are checked
        // separately.
        EXPECT_TRUE(describes(hunks, before, after)) << c.name;
    }
    // Where several shortest ways exist, one of them, whichever it is.
    const struct {
        const char* name;
        QStringList before;
        QStringList after;
        // Removed plus added lines. This equals both lengths less twice the longest common
        // sequence, whichever sequence is chosen. For the shuffled repeats, 6 + 5 lines with 4
        // kept on each side leave 3.
        qsizetype changedLines;
    } ambiguous[] = {
        {"two lines swapped", {"a\n", "b\n", "x\n"}, {"b\n", "a\n", "x\n"}, 2},
        {"a line and a repeated one removed",
         {"x\n", "\n", "y\n", "\n", "z\n", "\n"},
         {"x\n", "\n", "z\n", "\n"},
         2},
        {"repeats shuffled",
         {"a\n", "b\n", "a\n", "c\n", "b\n", "a\n"},
         {"c\n", "a\n", "b\n", "a\n", "b\n"},
         3},
    };
    for (const auto& c : ambiguous) {
        const Lines before(joined(c.before));
        const Lines after(joined(c.after));
        const std::vector<Hunk> hunks = diffLines(before, after);
        EXPECT_TRUE(describes(hunks, before, after)) << c.name;
        qsizetype changed = 0;
        for (const Hunk& hunk : hunks) {
            // An unchanged hunk adds nothing. A replaced line counts twice, once as removed and
            // once as added.
            changed += hunk.changed ? hunk.before.count + hunk.after.count : 0;
        }
        EXPECT_EQ(changed, c.changedLines) << c.name;
    }
}

TEST(DiffLines, VeryLongLinesAreLinesLikeAnyOther) {
    const QString line = QString(1 << 20, u'x') + u'\n';
    QString changed = line;
    // The only difference lies in the middle of a line of 1,048,576 letters, far from both ends,
    // so comparing just the start or the end of the lines would miss it.
    changed[qsizetype{1} << 19] = u'y';
    const Lines before(line + line + line);
    const Lines after(line + changed + line);
    EXPECT_EQ(shape(diffLines(before, after)), "=1 -1+1 =1");
}

// A document of 10 MB with 1,000 lines changed, some inserted and some removed, far apart: each
// change is found where it was made, and nothing else is.
TEST(DiffLines, ATenMegabyteDocumentWithAThousandChanges) {
    QStringList lines;
    for (int i = 0; i < 200'000; ++i) {
        // The number makes every line unique, so there is only one right way to match the two
        // texts and the hunks can be compared exactly.
        lines.append(QStringLiteral("%1 lorem ipsum dolor sit amet, consectetur elit\n").arg(i));
    }
    QStringList edited = lines;
    std::vector<Hunk> expected;
    // Insertions less removals so far: line k of the original, if kept, is line k + shift of the
    // edited text.
    qsizetype shift = 0;
    // The first line of the original that no expected hunk covers yet.
    qsizetype previous = 0;
    for (int n = 0; n < 1000; ++n) {
        // Changes are 199 lines apart, so at least 198 unchanged lines lie between two of them.
        // The last one is at 100 + 999 * 199 = 198,901, still inside the 200,000 lines.
        const qsizetype at = 100 + qsizetype{n} * 199;
        // The unchanged stretch up to this change. It must be added before shift moves, since it
        // still lies at the old offset; for n = 0 it is {0, 100} on both sides.
        expected.push_back({false, {previous, at - previous}, {previous + shift, at - previous}});
        if (n % 10 == 3) { // an insertion before line `at`
            edited.insert(at + shift, QStringLiteral("inserted %1\n").arg(n));
            expected.push_back({true, {at, 0}, {at + shift, 1}});
            ++shift;
            // The line at this place was not touched, so the next unchanged stretch begins with
            // it. After a removal or a replacement it begins one line later.
            previous = at;
        } else if (n % 10 == 7) { // line `at` removed
            edited.removeAt(at + shift);
            expected.push_back({true, {at, 1}, {at + shift, 0}});
            --shift;
            previous = at + 1;
        } else {
            edited[at + shift] = QStringLiteral("changed %1\n").arg(n);
            expected.push_back({true, {at, 1}, {at + shift, 1}});
            previous = at + 1;
        }
    }
    expected.push_back(
        {false, {previous, lines.size() - previous}, {previous + shift, lines.size() - previous}});
    const Lines before(joined(lines));
    const Lines after(joined(edited));
    // Guards the size the test is meant to have, should the text of the lines ever be shortened.
    ASSERT_GE(before.text().size(), 10'000'000);
    EXPECT_EQ(diffLines(before, after), expected);
}

// The elements each sequence keeps, in order.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>
keptBy(const detail::EditMarks& marks, const std::vector<std::uint32_t>& a,
       const std::vector<std::uint32_t>& b) {
    // A mark of 0 means that the element is kept. The marks in removed go by position in a, those
    // in added by position in b.
    std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> kept;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (marks.removed[i] == 0) {
            kept.first.push_back(a[i]);
        }
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (marks.added[j] == 0) {
            kept.second.push_back(b[j]);
        }
    }
    return kept;
}

// Against the textbook's table of longest common subsequences, on short random sequences of few
// symbols, where many equally long ones compete.
TEST(EditMarks, KeepsALongestCommonSubsequence) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round can be repeated. Taking remainders avoids the library distributions, whose results may
    // differ between implementations.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        // Two to six symbols and lengths from 0 to 59, so empty sequences come up too.
        const std::uint32_t symbols = 2 + static_cast<std::uint32_t>(random() % 5);
        std::vector<std::uint32_t> a(random() % 60);
        std::vector<std::uint32_t> b(random() % 60);
        for (auto* sequence : {&a, &b}) {
            for (std::uint32_t& symbol : *sequence) {
                symbol = static_cast<std::uint32_t>(random() % symbols);
            }
        }
        // longest[i][j] is the greatest length for the first i elements of a and the first j of b.
        // The extra row and column stand for an empty prefix and stay 0, so the loops can start at
        // 1 without a special case.
        std::vector<std::vector<std::size_t>> longest(a.size() + 1,
                                                      std::vector<std::size_t>(b.size() + 1, 0));
        for (std::size_t i = 1; i <= a.size(); ++i) {
            for (std::size_t j = 1; j <= b.size(); ++j) {
                // Equal last elements extend the best result for both shorter prefixes; otherwise
                // one of the two is dropped. For a = 0 1 and b = 1 0 1, the final 1s match and add
                // 1 to the result for "0" and "1 0", which is 1, giving 2.
                longest[i][j] = a[i - 1] == b[j - 1]
                                    ? longest[i - 1][j - 1] + 1
                                    : std::max(longest[i - 1][j], longest[i][j - 1]);
            }
        }
        // The effort is far more than such short sequences can use up, so the search is never cut
        // short and its result must be a longest one.
        const auto [keptA, keptB] =
            keptBy(detail::markEdits(a, b, symbols, {std::int64_t{1} << 40, 0}), a, b);
        // Equal kept elements show that the result is a common subsequence; the length check after
        // it shows that no longer one exists. Either check alone would let a wrong result through.
        ASSERT_EQ(keptA, keptB) << "round " << round;
        ASSERT_EQ(keptA.size(), longest[a.size()][b.size()]) << "round " << round;
    }
}

// Lines of two kinds only, shuffled: a longest common sequence would cost the square of the
// length. Whatever effort the search is given, what it keeps is a common subsequence and what it
// marks covers the rest.
TEST(EditMarks, AnyEffortGivesACommonSubsequence) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> a(6000);
    std::vector<std::uint32_t> b(6000);
    for (auto* sequence : {&a, &b}) {
        for (std::uint32_t& symbol : *sequence) {
            symbol = static_cast<std::uint32_t>(random() % 2);
        }
    }
    // They begin alike, as texts edited in the middle do.
    std::fill_n(a.begin(), 100, 0);
    // Both sequences now start with the same 100 zeros, which is where the lower bound below comes
    // from.
    std::fill_n(b.begin(), 100, 0);
    // From a budget that is never used up down to none at all. A smaller one may keep fewer
    // elements but must never keep different ones on the two sides.
    const struct {
        const char* name;
        detail::Effort effort;
    } efforts[] = {
        {"enough to finish", {std::int64_t{1} << 40, 0}},
        {"spent in the first boxes", {1 << 20, 0}},
        {"spent in the first round", {1, 0}},
        {"none", {0, 0}},
    };
    for (const auto& e : efforts) {
        const auto [keptA, keptB] = keptBy(detail::markEdits(a, b, 2, e.effort), a, b);
        // No longest length is worked out here, so only agreement between the two sides is
        // required, not the best possible result.
        EXPECT_EQ(keptA, keptB) << e.name;
        // Even when the search stops at once, the start they share is kept.
        EXPECT_GE(keptA.size(), 100u) << e.name;
    }
}

// Ranges count UTF-16 units, not characters. In the surrogate pair case the emoji takes units 1
// and 2, so the change is {1, 2} and z stands at 3. Two empty texts give no hunks at all.
TEST(DiffCharacters, RangesWithinAPairOfLines) {
    const struct {
        const char* name;
        QString before;
        QString after;
        std::vector<Hunk> hunks;
    } cases[] = {
        {"the same", "abc", "abc", {{false, {0, 3}, {0, 3}}}},
        {"one letter changed",
         "kitten\n",
         "sitten\n",
         {{true, {0, 1}, {0, 1}}, {false, {1, 6}, {1, 6}}}},
        {"a word inserted",
         "ab",
         "anewb",
         {{false, {0, 1}, {0, 1}}, {true, {1, 0}, {1, 3}}, {false, {1, 1}, {4, 1}}}},
        {"a CR removed",
         "line\r\n",
         "line\n",
         {{false, {0, 4}, {0, 4}}, {true, {4, 1}, {4, 0}}, {false, {5, 1}, {4, 1}}}},
        // U+1F600 and U+1F601 share their high surrogate: the change is the whole character.
        {"a surrogate pair",
         QString::fromUtf8("a\xF0\x9F\x98\x80z"),
         QString::fromUtf8("a\xF0\x9F\x98\x81z"),
         {{false, {0, 1}, {0, 1}}, {true, {1, 2}, {1, 2}}, {false, {3, 1}, {3, 1}}}},
        {"from nothing", "", "ab", {{true, {0, 0}, {0, 2}}}},
        {"both empty", "", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diffCharacters(c.before, c.after), c.hunks) << c.name;
    }
    const QString line(1 << 20, u'x');
    QString changed = line;
    changed[700'000] = u'y';
    // The three stretches add up to the whole line: 700,000 + 1 + 348,575 = 1,048,576.
    EXPECT_EQ(diffCharacters(line, changed),
              (std::vector<Hunk>{{false, {0, 700'000}, {0, 700'000}},
                                 {true, {700'000, 1}, {700'000, 1}},
                                 {false, {700'001, 348'575}, {700'001, 348'575}}}));
}

// The expected texts also fix the finer points of the format: an empty side is written "-0,0", a
// count of 1 is left out as in "+1", and identical texts give nothing, not even the two header
// lines.
TEST(UnifiedDiff, ReadsAsDiffUPrintsIt) {
    QStringList ten;
    for (int i = 1; i <= 10; ++i) {
        ten.append(QStringLiteral("%1\n").arg(i));
    }
    QStringList near = ten;
    near[1] = "two\n";
    near[7] = "eight\n";
    QStringList far = ten;
    far[0] = "one\n";
    far.removeAt(8);
    // "10" without its line feed differs from "10\n", so the line shows as removed and added, and
    // the note about the missing line feed follows only the side that lacks it.
    QStringList unterminated = ten;
    unterminated[9] = "10";
    const struct {
        const char* name;
        QString before;
        QString after;
        const char* diff;
    } cases[] = {
        {"the same", joined(ten), joined(ten), ""},
        {"changes within twice the context share a hunk", joined(ten), joined(near),
         "--- old\n+++ new\n@@ -1,10 +1,10 @@\n 1\n-2\n+two\n 3\n 4\n 5\n 6\n 7\n-8\n+eight\n 9\n"
         " 10\n"},
        {"changes further apart do not", joined(ten), joined(far),
         "--- old\n+++ new\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -6,5 +6,4 @@\n 6\n 7\n 8\n"
         "-9\n 10\n"},
        {"a last line without its line feed", joined(ten), joined(unterminated),
         "--- old\n+++ new\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+10\n\\ No newline at end of "
         "file\n"},
        {"into an empty text", "", "a\nb",
         "--- old\n+++ new\n@@ -0,0 +1,2 @@\n+a\n+b\n\\ No newline at end of file\n"},
        {"to one line", "a\nb\n", "b\n", "--- old\n+++ new\n@@ -1,2 +1 @@\n-a\n b\n"},
        {"CR LF kept", "a\r\nb\r\n", "a\r\nc\r\n",
         "--- old\n+++ new\n@@ -1,2 +1,2 @@\n a\r\n-b\r\n+c\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unifiedDiff(Lines(c.before), Lines(c.after), u"old", u"new"),
                  QString::fromUtf8(c.diff))
            << c.name;
    }
}

TEST(Merge, TakesOneSidedChangesAndMarksClashes) {
    // The common ancestor of most cases. Each line holds its own number, so a case shows at a
    // glance which line a side changed.
    const QString seven = "1\n2\n3\n4\n5\n6\n7\n";
    const struct {
        const char* name;
        QString base;
        QString mine;
        QString theirs;
        qsizetype conflicts;
        // Markers must stand on lines of their own, so a clashing last line without a line feed is
        // given one. With an empty ancestor only what both sides share is settled: a and c are
        // kept, while b and d each become a clash with one side empty.
        QString merged; // unresolved conflicts marked
    } cases[] = {
        {"nothing changed", seven, seven, seven, 0, seven},
        {"only mine changed", seven, "1\n2\nB\n4\n5\n6\n7\n", seven, 0, "1\n2\nB\n4\n5\n6\n7\n"},
        {"only theirs changed", seven, seven, "1\n2\n3\n4\n5\nF\n7\n", 0, "1\n2\n3\n4\n5\nF\n7\n"},
        {"different lines", seven, "A\n2\n3\n4\n5\n6\n7\n", "1\n2\n3\n4\n5\n6\nG\n", 0,
         "A\n2\n3\n4\n5\n6\nG\n"},
        {"the same change on both sides", seven, "1\n2\nC\n4\n5\n6\n7\n", "1\n2\nC\n4\n5\n6\n7\n",
         0, "1\n2\nC\n4\n5\n6\n7\n"},
        {"an insertion and a deletion apart", seven, "1\nnew\n2\n3\n4\n5\n6\n7\n",
         "1\n2\n3\n4\n5\n7\n", 0, "1\nnew\n2\n3\n4\n5\n7\n"},
        {"a line moved on one side, another edited", seven, "2\n3\n4\n5\n6\n7\n1\n",
         "1\n2\n3\nD\n5\n6\n7\n", 0, "2\n3\nD\n5\n6\n7\n1\n"},
        {"a clash", seven, "1\n2\nmine\n4\n5\n6\n7\n", "1\n2\ntheirs\n4\n5\n6\n7\n", 1,
         "1\n2\n<<<<<<< mine\nmine\n=======\ntheirs\n>>>>>>> theirs\n4\n5\n6\n7\n"},
        {"changes to adjacent lines clash", seven, "1\n2\nC\n4\n5\n6\n7\n", "1\n2\n3\nD\n5\n6\n7\n",
         1, "1\n2\n<<<<<<< mine\nC\n4\n=======\n3\nD\n>>>>>>> theirs\n5\n6\n7\n"},
        {"insertions at one place clash", seven, "1\nm\n2\n3\n4\n5\n6\n7\n",
         "1\nt\n2\n3\n4\n5\n6\n7\n", 1,
         "1\n<<<<<<< mine\nm\n=======\nt\n>>>>>>> theirs\n2\n3\n4\n5\n6\n7\n"},
        {"a deletion against an edit", seven, "1\n2\n4\n5\n6\n7\n", "1\n2\nC\n4\n5\n6\n7\n", 1,
         "1\n2\n<<<<<<< mine\n=======\nC\n>>>>>>> theirs\n4\n5\n6\n7\n"},
        {"lines both begin a clash with are kept once", seven, "1\nsame\nmine\n4\n5\n6\n7\n",
         "1\nsame\ntheirs\n4\n5\n6\n7\n", 1,
         "1\nsame\n<<<<<<< mine\nmine\n=======\ntheirs\n>>>>>>> theirs\n4\n5\n6\n7\n"},
        {"both emptied it", seven, "", "", 0, ""},
        {"one side emptied it, the other edited", seven, "", "1\n2\nC\n4\n5\n6\n7\n", 1,
         "<<<<<<< mine\n=======\n1\n2\nC\n4\n5\n6\n7\n>>>>>>> theirs\n"},
        {"a clash on a last line without its line feed", "a\nb", "a\nmine", "a\ntheirs", 1,
         "a\n<<<<<<< mine\nmine\n=======\ntheirs\n>>>>>>> theirs\n"},
        {"CR LF texts get CR LF markers", "a\r\nb\r\n", "a\r\nm\r\n", "a\r\nt\r\n", 1,
         "a\r\n<<<<<<< mine\r\nm\r\n=======\r\nt\r\n>>>>>>> theirs\r\n"},
        {"no ancestor, the same texts", "", "a\nb\n", "a\nb\n", 0, "a\nb\n"},
        {"no ancestor: every difference clashes", "", "a\nb\nc\n", "a\nc\nd\n", 2,
         "a\n<<<<<<< mine\nb\n=======\n>>>>>>> theirs\nc\n<<<<<<< mine\n=======\nd\n>>>>>>> "
         "theirs\n"},
        {"no ancestor and one side empty", "", "", "a\n", 1,
         "<<<<<<< mine\n=======\na\n>>>>>>> theirs\n"},
    };
    for (const auto& c : cases) {
        const Merge merge(c.base, c.mine, c.theirs);
        EXPECT_EQ(merge.conflictCount(), c.conflicts) << c.name;
        // No resolutions are passed, so every clash comes out between markers.
        EXPECT_EQ(mergedText(merge), c.merged) << c.name;
        // The chunks cover the three texts in order.
        qsizetype base = 0;
        qsizetype mine = 0;
        qsizetype theirs = 0;
        // An inserted or deleted stretch has an empty range in at least one text, but its start
        // must still fit. This way a chunk can be placed in all three texts, and no line is
        // skipped or covered twice.
        for (const MergeChunk& chunk : merge.chunks()) {
            EXPECT_EQ(chunk.base.start, base) << c.name;
            EXPECT_EQ(chunk.mine.start, mine) << c.name;
            EXPECT_EQ(chunk.theirs.start, theirs) << c.name;
            base = chunk.base.end();
            mine = chunk.mine.end();
            theirs = chunk.theirs.end();
        }
        // Each text must be covered to its last line, or a merge that lost the end of one would
        // pass.
        EXPECT_EQ(base, merge.base().count()) << c.name;
        EXPECT_EQ(mine, merge.mine().count()) << c.name;
        EXPECT_EQ(theirs, merge.theirs().count()) << c.name;
    }
}

TEST(Merge, ChunksSayWhatEachStretchIs) {
    const Merge merge("1\n2\n3\n4\n5\n6\n7\n", "1\nB\n3\n4\nE\n6\n7\n", "1\n2\n3\n4\nX\n6\nG\n");
    EXPECT_EQ(merge.chunks(), (std::vector<MergeChunk>{
                                  {MergeChunk::unchanged, {0, 1}, {0, 1}, {0, 1}},
                                  {MergeChunk::mineOnly, {1, 1}, {1, 1}, {1, 1}},
                                  {MergeChunk::unchanged, {2, 2}, {2, 2}, {2, 2}},
                                  {MergeChunk::conflict, {4, 1}, {4, 1}, {4, 1}},
                                  {MergeChunk::unchanged, {5, 1}, {5, 1}, {5, 1}},
                                  {MergeChunk::theirsOnly, {6, 1}, {6, 1}, {6, 1}},
                              }));
}

TEST(Merge, ResolutionsBuildTheText) {
    // Two clashes, the second on the last line, which has no line feed.
    const Merge merge("a\nb\nc\nd", "a\nB1\nc\nD1", "a\nB2\nc\nD2");
    // The resolutions below are given in the order of the conflicts, so they make sense only if
    // there are exactly two.
    ASSERT_EQ(merge.conflictCount(), 2);
    // Each resolution belongs to the conflict at the same position, and conflicts past the end of
    // the list stay marked. An edited text is used as it stands, with or without a line feed.
    // Taking both on the last line puts a line feed between D1 and D2, since they would run
    // together otherwise, but adds none after D2.
    const struct {
        const char* name;
        std::vector<Resolution> resolutions;
        QString merged;
    } cases[] = {
        {"mine", {{Resolution::mine, {}}, {Resolution::mine, {}}}, "a\nB1\nc\nD1"},
        {"theirs", {{Resolution::theirs, {}}, {Resolution::theirs, {}}}, "a\nB2\nc\nD2"},
        {"both, mine first",
         {{Resolution::both, {}}, {Resolution::both, {}}},
         "a\nB1\nB2\nc\nD1\nD2"},
        {"edited", {{Resolution::edited, "own\n"}, {Resolution::edited, "end"}}, "a\nown\nc\nend"},
        {"the first only",
         {{Resolution::theirs, {}}},
         "a\nB2\nc\n<<<<<<< mine\nD1\n=======\nD2\n>>>>>>> theirs\n"},
        {"the second only",
         {{Resolution::unresolved, {}}, {Resolution::mine, {}}},
         "a\n<<<<<<< mine\nB1\n=======\nB2\n>>>>>>> theirs\nc\nD1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mergedText(merge, c.resolutions), c.merged) << c.name;
    }
}

// Two 10 MB versions of a document with 500 changed lines each, none near another: all taken.
TEST(Merge, ATenMegabyteDocumentMergesCleanly) {
    QStringList lines;
    for (int i = 0; i < 200'000; ++i) {
        lines.append(QStringLiteral("%1 lorem ipsum dolor sit amet, consectetur elit\n").arg(i));
    }
    // Three copies of one text: each side gets half of the edits, and the third gets all of them
    // and so holds the result to expect.
    QStringList mine = lines;
    QStringList theirs = lines;
    QStringList both = lines;
    for (int n = 0; n < 1000; ++n) {
        // At least 198 untouched lines lie between two edits, so no edit of one side touches an
        // edit of the other. Even n goes to mine and odd n to theirs.
        const qsizetype at = 100 + qsizetype{n} * 199;
        const QString edit = QStringLiteral("changed %1\n").arg(n);
        (n % 2 == 0 ? mine : theirs)[at] = edit;
        // Edits only replace lines and never insert or remove any, so the same index holds in all
        // the lists.
        both[at] = edit;
    }
    const Merge merge(joined(lines), joined(mine), joined(theirs));
    EXPECT_EQ(merge.conflictCount(), 0);
    // Having no conflicts would not show that every edit was taken; comparing the whole text does.
    EXPECT_EQ(mergedText(merge), joined(both));
}

} // namespace
} // namespace veilnote::compare
