// The merge window driven as a user would: what is taken without asking and what is asked, each
// way a clash is decided and the text that comes of it, the compare mode, two versions alike,
// and the window closed while it still compares. No string table is loaded, so texts read as
// their keys.
#include "common/background_work.h"
#include "merge_window/merge_dialog.h"
#include "veilnote/resources/string_table.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <QTranslator>

#include <memory>

using namespace veilnote;

// QTest keeps each table column as a QVariant, so a Mode can stand in one, as the same-text test
// needs, once its type is known to the metatype system. The macro specialises a template and so
// has to stand outside the anonymous namespace below.
Q_DECLARE_METATYPE(veilnote::MergeDialog::Mode)

namespace {

// Nine numbered lines; the two sides change lines apart, so each change is a hunk of its own.
const QString baseText = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n");
// Changed here (line 2), both (line 8).
const QString mineText = QStringLiteral("1\nmine 2\n3\n4\n5\n6\n7\nmine 8\n9\n");
// Changed there (line 5), both (line 8).
const QString theirText = QStringLiteral("1\n2\n3\n4\ntheirs 5\n6\n7\ntheirs 8\n9\n");

} // namespace

// Each test opens a real window, finds its parts by object name, works them with key and mouse
// events, and reads the outcome from the list, the fields and mergedText(). A slot ending in _data
// fills the table for the slot of the same name, which then runs once per row. The tests share no
// window. What one leaves on the application would reach the next, so the test that installs a
// string table takes it out again.
class MergeDialogTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<MergeDialog>
    compared(const QString& mine, const QString& theirs, std::optional<QString> ancestor,
             MergeDialog::Mode mode = MergeDialog::Mode::merge) {
        // An ancestor of nullopt makes the comparison two-way: nothing can be taken by itself, and
        // each difference is asked.
        auto dialog = std::make_unique<MergeDialog>(
            MergeDialog::Version{QString(), mine},
            MergeDialog::Version{QStringLiteral("the copy"), theirs}, std::move(ancestor), mode);
        // open() shows the window and returns at once, so the test can go on while the comparison
        // runs; exec() would hold it here until the window closed.
        dialog->open();
        // Active, as a window the user works in: its shortcuts act only then.
        if (!QTest::qWaitForWindowActive(dialog.get()) ||
            !QTest::qWaitFor([&] { return !dialog->isComparing(); })) {
            // This helper returns a value, so it cannot use QVERIFY, which leaves through a bare
            // return. On a timeout it warns and still hands the window back, and the test's own
            // checks have to fail.
            qWarning("the window did not come up compared");
        }
        return dialog;
    }

    // The object names set in the window are what these tests hold on to. A name that is missing,
    // or that belongs to another widget type, gives null; the compare mode tests count on that,
    // while most callers use the pointer unchecked.
    template <class Widget> static Widget* part(const MergeDialog& dialog, const char* name) {
        return dialog.findChild<Widget*>(QString::fromLatin1(name));
    }
    static QPushButton* button(const MergeDialog& dialog, const char* name) {
        return part<QPushButton>(dialog, name);
    }
    static QString status(const MergeDialog& dialog) {
        return part<QLabel>(dialog, "status")->text();
    }
    // Reads what the model gives for display, so the texts are the rows as the user sees them, in
    // list order. A list without a model reads as having no rows.
    static QStringList rows(const MergeDialog& dialog) {
        QStringList texts;
        const QAbstractItemModel* model = part<QListView>(dialog, "hunks")->model();
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            texts.append(model->index(row, 0).data().toString());
        }
        return texts;
    }
    // This is -1 when the list has no current row.
    static int currentRow(const MergeDialog& dialog) {
        return part<QListView>(dialog, "hunks")->currentIndex().row();
    }
    // Going through the view moves its current index as a user's arrow keys would, and the side
    // views and the result are expected to follow it.
    static void choose(MergeDialog& dialog, int row) {
        QListView* list = part<QListView>(dialog, "hunks");
        list->setCurrentIndex(list->model()->index(row, 0));
    }
    // Does to the current hunk what `action` says: a button's name, or "edit:" and the words
    // typed over the result (all of it deleted first), Return for each line feed.
    static void act(MergeDialog& dialog, const QString& action) {
        // Anything without the prefix must be the object name of a button. The temporary byte
        // array behind constData() lives until the whole call has ended, so the name stays valid
        // while the button is looked up.
        if (!action.startsWith(QLatin1String("edit:"))) {
            QTest::mouseClick(button(dialog, action.toLatin1().constData()), Qt::LeftButton);
            return;
        }
        QPlainTextEdit* result = part<QPlainTextEdit>(dialog, "result");
        result->setFocus();
        result->selectAll();
        QTest::keyClick(result, Qt::Key_Delete);
        // The first 5 characters are the prefix. "eight\nand more\n" splits into "eight", "and
        // more" and an empty last piece, which gives two Returns and so a final line feed. A bare
        // "edit:" splits into one empty piece: nothing is typed and the field stays empty.
        const QStringList lines = action.mid(5).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                QTest::keyClick(result, Qt::Key_Return);
            }
            QTest::keyClicks(result, lines[i]);
        }
    }
    // Return, typed where the list has the keyboard (a button that has it takes Return itself).
    static void returnInList(MergeDialog& dialog) {
        QListView* list = part<QListView>(dialog, "hunks");
        list->setFocus(Qt::TabFocusReason);
        // Focus may arrive through the event loop, so it is waited for. A failure here marks the
        // test as failed but leaves this helper only; the caller carries on.
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Return);
    }
    // QTextCursor gives a line break within a selection as U+2029, not as a line feed. The marks
    // expected below each lie within one line, so none appears in them.
    static QString selected(const QTextEdit::ExtraSelection& selection) {
        return selection.cursor.selectedText();
    }
    // The characters a side view marks as changed within its lines (the dimmed context has no
    // background).
    static QStringList marked(const MergeDialog& dialog, const char* side) {
        // The texts keep the order in which the view holds its selections, and the tests compare
        // that order too, so marks have to be set from top to bottom.
        QStringList texts;
        for (const auto& selection : part<QPlainTextEdit>(dialog, side)->extraSelections()) {
            if (selection.format.hasProperty(QTextFormat::BackgroundBrush)) {
                texts.append(selected(selection));
            }
        }
        return texts;
    }

private slots:
    void oneSidedChangesAreTakenAndOnlyClashesAsked() {
        auto dialog = compared(mineText, theirText, baseText);
        QCOMPARE(rows(*dialog), QStringList({
                                    "hunk line 2 changed here as mine taken",
                                    "hunk line 5 changed there as theirs taken",
                                    "hunk line 8 changed on both as undecided",
                                }));
        // The total after "of" counts clashes, not hunks: three rows, but 1 of 1.
        QCOMPARE(status(*dialog),
                 QStringLiteral("taken 1 from mine 1 from theirs clashes left 1 of 1"));
        QCOMPARE(currentRow(*dialog), 2); // the clash comes first
        // An undecided clash has an empty result; neither side is put in as a suggestion.
        QCOMPARE(part<QPlainTextEdit>(*dialog, "result")->toPlainText(), QString());
        QVERIFY(!button(*dialog, "accept")->isEnabled());
        QVERIFY(dialog->isVisible());

        // What was taken is shown as taken, and can be changed like a clash.
        choose(*dialog, 0);
        // The result holds the hunk's own lines with their line feed and none of the context
        // around them.
        QCOMPARE(part<QPlainTextEdit>(*dialog, "result")->toPlainText(),
                 QStringLiteral("mine 2\n"));
        // Looking at a hunk that is already taken does not decide the clash, so merging stays off.
        QVERIFY(!button(*dialog, "accept")->isEnabled());
    }

    void eachDecisionGivesItsText_data() {
        QTest::addColumn<bool>("withAncestor");
        QTest::addColumn<QStringList>("actions"); // "row=action", in order
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QString>("clashRow");
        QTest::newRow("mine") << true << QStringList{"2=takeMine"}
                              << "1\nmine 2\n3\n4\ntheirs 5\n6\n7\nmine 8\n9\n"
                              << "hunk line 8 changed on both as mine taken";
        QTest::newRow("theirs") << true << QStringList{"2=takeTheirs"}
                                << "1\nmine 2\n3\n4\ntheirs 5\n6\n7\ntheirs 8\n9\n"
                                << "hunk line 8 changed on both as theirs taken";
        // Taking both puts mine before theirs, each with its own line feed.
        QTest::newRow("both") << true << QStringList{"2=takeBoth"}
                              << "1\nmine 2\n3\n4\ntheirs 5\n6\n7\nmine 8\ntheirs 8\n9\n"
                              << "hunk line 8 changed on both as both taken";
        QTest::newRow("edited") << true << QStringList{"2=edit:eight\nand more\n"}
                                << "1\nmine 2\n3\n4\ntheirs 5\n6\n7\neight\nand more\n9\n"
                                << "hunk line 8 changed on both as edited by hand";
        // Typing replaces what a button had put in the result, and the row's state changes from
        // "both taken" to "edited by hand".
        QTest::newRow("edited after taking a side")
            << true << QStringList{"2=takeBoth", "2=edit:8\n"}
            << "1\nmine 2\n3\n4\ntheirs 5\n6\n7\n8\n9\n"
            << "hunk line 8 changed on both as edited by hand";
        // An empty result is a decision as well: the hunk's lines drop out and 9 follows 7. A side
        // is taken first because the field of an undecided clash is empty and there would be
        // nothing to delete.
        QTest::newRow("edited to nothing") << true << QStringList{"2=takeMine", "2=edit:"}
                                           << "1\nmine 2\n3\n4\ntheirs 5\n6\n7\n9\n"
                                           << "hunk line 8 changed on both as edited by hand";
        QTest::newRow("one-sided changes set back")
            << true << QStringList{"0=takeTheirs", "1=takeMine", "2=takeMine"}
            << "1\n2\n3\n4\n5\n6\n7\nmine 8\n9\n"
            << "hunk line 8 changed on both as mine taken";
        QTest::newRow("without ancestor, each side's")
            << false << QStringList{"0=takeMine", "1=takeTheirs", "2=takeBoth"}
            << "1\nmine 2\n3\n4\ntheirs 5\n6\n7\nmine 8\ntheirs 8\n9\n"
            << "hunk line 8 differs as both taken";
    }
    void eachDecisionGivesItsText() {
        QFETCH(bool, withAncestor);
        QFETCH(QStringList, actions);
        QFETCH(QString, merged);
        QFETCH(QString, clashRow);
        auto dialog =
            compared(mineText, theirText, withAncestor ? std::optional(baseText) : std::nullopt);
        for (const QString& action : actions) {
            // The part before the first "=" is the row. The call below takes everything after it,
            // so a further "=" in typed words would be kept.
            choose(*dialog, action.section(u'=', 0, 0).toInt());
            act(*dialog, action.section(u'=', 1));
        }
        // value() gives an empty string when the row is missing, so the comparison fails with a
        // message where an index out of range would stop the program.
        QCOMPARE(rows(*dialog).value(2), clashRow);
        QVERIFY(button(*dialog, "accept")->isEnabled());
        // The spy has to be in place before Return is pressed, or it would miss the signal. The
        // signal's first argument is the dialog's result code.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        returnInList(*dialog);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(dialog->mergedText(), merged);
        // This speaks of the two versions that were compared, which differ here whatever was
        // decided.
        QVERIFY(!dialog->sameText());
    }

    void withoutAncestorEveryDifferenceAsksAndMergeWaitsForAll() {
        auto dialog = compared(mineText, theirText, std::nullopt);
        QCOMPARE(rows(*dialog), QStringList({"hunk line 2 differs as undecided",
                                             "hunk line 5 differs as undecided",
                                             "hunk line 8 differs as undecided"}));
        QCOMPARE(status(*dialog), QStringLiteral("no common ancestor clashes left 3 of 3"));
        QCOMPARE(currentRow(*dialog), 0);
        QPushButton* merge = button(*dialog, "accept");
        QListView* list = part<QListView>(*dialog, "hunks");

        // Return does not merge while a clash is left; F8 goes to the next clash, Shift+F8 back.
        for (int row = 0; row < 3; ++row) {
            // Checked ahead of each decision, so with one or two of the three clashes decided
            // merging is still off.
            QVERIFY(!merge->isEnabled());
            returnInList(*dialog);
            QVERIFY(dialog->isVisible());
            act(*dialog, row == 0 ? "takeMine" : "takeTheirs");
            // After row 0 this expects "clashes left 2 of 3", after row 1 "1 of 3". After row 2
            // the text would read "0 of 3", which the replacement turns into the wording for a
            // finished merge.
            QCOMPARE(status(*dialog), QStringLiteral("no common ancestor clashes left %1 of 3")
                                          .arg(2 - row)
                                          .replace(QStringLiteral("clashes left 0 of 3"),
                                                   QStringLiteral("clashes decided")));
            // Deciding does not move on by itself; this key does. The rows go 0, 1, 2, and the
            // last press stays on 2.
            QTest::keyClick(list, Qt::Key_F8);
        }
        QCOMPARE(currentRow(*dialog), 2); // no clash after the last
        QVERIFY(!button(*dialog, "next")->isEnabled());
        // Stepping back stops at clashes that are already decided, so a decision can be looked at
        // again: from 2 to 1 here, then to 0 with Alt+Up, the second key for the same step.
        QTest::keyClick(list, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(currentRow(*dialog), 1);
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(currentRow(*dialog), 0);
        QVERIFY(!button(*dialog, "previous")->isEnabled());
        QVERIFY(button(*dialog, "next")
                    ->toolTip()
                    .contains(QKeySequence(Qt::Key_F8).toString(QKeySequence::NativeText)));

        QVERIFY(merge->isEnabled());
        returnInList(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->mergedText(),
                 QStringLiteral("1\nmine 2\n3\n4\ntheirs 5\n6\n7\ntheirs 8\n9\n"));
    }

    // With the string table's wording, in both languages: Alt and a letter decide, each letter
    // names one button only, and Return merges.
    void theKeysDecideAndMerge_data() {
        QTest::addColumn<QLocale>("language");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("both");
        QTest::newRow("English") << QLocale(QLocale::English) << "M"
                                 << "T"
                                 << "B";
        QTest::newRow("German") << QLocale(QLocale::German) << "D"
                                << "R"
                                << "B";
    }
    void theKeysDecideAndMerge() {
        QFETCH(QLocale, language);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, both);
        // Done before the window is made, so that it is built with these texts and their
        // mnemonics.
        QVERIFY(installStringTable(*qApp, language));
        // Runs on an early return from a failed check too. A table left installed would break the
        // tests that expect keys as texts. It finds translators as children of the application,
        // and findChildren returns a list of its own, so deleting them does not disturb the loop.
        const auto keysAgain = qScopeGuard([] {
            for (auto* translator : qApp->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
        });
        auto dialog = compared(mineText, theirText, std::nullopt);
        QListView* list = part<QListView>(*dialog, "hunks");
        // Turns a letter from the table into its key code; Alt is added at the key press.
        const auto letter = [](const QString& key) {
            return static_cast<Qt::Key>(QKeySequence(key)[0].key());
        };
        for (const QString& key : {mine, theirs, both}) {
            const int row = currentRow(*dialog);
            // The wording depends on the language, so the test looks for a change in the row's
            // text and not for a given text.
            const QString undecided = rows(*dialog).value(row);
            QTest::keyClick(list, letter(key), Qt::AltModifier);
            // A mnemonic presses its button as a click does, shown pressed a moment first.
            QTRY_VERIFY(rows(*dialog).value(row) != undecided);
            QTest::keyClick(list, Qt::Key_F8);
        }
        returnInList(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->mergedText(),
                 QStringLiteral("1\nmine 2\n3\n4\ntheirs 5\n6\n7\nmine 8\ntheirs 8\n9\n"));
    }

    void lineEndingsComeBackExactly_data() {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("merged");
        QTest::newRow("CR LF, theirs") << "a\r\nb\r\nc\r\n"
                                       << "a\r\nB\r\nc\r\n"
                                       << "takeTheirs"
                                       << "a\r\nB\r\nc\r\n";
        QTest::newRow("CR LF, both") << "a\r\nb\r\nc\r\n"
                                     << "a\r\nB\r\nc\r\n"
                                     << "takeBoth"
                                     << "a\r\nb\r\nB\r\nc\r\n";
        // The editor works with single breaks, so the typed "x\ny\n" has to come back as
        // "x\r\ny\r\n" to match the rest of the text.
        QTest::newRow("CR LF, edited") << "a\r\nb\r\nc\r\n"
                                       << "a\r\nB\r\nc\r\n"
                                       << "edit:x\ny\n"
                                       << "a\r\nx\r\ny\r\nc\r\n";
        QTest::newRow("no final line feed, mine") << "a\nb"
                                                  << "a\nc"
                                                  << "takeMine"
                                                  << "a\nb";
        // Neither side's last line ends in a line feed. Joined as they are they would read "bc",
        // so a break goes between them, while the end of the text stays without one. The next row
        // expects that break to be CR LF where the text uses CR LF.
        QTest::newRow("no final line feed, both") << "a\nb"
                                                  << "a\nc"
                                                  << "takeBoth"
                                                  << "a\nb\nc";
        QTest::newRow("no final line feed, CR LF, both") << "a\r\nb"
                                                         << "a\r\nc"
                                                         << "takeBoth"
                                                         << "a\r\nb\r\nc";
        // The two texts differ in nothing but the final line feed. That still counts as one hunk,
        // and the chosen side decides whether the feed is there.
        QTest::newRow("no final line feed on one side") << "a\nb\n"
                                                        << "a\nb"
                                                        << "takeTheirs"
                                                        << "a\nb";
    }
    void lineEndingsComeBackExactly() {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, action);
        QFETCH(QString, merged);
        auto dialog = compared(mine, theirs, std::nullopt);
        // With a single hunk, row 0 is the current one and the action below needs no row chosen
        // first.
        QCOMPARE(rows(*dialog).size(), 1);
        act(*dialog, action);
        QTest::mouseClick(button(*dialog, "accept"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->mergedText(), merged);
    }

    // A stretch too long to show whole is shown in part, and too long to edit is not edited
    // here; the merged text still takes all of it.
    void aVeryLongStretchIsShownInPartAndMergedWhole() {
        // 300 * 1024 is 307200 characters in a single line, so a limit counted in lines alone
        // would not catch it. The shared last line keeps the difference to one hunk.
        constexpr qsizetype longer = qsizetype{300} * 1024; // than a field shows
        const QString mine = QString(longer, u'm') + QStringLiteral("\nend\n");
        const QString theirs = QString(longer, u't') + QStringLiteral("\nend\n");
        auto dialog = compared(mine, theirs, std::nullopt);
        QCOMPARE(rows(*dialog).size(), 1);
        // Finds the notices by their text among all labels that are visible at the moment of the
        // call, so it has to be called again after each step.
        const auto notices = [&dialog] {
            QStringList shown;
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->isVisible()) {
                    shown.append(label->text());
                }
            }
            return shown;
        };
        // One for each side; the result is still empty, as nothing has been decided.
        QCOMPARE(notices().count(QStringLiteral("lines shown in part")), 2);
        QVERIFY(part<QPlainTextEdit>(*dialog, "mine")->toPlainText().size() < mine.size());
        act(*dialog, "takeTheirs");
        QVERIFY(part<QPlainTextEdit>(*dialog, "result")->isReadOnly());
        QVERIFY(notices().contains(QStringLiteral("result too long")));
        returnInList(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // All 307205 characters are compared, so the merged text must come from the version itself
        // and not from a field that shows a part of it.
        QCOMPARE(dialog->mergedText(), theirs);
    }

    void changedCharactersAreMarked_data() {
        QTest::addColumn<QString>("ancestor"); // none when empty
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QStringList>("mineMarks");
        QTest::addColumn<QStringList>("theirMarks");
        // "quick" and "quack" differ in one letter, and just that letter is marked on each side,
        // not the word.
        QTest::newRow("within a line") << QString() << "the quick fox\n"
                                       << "the quack fox\n"
                                       << QStringList{"i"} << QStringList{"a"};
        // The field holds a CR LF as one break: the marks must not slip by a character a line.
        QTest::newRow("after CR LF context") << QString() << "one\r\ntwo\r\nthe quick fox\r\n"
                                             << "one\r\ntwo\r\nthe quack fox\r\n"
                                             << QStringList{"i"} << QStringList{"a"};
        // "a" pairs with "A", where nothing is alike, so the whole line is marked. "new line" has
        // no counterpart in mine and is marked whole as well, without its line feed.
        QTest::newRow("a line without a partner, whole")
            << QString() << "a\nkeep\n"
            << "A\nnew line\nkeep\n"
            << QStringList{"a"} << QStringList{"A", "new line"};
        // All three lines differ from the ancestor, so they form one clash, although both sides
        // hold "shared" in the middle. Marks come from comparing the sides with each other, so
        // that line gets none.
        QTest::newRow("a line both sides hold within a clash, unmarked")
            << "a\nb\nc\n"
            << "x\nshared\ny\n"
            << "X\nshared\nY\n"
            << QStringList{"x", "y"} << QStringList{"X", "Y"};
        // Mine has no line in this hunk. The whole hunk is new, so marking its characters would
        // tell nothing, and neither side has marks.
        QTest::newRow("one side empty: nothing within to mark") << QString() << "keep\nsame\n"
                                                                << "keep\nnew line\nsame\n"
                                                                << QStringList{} << QStringList{};
    }
    void changedCharactersAreMarked() {
        QFETCH(QString, ancestor);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QStringList, mineMarks);
        QFETCH(QStringList, theirMarks);
        auto dialog =
            compared(mine, theirs, ancestor.isEmpty() ? std::nullopt : std::optional(ancestor),
                     MergeDialog::Mode::compare);
        // The views show the current hunk, so the marks below are complete only if there is a
        // single one.
        QCOMPARE(rows(*dialog).size(), 1);
        QCOMPARE(marked(*dialog, "mine"), mineMarks);
        QCOMPARE(marked(*dialog, "theirs"), theirMarks);
    }

    void theSameTextsSaySoAndOfferToRemoveTheCopy_data() {
        QTest::addColumn<MergeDialog::Mode>("mode");
        QTest::addColumn<bool>("withAncestor");
        QTest::newRow("merge, with ancestor") << MergeDialog::Mode::merge << true;
        QTest::newRow("merge, without") << MergeDialog::Mode::merge << false;
        QTest::newRow("compare") << MergeDialog::Mode::compare << false;
    }
    void theSameTextsSaySoAndOfferToRemoveTheCopy() {
        QFETCH(MergeDialog::Mode, mode);
        QFETCH(bool, withAncestor);
        auto dialog = compared(mineText, mineText,
                               withAncestor ? std::optional(baseText) : std::nullopt, mode);
        QVERIFY(dialog->sameText());
        QLabel* same = part<QLabel>(*dialog, "sameText");
        QVERIFY(same->isVisible());
        QCOMPARE(same->text(), QStringLiteral("same text"));
        QVERIFY(!part<QListView>(*dialog, "hunks")->isVisible());
        QCOMPARE(button(*dialog, "close")->text(), QStringLiteral("close window"));
        QPushButton* accept = button(*dialog, "accept");
        if (mode == MergeDialog::Mode::compare) {
            // The compare mode offers no action, so the checks on the accept button below must not
            // be reached with this null pointer.
            QCOMPARE(accept, nullptr);
            return;
        }
        QCOMPARE(accept->text(), QStringLiteral("remove the copy"));
        QVERIFY(accept->isEnabled());
        // Sent to the window itself, since the list is hidden and cannot take the key.
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The answer has to outlast the closing: Accepted is also the result of a merge, and this
        // tells removing the copy from it.
        QVERIFY(dialog->sameText());
    }

    void theCompareModeHasNoResultAndNoMerge() {
        auto dialog = compared(mineText, theirText, std::nullopt, MergeDialog::Mode::compare);
        // These parts are not created at all in this mode, rather than hidden: findChild would
        // find a hidden one.
        QCOMPARE(part<QPlainTextEdit>(*dialog, "result"), nullptr);
        QCOMPARE(button(*dialog, "accept"), nullptr);
        QCOMPARE(button(*dialog, "takeMine"), nullptr);
        QCOMPARE(button(*dialog, "close")->text(), QStringLiteral("close window"));
        // The rows carry no state such as "undecided", as there is nothing to decide here.
        QCOMPARE(rows(*dialog),
                 QStringList({"line 2 differs", "line 5 differs", "line 8 differs"}));
        QCOMPARE(status(*dialog), QStringLiteral("differences count 3"));
        QVERIFY(part<QPlainTextEdit>(*dialog, "mine")->isReadOnly());
        // The first difference with the lines around it: one before, two after.
        QCOMPARE(part<QPlainTextEdit>(*dialog, "mine")->toPlainText(),
                 QStringLiteral("1\nmine 2\n3\n4\n"));
        QCOMPARE(part<QPlainTextEdit>(*dialog, "theirs")->toPlainText(),
                 QStringLiteral("1\n2\n3\n4\n"));
        // Next and previous go through every difference.
        QTest::keyClick(part<QListView>(*dialog, "hunks"), Qt::Key_F8);
        QCOMPARE(currentRow(*dialog), 1);
        QTest::keyClick(part<QListView>(*dialog, "hunks"), Qt::Key_Escape);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void closingWhileComparingAppliesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("the lock's reject") << "reject";
    }
    void closingWhileComparingAppliesNothing() {
        QFETCH(QString, how);
        // Built directly, because the helper waits until the comparison is over, and this test has
        // to act before that.
        MergeDialog dialog({QString(), mineText}, {QStringLiteral("the copy"), theirText}, baseText,
                           MergeDialog::Mode::merge);
        // Connected before the window opens, so that no signal can be missed. Within this test the
        // name hides the helper of the same name.
        QSignalSpy compared(&dialog, &MergeDialog::compared);
        dialog.open();
        // Its result comes through the event loop, which has not run since it started.
        QVERIFY(dialog.isComparing());
        if (how == QLatin1String("escape")) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else if (how == QLatin1String("cancel")) {
            QTest::mouseClick(button(dialog, "close"), Qt::LeftButton);
        } else {
            dialog.reject();
        }
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Closing ends the comparison for the window at once, even if the background work has yet
        // to finish.
        QVERIFY(!dialog.isComparing());
        // The order matters: first the background work has to end, then the events it may have
        // queued are delivered. Without both steps, a count of 0 could just mean that the result
        // had not arrived yet.
        QTRY_COMPARE(workInProgress(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(compared.count(), 0);
        QVERIFY(rows(dialog).isEmpty());
        QCOMPARE(dialog.mergedText(), QString());
    }

    void closingLetsTheTextsGo_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("rejected") << false;
        QTest::newRow("accepted") << true;
    }
    void closingLetsTheTextsGo() {
        QFETCH(bool, accept);
        auto dialog = compared(mineText, theirText, baseText);
        // Decides the one clash, so the merge is complete before either way of closing.
        act(*dialog, "takeMine");
        // The fields must hold text before closing, or finding them empty afterwards would prove
        // nothing.
        QVERIFY(!part<QPlainTextEdit>(*dialog, "mine")->toPlainText().isEmpty());
        if (accept) {
            dialog->accept();
        } else {
            dialog->reject();
        }
        for (const char* field : {"mine", "theirs", "result"}) {
            QVERIFY2(part<QPlainTextEdit>(*dialog, field)->toPlainText().isEmpty(), field);
            // Undo history would keep the removed text in memory and could bring it back, so
            // clearing the field has to drop that too.
            QVERIFY(!part<QPlainTextEdit>(*dialog, field)->document()->isUndoAvailable());
        }
        QVERIFY(rows(*dialog).isEmpty());
        // An accepted window keeps its merged text for the caller, while a rejected one has none:
        // empty must be false for accepted and true for rejected.
        QCOMPARE(dialog->mergedText().isEmpty(), !accept);
    }
};

// Supplies a main() with a QApplication, which the widgets and qApp need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MergeDialogTest)
#include "merge_dialog_test.moc"
