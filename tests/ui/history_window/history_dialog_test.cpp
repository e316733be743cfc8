// The history window driven as a user would, over versions kept as a save keeps them: listed
// newest first in local time, one opened with the document's password or, saved under another,
// with the one the user is asked for; restored; compared; none kept; the window closed while it
// works or asks. No string table is loaded, so texts read as their keys.
#include "common/background_work.h"
#include "history_window/history_dialog.h"
#include "merge_window/merge_dialog.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/version_history.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using namespace veilnote;

Q_DECLARE_METATYPE(QList<std::optional<QString>>)

namespace {

// The question's answers, in turn, and what it was asked.
struct ScriptedQuestion {
    QList<std::optional<QString>> answers;
    QStringList asked;
    std::function<void()> meanwhile; // what happens while it is up (the lock, say)

    HistoryDialog::PasswordQuestion asker() {
        return [this](QWidget*, const QString& title, const QString& question) {
            asked.append(title + QLatin1Char('|') + question);
            if (meanwhile) {
                meanwhile();
            }
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
    }
};

QDateTime utc(int day, int hour, int minute) {
    return {QDate(2027, 1, day), QTime(hour, minute), Qt::UTC};
}

} // namespace

class HistoryDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    QString documentPath() const { return dir_->filePath(QStringLiteral("notes.vnote")); }
    VersionHistory history() const { return VersionHistory(dir_->filePath("history")); }

    // Saves the document with `text` under `password`, and keeps what the save wrote as the
    // version a later save would keep.
    void save(const QString& text, const QString& password, const QDateTime& when) const {
        VeilnoteDocument document;
        document.setPassword(password);
        document.plain = text;
        writeDocument(documentPath(), document);
        history().keep(documentPath(), readRegularFile(documentPath()), when);
    }

    std::unique_ptr<HistoryDialog> listed(ScriptedQuestion* question = nullptr,
                                          const QString& current = QStringLiteral("current\n")) {
        auto dialog = std::make_unique<HistoryDialog>(
            documentPath(), QStringLiteral("notes"), QStringLiteral("pw"),
            [current] { return current; }, history());
        if (question != nullptr) {
            dialog->setPasswordQuestion(question->asker());
        }
        dialog->open();
        if (!QTest::qWaitForWindowActive(dialog.get()) ||
            !QTest::qWaitFor([&] { return !dialog->isBusy(); })) {
            qWarning("the versions were not listed");
        }
        return dialog;
    }

    template <class Widget> static Widget* part(const HistoryDialog& dialog, const char* name) {
        return dialog.findChild<Widget*>(QString::fromLatin1(name));
    }
    static QStringList rows(const HistoryDialog& dialog) {
        QStringList texts;
        const QListWidget* list = part<QListWidget>(dialog, "versions");
        for (int row = 0; row < list->count(); ++row) {
            texts.append(list->item(row)->text());
        }
        return texts;
    }
    static QString message(const HistoryDialog& dialog) {
        return part<QLabel>(dialog, "message")->text();
    }
    static QString shownText(const HistoryDialog& dialog) {
        return part<QPlainTextEdit>(dialog, "versionText")->toPlainText();
    }
    // Chooses the version in `row` and waits until what it gives is shown.
    static void choose(HistoryDialog& dialog, int row) {
        QSignalSpy shown(&dialog, &HistoryDialog::versionShown);
        part<QListWidget>(dialog, "versions")->setCurrentRow(row);
        QTRY_VERIFY(shown.count() >= 1);
    }

private slots:
    void initTestCase() {
        // Local time is not UTC here, and the locale's format is a known one.
        qputenv("TZ", "XST-5:30");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    void versionsAreListedNewestFirstInLocalTime() {
        save(QStringLiteral("second\n"), QStringLiteral("pw"), utc(2, 9, 0));
        save(QStringLiteral("first\n"), QStringLiteral("pw"), utc(1, 23, 50));
        save(QStringLiteral("third\n"), QStringLiteral("pw"), utc(3, 12, 45));
        auto dialog = listed();
        const QStringList shown = rows(*dialog);
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown[0].startsWith("version kept 03/01/2027 18:15 size "), qPrintable(shown[0]));
        QVERIFY2(shown[1].startsWith("version kept 02/01/2027 14:30 size "), qPrintable(shown[1]));
        QVERIFY2(shown[2].startsWith("version kept 02/01/2027 05:20 size "), qPrintable(shown[2]));
        // The newest is in view at once.
        QCOMPARE(part<QListWidget>(*dialog, "versions")->currentRow(), 0);
        QCOMPARE(shownText(*dialog), QStringLiteral("third\n"));
    }

    void choosingAVersionOpensItAndRestoreGivesItsText() {
        save(QStringLiteral("older\r\ntext"), QStringLiteral("pw"), utc(1, 10, 0));
        save(QStringLiteral("newer\n"), QStringLiteral("pw"), utc(2, 10, 0));
        auto dialog = listed();
        choose(*dialog, 1);
        QCOMPARE(shownText(*dialog), QStringLiteral("older\ntext"));
        QVERIFY(part<QPlainTextEdit>(*dialog, "versionText")->isReadOnly());
        QVERIFY(part<QPushButton>(*dialog, "compare")->isEnabled());
        QPushButton* restore = part<QPushButton>(*dialog, "restore");
        QVERIFY(restore->isEnabled());
        QVERIFY(restore->isDefault());

        QTest::keyClick(part<QListWidget>(*dialog, "versions"), Qt::Key_Return);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->restoredText(), QStringLiteral("older\r\ntext")); // exactly as saved
        QCOMPARE(shownText(*dialog), QString());
    }

    void aVersionUnderAnotherPasswordAsksForIt_data() {
        QTest::addColumn<QList<std::optional<QString>>>("answers");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("saying");
        QTest::newRow("its password")
            << QList<std::optional<QString>>{QStringLiteral("old")} << true << QString();
        QTest::newRow("a wrong one")
            << QList<std::optional<QString>>{QStringLiteral("nope")} << false
            << "version not opened wrong password or file corrupted";
        QTest::newRow("cancelled")
            << QList<std::optional<QString>>{std::nullopt} << false << "version needs its password";
    }
    void aVersionUnderAnotherPasswordAsksForIt() {
        QFETCH(QList<std::optional<QString>>, answers);
        QFETCH(bool, opens);
        QFETCH(QString, saying);
        save(QStringLiteral("oldest\n"), QStringLiteral("old"), utc(1, 10, 0));
        save(QStringLiteral("before the change\n"), QStringLiteral("old"), utc(2, 10, 0));
        save(QStringLiteral("newest\n"), QStringLiteral("pw"), utc(3, 10, 0));
        ScriptedQuestion question{answers, {}, {}};
        auto dialog = listed(&question);
        QCOMPARE(shownText(*dialog), QStringLiteral("newest\n")); // with the document's password
        QVERIFY(question.asked.isEmpty());

        choose(*dialog, 1);
        QTRY_COMPARE(question.asked.size(), 1);
        QCOMPARE(question.asked.first(),
                 QStringLiteral("version password title|version of notes kept 02/01/2027 15:30 "
                                "other password"));
        QPushButton* enterPassword = part<QPushButton>(*dialog, "enterPassword");
        if (!opens) {
            QTRY_COMPARE(message(*dialog), saying);
            QVERIFY(enterPassword->isVisible());
            QVERIFY(!part<QPushButton>(*dialog, "restore")->isEnabled());
            // Asked again only when the user says so.
            question.answers = {QStringLiteral("old")};
            QTest::mouseClick(enterPassword, Qt::LeftButton);
            QCOMPARE(question.asked.size(), 2);
        }
        QTRY_COMPARE(shownText(*dialog), QStringLiteral("before the change\n"));
        QVERIFY(!enterPassword->isVisible());
        QVERIFY(part<QPushButton>(*dialog, "restore")->isEnabled());

        // The password that opened one is tried for the others, without asking again.
        const qsizetype asked = question.asked.size();
        choose(*dialog, 2);
        QCOMPARE(shownText(*dialog), QStringLiteral("oldest\n"));
        QCOMPARE(question.asked.size(), asked);
    }

    void aVersionThatCannotBeOpenedSaysWhy() {
        history().keep(documentPath(), QByteArrayLiteral("\x07 a later version"), utc(1, 10, 0));
        auto dialog = listed();
        QCOMPARE(message(*dialog), QStringLiteral("version not opened file version too new"));
        QVERIFY(!part<QPushButton>(*dialog, "enterPassword")->isVisible());
        QVERIFY(!part<QPushButton>(*dialog, "restore")->isEnabled());
        QCOMPARE(shownText(*dialog), QString());
    }

    void anEmptyHistorySaysSo() {
        save(QStringLiteral("kept for another document\n"), QStringLiteral("pw"), utc(1, 10, 0));
        auto dialog = std::make_unique<HistoryDialog>(
            dir_->filePath("other.vnote"), QStringLiteral("other"), QStringLiteral("pw"),
            [] { return QString(); }, history());
        QSignalSpy listedSpy(dialog.get(), &HistoryDialog::listed);
        dialog->open();
        QTRY_COMPARE(listedSpy.count(), 1);
        QCOMPARE(message(*dialog), QStringLiteral("no saved versions"));
        QVERIFY(rows(*dialog).isEmpty());
        QVERIFY(!part<QPushButton>(*dialog, "restore")->isEnabled());
        QVERIFY(!part<QPushButton>(*dialog, "compare")->isEnabled());
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void compareWithCurrentShowsTheDifferences() {
        save(QStringLiteral("same\nsaved line\n"), QStringLiteral("pw"), utc(1, 10, 0));
        auto dialog = listed(nullptr, QStringLiteral("same\ncurrent line\n"));
        // Return on the focused button is that button's, not Restore's.
        QPushButton* compareButton = part<QPushButton>(*dialog, "compare");
        compareButton->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(compareButton->hasFocus());
        QTest::keyClick(compareButton, Qt::Key_Return);
        MergeDialog* compare = nullptr;
        QTRY_VERIFY((compare = dialog->findChild<MergeDialog*>()) != nullptr);
        QCOMPARE(compare->mode(), MergeDialog::Mode::compare);
        QVERIFY(compare->isVisible());
        QTRY_VERIFY(!compare->isComparing());
        QCOMPARE(compare->findChild<QLabel*>("status")->text(),
                 QStringLiteral("differences count 1"));
        QCOMPARE(compare->findChild<QPlainTextEdit*>("mine")->toPlainText(),
                 QStringLiteral("same\ncurrent line\n"));
        QCOMPARE(compare->findChild<QPlainTextEdit*>("theirs")->toPlainText(),
                 QStringLiteral("same\nsaved line\n"));
        QTest::keyClick(compare, Qt::Key_Escape);
        QTRY_COMPARE(dialog->findChild<MergeDialog*>(), nullptr); // it goes once closed
        QVERIFY(dialog->isVisible());                             // not restored
    }

    // As the lock does: the window rejected while its work runs, or while it asks.
    void closingWhileOpeningShowsNothingLater() {
        save(QStringLiteral("secret\n"), QStringLiteral("pw"), utc(1, 10, 0));
        HistoryDialog dialog(
            documentPath(), QStringLiteral("notes"), QStringLiteral("pw"), [] { return QString(); },
            history());
        QSignalSpy listedSpy(&dialog, &HistoryDialog::listed);
        QSignalSpy shown(&dialog, &HistoryDialog::versionShown);
        // Rejected the moment the list is in, while the newest, shown at once, is opened on its
        // worker: that work can end at any time after, on a busy machine before a wait looks.
        bool busyWhenListed = false;
        connect(&dialog, &HistoryDialog::listed, &dialog, [&dialog, &busyWhenListed] {
            busyWhenListed = dialog.isBusy();
            dialog.reject();
        });
        dialog.open();
        QTRY_COMPARE(listedSpy.count(), 1);
        QVERIFY(busyWhenListed);
        QTRY_COMPARE(workInProgress(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 0);
        QCOMPARE(shownText(dialog), QString());
        QCOMPARE(dialog.restoredText(), QString());
    }

    void closingWhileAskingOpensNothing() {
        save(QStringLiteral("secret\n"), QStringLiteral("old"), utc(1, 10, 0));
        ScriptedQuestion question{{QStringLiteral("old")}, {}, {}};
        auto dialog = listed(&question);
        // Put in view without being chosen: the window offers to ask, and waits.
        QCOMPARE(message(*dialog), QStringLiteral("version needs its password"));
        QCoreApplication::processEvents();
        QVERIFY(question.asked.isEmpty());

        question.meanwhile = [&dialog] {
            dialog->reject();
        };
        QTest::mouseClick(part<QPushButton>(*dialog, "enterPassword"), Qt::LeftButton);
        QCOMPARE(question.asked.size(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isBusy()); // the answer opened nothing
        QCoreApplication::processEvents();
        QCOMPARE(shownText(*dialog), QString());
        QCOMPARE(dialog->restoredText(), QString());
    }
};

QTEST_MAIN(HistoryDialogTest)
#include "history_dialog_test.moc"
