// Other versions of a document in real windows: the copies sync engines leave beside it (named
// as Syncthing, Nextcloud, Dropbox and Seafile name them), merged into the text as one edit and
// sent to the trash only once that is saved; the file as another program left it, compared from
// the changed-on-disk bar; and the history of the versions each save replaces.
#include "application/veilnote_app.h"
#include "common/editor_settings.h"
#include "document_window/bars/changed_on_disk_bar.h"
#include "document_window/bars/conflict_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_window.h"
#include "editor_fixture.h"
#include "history_window/history_dialog.h"
#include "merge_window/merge_dialog.h"
#include "scripted_prompts.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/version_history.h"
#include "window_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace veilnote;

class SyncConflictTest : public QObject, test::EditorFixture {
    Q_OBJECT

    // The text of a document file under a password, or why there is none.
    static QString textOf(const QString& file, const QString& password = QStringLiteral("pw")) {
        try {
            VeilnoteDocument document = readDocument(file);
            document.decrypt(password);
            return document.plain;
        } catch (const std::exception& error) {
            return QStringLiteral("<%1>").arg(QString::fromUtf8(error.what()));
        }
    }

    static QString textIn(DocumentWindow* window) {
        return window->contentView()->textArea()->toPlainText();
    }

    // The merge window the window opened, once its comparison is in.
    static MergeDialog* comparedMerge(DocumentWindow* window) {
        MergeDialog* merge = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                merge = window->findChild<MergeDialog*>();
                return merge != nullptr && merge->isVisible() && !merge->isComparing();
            },
            30000);
        return shown ? merge : nullptr;
    }

    static bool accept(MergeDialog* merge) {
        auto* button = merge->findChild<QPushButton*>(QStringLiteral("accept"));
        if (button == nullptr || !button->isEnabled()) {
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return QTest::qWaitFor([&] { return !merge->isVisible(); });
    }

    // In the user's trash, which the test's private home has no data folder for until Veilnote
    // makes it.
    static bool inTrash(const QString& name) {
        return QFileInfo::exists(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QStringLiteral("/Trash/files/") + name);
    }

    static QString copyName(DocumentWindow* window) {
        return window->conflictBar()->isVisible() ? window->conflictBar()->message()->text()
                                                  : QString();
    }

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A copy there when the document opens, and one that arrives while it is open, are offered
    // in the bar, with the name and the date their names give; a file of a name like theirs
    // that is no copy of this document is not.
    void copiesAreOfferedOnOpenAndWhenTheyArrive_data() {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<bool>("timeKnown"); // a Dropbox copy's name gives the day alone
        QTest::newRow("Syncthing") << "notes.sync-conflict-20270102-223940-Z4UAHHM.vnote" << true;
        QTest::newRow("Nextcloud") << "notes (conflicted copy 2027-01-02 223940).vnote" << true;
        QTest::newRow("Dropbox") << "notes (Anna's conflicted copy 2027-01-02).vnote" << false;
        QTest::newRow("Seafile") << "notes (SFConflict anna@example.org 2027-01-02-22-39-40).vnote"
                                 << true;
    }
    void copiesAreOfferedOnOpenAndWhenTheyArrive() {
        QFETCH(QString, copy);
        QFETCH(bool, timeKnown);
        savedDocument(QStringLiteral("other.vnote"), QStringLiteral("not this one"), "pw");
        savedDocument(QStringLiteral("notes.vnote.sync-conflict-20270102-223940-Z4UAHHM"),
                      QStringLiteral("no copy of it either"), "pw");
        savedDocument(copy, QStringLiteral("the other machine's"), "pw");
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("this machine's"), "pw");
        QVERIFY(window != nullptr);
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QCOMPARE(window->conflictCopies().size(), 1);
        QVERIFY2(copyName(window).contains(copy), qPrintable(copyName(window)));
        const QDateTime made(QDate(2027, 1, 2), timeKnown ? QTime(22, 39, 40) : QTime(0, 0));
        const QString when = timeKnown ? QLocale().toString(made, QLocale::ShortFormat)
                                       : QLocale().toString(made.date(), QLocale::ShortFormat);
        QVERIFY2(copyName(window).contains(when), qPrintable(copyName(window)));

        // Later: not offered again in this window, though another copy is.
        QTest::mouseClick(window->conflictBar()->laterButton(), Qt::LeftButton);
        QVERIFY(!window->conflictBar()->isVisible());
        savedDocument(QStringLiteral("notes.sync-conflict-20270103-080000-ABCDEFG.vnote"),
                      QStringLiteral("a later one"), "pw");
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QCOMPARE(window->conflictCopies().size(), 1);
        QVERIFY(copyName(window).contains(QStringLiteral("ABCDEFG")));

        // Opened again, the document offers every copy still there.
        window->close();
        DocumentWindow* again = app_->openFile(path(QStringLiteral("notes.vnote")));
        QVERIFY(again != nullptr && unlock(again, "pw"));
        QTRY_COMPARE(again->conflictCopies().size(), 2);
    }

    // Another user's file, though named as a copy, is never offered: someone else put it there.
    void anotherUsersCopyIsNotOffered() {
        if (::geteuid() != 0) {
            QSKIP("needs root, to give a file to another user");
        }
        const QString copy =
            savedDocument(QStringLiteral("notes.sync-conflict-20270102-223940-Z4UAHHM.vnote"),
                          QStringLiteral("planted"), "pw");
        QCOMPARE(::chown(QFile::encodeName(copy).constData(), 65534, 65534), 0);
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("mine"), "pw");
        QVERIFY(window != nullptr);
        // The listing has come in once a file added afterwards is offered.
        savedDocument(QStringLiteral("notes (conflicted copy 2027-01-02 223940).vnote"),
                      QStringLiteral("my own copy"), "pw");
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QCOMPARE(window->conflictCopies().size(), 1);
        QVERIFY(window->conflictCopies().front().path.contains(QStringLiteral("conflicted")));
    }

    // The other machine changed one line, this one another, both from the version the window
    // read: the merge takes both without asking; the result is one edit that Undo takes back;
    // the copy stays until that is saved (a save that fails leaves it), then goes to the trash.
    void aMergedCopyGoesToTheTrashOnceSaved() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("one\ntwo\nthree\n"), "pw");
        QVERIFY(window != nullptr);
        QPlainTextEdit* text = window->contentView()->textArea();
        QTextCursor start(text->document());
        start.insertText(QStringLiteral("ONE, "));
        QVERIFY(window->save());
        const QString copy =
            savedDocument(QStringLiteral("notes.sync-conflict-20270102-223940-Z4UAHHM.vnote"),
                          QStringLiteral("one\ntwo\nthree, from elsewhere\n"), "pw");
        QTRY_VERIFY(window->conflictBar()->isVisible());

        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        MergeDialog* merge = comparedMerge(window);
        QVERIFY(merge != nullptr);
        QVERIFY(!merge->sameText());
        QVERIFY(accept(merge));
        QCOMPARE(textIn(window), QStringLiteral("ONE, one\ntwo\nthree, from elsewhere\n"));
        QVERIFY(window->isWindowModified());
        QVERIFY(!window->conflictBar()->isVisible());
        text->undo();
        QCOMPARE(textIn(window), QStringLiteral("ONE, one\ntwo\nthree\n"));
        text->redo();
        QCOMPARE(textIn(window), QStringLiteral("ONE, one\ntwo\nthree, from elsewhere\n"));
        QVERIFY(QFileInfo::exists(copy));

        // A save that fails (a folder in the file's place) removes nothing.
        const QString file = path(QStringLiteral("notes.vnote"));
        QVERIFY(QFile::rename(file, path(QStringLiteral("aside.vnote"))));
        QVERIFY(QDir().mkpath(file + QStringLiteral("/in-the-way")));
        prompts_.changedAnswer = DocumentPrompts::ChangedAnswer::overwrite;
        QVERIFY(!window->save());
        QVERIFY(!prompts_.errors.isEmpty());
        QVERIFY(QFileInfo::exists(copy));
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY(QFile::rename(path(QStringLiteral("aside.vnote")), file));

        QVERIFY(window->save());
        QCOMPARE(textOf(file), QStringLiteral("ONE, one\ntwo\nthree, from elsewhere\n"));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(inTrash(QFileInfo(copy).fileName()));
        QVERIFY(!window->conflictBar()->isVisible());
    }

    // A copy whose text is the document's: said to be so, and removed at once when the user
    // says so; Cancel keeps it, offered again.
    void aCopyWithTheSameTextIsRemovedWhenTheUserSaysSo() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("alike"), "pw");
        QVERIFY(window != nullptr);
        const QString copy = savedDocument(
            QStringLiteral("notes (conflicted copy 2027-01-02 223940).vnote"), "alike", "pw");
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        MergeDialog* merge = comparedMerge(window);
        QVERIFY(merge != nullptr);
        QVERIFY(merge->sameText());
        merge->reject();
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QVERIFY(QFileInfo::exists(copy));

        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        merge = comparedMerge(window);
        QVERIFY(merge != nullptr && merge->sameText());
        QVERIFY(accept(merge));
        QTRY_VERIFY(!QFileInfo::exists(copy));
        QVERIFY(inTrash(QFileInfo(copy).fileName()));
        QVERIFY(!window->isWindowModified());
    }

    // A copy saved under another password (changed on the other machine) opens with the one
    // the user gives for it; without one, nothing opens and the bar stays.
    void aCopyUnderAnotherPasswordAsksForIt() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("mine"), "pw");
        QVERIFY(window != nullptr);
        savedDocument(QStringLiteral("notes.sync-conflict-20270102-223940-Z4UAHHM.vnote"),
                      QStringLiteral("theirs"), "other");
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        QTRY_COMPARE(prompts_.copyPasswordQuestions.size(), 1);
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QCOMPARE(window->findChild<MergeDialog*>(), nullptr);

        prompts_.copyPassword = QStringLiteral("other");
        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        MergeDialog* merge = comparedMerge(window);
        QVERIFY(merge != nullptr);
        QCOMPARE(prompts_.copyPasswordQuestions.size(), 2);
        QVERIFY(!merge->sameText());
        merge->reject();
    }

    // The file changed by another program while the window has edits of its own: Compare…
    // merges the two, and the save then writes the result over the file without asking again.
    void compareOnTheChangedBarKeepsBothSides() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("one\ntwo\nthree\n"), "pw");
        QVERIFY(window != nullptr);
        QTextCursor start(window->contentView()->textArea()->document());
        start.insertText(QStringLiteral("mine: "));
        savedDocument(QStringLiteral("notes.vnote"), QStringLiteral("one\ntwo\nthree, theirs\n"),
                      "pw");
        QTRY_VERIFY(window->changedOnDiskBar()->isVisible());
        QVERIFY(window->changedOnDiskBar()->compareButton()->isVisible());
        QTest::mouseClick(window->changedOnDiskBar()->compareButton(), Qt::LeftButton);
        MergeDialog* merge = comparedMerge(window);
        QVERIFY(merge != nullptr);
        QVERIFY(accept(merge));
        QCOMPARE(textIn(window), QStringLiteral("mine: one\ntwo\nthree, theirs\n"));
        QVERIFY(!window->changedOnDiskBar()->isVisible());
        QVERIFY(window->save());
        QCOMPARE(prompts_.changedQuestions, 0);
        QCOMPARE(textOf(path(QStringLiteral("notes.vnote"))),
                 QStringLiteral("mine: one\ntwo\nthree, theirs\n"));
    }

    // A lock while the merge window is up closes it; nothing of it reaches the text.
    void aLockClosesTheMergeWindow() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("mine"), "pw");
        QVERIFY(window != nullptr);
        const QString copy =
            savedDocument(QStringLiteral("notes.sync-conflict-20270102-223940-Z4UAHHM.vnote"),
                          QStringLiteral("theirs"), "pw");
        QTRY_VERIFY(window->conflictBar()->isVisible());
        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        QVERIFY(comparedMerge(window) != nullptr);
        app_->lockAll();
        QTRY_VERIFY(window->isLocked());
        QTRY_COMPARE(window->findChild<MergeDialog*>(), nullptr);
        QVERIFY(!window->conflictBar()->mergeButton()->isEnabled());
        QVERIFY(QFileInfo::exists(copy));
    }

    // Each save keeps the file it replaces, byte for byte, in the history; as many as the
    // settings say.
    void eachSaveKeepsTheVersionItReplaces() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("first"), "pw");
        QVERIFY(window != nullptr);
        const QString file = path(QStringLiteral("notes.vnote"));
        const VersionHistory history;
        const qsizetype before = history.versions(file).size();
        QByteArray replaced = readRegularFile(file);
        window->contentView()->textArea()->setPlainText(QStringLiteral("second"));
        QVERIFY(window->save());
        QList<VersionHistory::Version> versions = history.versions(file);
        QCOMPARE(versions.size(), before + 1);
        QCOMPARE(history.read(versions.front()), replaced);

        replaced = readRegularFile(file);
        window->contentView()->textArea()->setPlainText(QStringLiteral("third"));
        QVERIFY(window->save());
        versions = history.versions(file);
        QCOMPARE(versions.size(), before + 2);
        QCOMPARE(history.read(versions.front()), replaced);
        QCOMPARE(textOf(versions.front().path), QStringLiteral("second"));

        app_->settings().store().setValue(QStringLiteral("history/versions"), 1);
        window->contentView()->textArea()->setPlainText(QStringLiteral("fourth"));
        QVERIFY(window->save());
        versions = history.versions(file);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(textOf(versions.front().path), QStringLiteral("third"));
        app_->settings().store().remove(QStringLiteral("history"));
    }

    // File → History… while the text is there: the version chosen comes back as one edit that
    // Undo takes back. Locked, the menu item is off.
    void aVersionFromTheHistoryComesBackAsAnEdit() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("notes.vnote"), QStringLiteral("what I needed"), "pw");
        QVERIFY(window != nullptr);
        window->contentView()->textArea()->setPlainText(QStringLiteral("saved over it"));
        QVERIFY(window->save());
        QAction* history = nullptr;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QLatin1String("history menu")) {
                history = action;
            }
        }
        QVERIFY(history != nullptr && history->isEnabled());
        history->trigger();
        HistoryDialog* dialog = nullptr;
        QPushButton* restore = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = window->findChild<HistoryDialog*>()) != nullptr && !dialog->isBusy() &&
                (restore = dialog->findChild<QPushButton*>(QStringLiteral("restore"))) != nullptr &&
                restore->isEnabled(),
            30000);
        QTest::mouseClick(restore, Qt::LeftButton);
        QTRY_COMPARE(textIn(window), QStringLiteral("what I needed"));
        QVERIFY(window->isWindowModified());
        window->contentView()->textArea()->undo();
        QCOMPARE(textIn(window), QStringLiteral("saved over it"));

        app_->lockAll();
        QTRY_VERIFY(window->isLocked());
        QVERIFY(!history->isEnabled());
    }
};

QTEST_MAIN(SyncConflictTest)
#include "sync_conflict_test.moc"
