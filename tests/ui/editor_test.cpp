// The editor from end to end: document windows, the password sheet, saving and closing.
#include "application/veilnote_app.h"
#include "common/window_texts.h"
#include "document_window/bars/changed_on_disk_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_window.h"
#include "document_window/find_bar.h"
#include "document_window/recovery_copy.h"
#include "editor_fixture.h"
#include "password/password_view_document.h"
#include "password/password_view_modal.h"
#include "scripted_prompts.h"
#include "tools_window/file_tool_commands.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/recovery_store.h"
#include "window_helpers.h"

#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

using namespace veilnote;
using test::sheetOf;

class EditorTest : public QObject, test::EditorFixture {
    Q_OBJECT

    // Types into the sheet's fields, presses Return in the last one, and waits until the
    // password has been checked and what that queued (the clean marker) has run.
    static void answerSheet(DocumentWindow* window, const QString& password, bool twice) {
        const QPointer<PasswordViewDocument> sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
        // setText: key events only cover ASCII.
        sheet->enterField()->setText(password);
        QLineEdit* last = sheet->enterField();
        if (twice) {
            sheet->confirmField()->setText(password);
            last = sheet->confirmField();
        }
        QTest::keyClick(last, Qt::Key_Return);
        QTRY_VERIFY(sheet == nullptr || !sheet->isBusy());
        QCoreApplication::sendPostedEvents();
    }

    static void typeText(DocumentWindow* window, const QString& text) {
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::keyClicks(window->contentView()->textArea(), text);
    }

    static QByteArray bytesOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() {
        setUp();
        QDir(RecoveryStore::defaultFolder()).removeRecursively();
    }
    void cleanup() { tearDown(); }

    void newDocumentRoundTrip() {
        DocumentWindow* window = app_->newDocument();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QVERIFY(sheet->confirmField() != nullptr); // a new document asks twice
        answerSheet(window, QStringLiteral("pässword"), true);
        QTRY_VERIFY(!window->contentView()->state().needsPassword());
        QVERIFY(window->contentView()->state().unlocked());

        typeText(window, QStringLiteral("first line"));
        QTest::keyClick(window->contentView()->textArea(), Qt::Key_Return);
        QTest::keyClicks(window->contentView()->textArea(), QStringLiteral("second line"));
        QVERIFY(window->isWindowModified());
        prompts_.savePath = path(QStringLiteral("note.vnote"));
        QVERIFY(window->save());
        QVERIFY(!window->isWindowModified());
        QCOMPARE(window->filePath(), path(QStringLiteral("note.vnote")));
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("note.vnote")));
        QVERIFY(window->close());
        QCOMPARE(prompts_.closeQuestions, 0);

        DocumentWindow* reopened = app_->openFile(path(QStringLiteral("note.vnote")));
        QVERIFY(reopened != nullptr);
        PasswordViewDocument* unlock = sheetOf(reopened);
        QVERIFY(unlock != nullptr);
        QCOMPARE(unlock->confirmField(), nullptr);
        QVERIFY(reopened->contentView()->plain().isEmpty()); // nothing shows before unlocking

        answerSheet(reopened, QStringLiteral("wrong"), false);
        QVERIFY(!unlock->messageLine()->text().isEmpty());
        QVERIFY(unlock->isVisible());
        answerSheet(reopened, QStringLiteral("pässword"), false);
        QTRY_VERIFY(reopened->contentView()->state().unlocked());
        QCOMPARE(reopened->contentView()->plain(), QStringLiteral("first line\nsecond line"));
        QTRY_VERIFY(!reopened->isWindowModified()); // unlocking is no edit
    }

    void fileAlreadyOpenIsBroughtForward() {
        const QString file = savedDocument(QStringLiteral("a.vnote"), QStringLiteral("x"), "pw");
        DocumentWindow* first = app_->openFile(file);
        DocumentWindow* again = app_->openFile(dir_->path() + QStringLiteral("/./a.vnote"));
        QCOMPARE(again, first);
        QCOMPARE(app_->windows().size(), 1);
    }

    void unreadableFileOpensNothing() {
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(app_->openFile(path(QStringLiteral("folder"))), nullptr);
        QCOMPARE(app_->openFile(path(QStringLiteral("missing.vnote"))), nullptr);
        QCOMPARE(prompts_.errors,
                 (QStringList{QStringLiteral("document could not be opened: %1 not a regular file")
                                  .arg(path(QStringLiteral("folder"))),
                              QStringLiteral("document could not be opened: %1 does not exist")
                                  .arg(path(QStringLiteral("missing.vnote")))}));
        QCOMPARE(app_->windows().size(), 0);
    }

    // A file no password can open is said to be so before anyone is asked for one.
    void aFileThatIsNoDocumentIsSaidSoBeforeAPasswordIsAsked() {
        const struct {
            const char* name;
            QByteArray contents;
            const char* said;
        } files[] = {
            {"letter.txt", "Dear Sir,\n", "file version too new"},
            {"old.vnote", QByteArray("\x03\x00salt", 6), "file version too old"},
        };
        for (const auto& each : files) {
            QFile file(path(QLatin1String(each.name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(each.contents) > 0);
            file.close();
            prompts_.errors.clear();
            QCOMPARE(app_->openFile(file.fileName()), nullptr);
            QCOMPARE(prompts_.errors, QStringList{QStringLiteral("document could not be opened: ") +
                                                  QLatin1String(each.said)});
        }
        QCOMPARE(app_->windows().size(), 0);
    }

    void cancelOnAnExistingFileAbandonsTheWindow() {
        const QString file =
            savedDocument(QStringLiteral("c.vnote"), QStringLiteral("secret"), "pw");
        const QByteArray before = bytesOf(file);
        DocumentWindow* window = app_->openFile(file);
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);

        QTRY_VERIFY(window->contentView()->state().aborted());
        QCOMPARE(window->contentView()->plain(), QStringLiteral("editor disabled"));
        QVERIFY(!window->contentView()->textArea()->isEnabled());
        for (QAction* action : window->contentView()->typeActions()) {
            QVERIFY(action->isEnabled()); // the toolbar stays usable
        }
        QTRY_VERIFY(!window->isWindowModified());
        QVERIFY(window->close());
        QCOMPARE(prompts_.closeQuestions, 0);
        QCOMPARE(bytesOf(file), before);
    }

    void cancelOnANewDocumentAbandonsItToo() {
        DocumentWindow* window = app_->newDocument();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QTest::keyClick(sheet->enterField(), Qt::Key_Escape);
        QTRY_VERIFY(window->contentView()->state().aborted());
        QTRY_VERIFY(!window->isWindowModified());
        QVERIFY(window->close());
        QCOMPARE(prompts_.closeQuestions, 0);
    }

    // A new document without a password is never written: Save asks for one first (the same
    // sheet, also from File → Set Password…), and saves once it has one.
    void aDocumentWithoutAPasswordIsNeverWritten() {
        DocumentWindow* window = app_->newDocument();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QTest::keyClick(sheet->enterField(), Qt::Key_Escape);
        QTRY_VERIFY(window->contentView()->state().aborted());
        QCOMPARE(window->contentView()->plain(), QStringLiteral("no password yet"));

        prompts_.savePath = path(QStringLiteral("nothing.vnote"));
        QVERIFY(!window->save());
        QVERIFY(!QFile::exists(*prompts_.savePath));
        sheet = sheetOf(window);
        QVERIFY2(sheet != nullptr && sheet->confirmField() != nullptr, "the new password sheet");
        QTest::keyClick(sheet->enterField(), Qt::Key_Escape); // not now
        QTRY_VERIFY(window->contentView()->passwordSheet() == nullptr);
        QVERIFY(!QFile::exists(*prompts_.savePath));

        // Set Password… in the File menu, then the save goes on by itself.
        QAction* setPassword = nullptr;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QLatin1String("set password menu")) {
                setPassword = action;
            }
        }
        QVERIFY(setPassword != nullptr && setPassword->isEnabled());
        QVERIFY(!window->saveAs());
        answerSheet(window, QStringLiteral("late"), true);
        QTRY_VERIFY(QFile::exists(*prompts_.savePath));
        VeilnoteDocument saved = readDocument(*prompts_.savePath);
        saved.decrypt(QStringLiteral("late"));
        QCOMPARE(saved.plain, QString());
        QVERIFY(window->contentView()->textArea()->isEnabled());
        QVERIFY(!setPassword->isEnabled());
    }

    void zeroByteFileOpensInNewPasswordMode() {
        QFile empty(path(QStringLiteral("empty.vnote")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        DocumentWindow* window = app_->openFile(empty.fileName());
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QVERIFY(sheet->confirmField() != nullptr);
    }

    void failedSaveKeepsEverything() {
        // As root every folder is writable; a path below a regular file never is.
        QFile blocker(path(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString target = qEnvironmentVariableIsSet("VEILNOTE_READONLY_DIR")
                                   ? qEnvironmentVariable("VEILNOTE_READONLY_DIR") + "/x.vnote"
                                   : blocker.fileName() + QStringLiteral("/x.vnote");

        DocumentWindow* window = app_->newDocument();
        answerSheet(window, QStringLiteral("pw"), true);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        typeText(window, QStringLiteral("unsaved work"));
        prompts_.savePath = target;
        QVERIFY(!window->save());
        QCOMPARE(prompts_.errors.size(), 1);
        QVERIFY(prompts_.errors.front().startsWith(QStringLiteral("document could not be saved")));
        QVERIFY(window->isWindowModified());
        QVERIFY(window->filePath().isEmpty());
        QCOMPARE(window->contentView()->plain(), QStringLiteral("unsaved work"));
        QVERIFY(!QFile::exists(target));
    }

    void closingAnEditedWindowAsks() {
        DocumentWindow* window = app_->newDocument();
        answerSheet(window, QStringLiteral("pw"), true);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        typeText(window, QStringLiteral("draft"));

        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::cancel;
        QVERIFY(!window->close());
        QCOMPARE(prompts_.closeQuestions, 1);
        QVERIFY(window->isVisible());

        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::save;
        prompts_.savePath = path(QStringLiteral("draft.vnote"));
        QVERIFY(window->close());
        QCOMPARE(prompts_.closeQuestions, 2);
        QVERIFY(QFile::exists(path(QStringLiteral("draft.vnote"))));
    }

    // Another window, with unsaved edits, comes forward between the moment a document's password
    // is accepted and the turn its edited mark is cleared (the user clicked it, or a window
    // opened): it keeps its edits, and closing it asks about them.
    void aWindowFocusedWhileAnotherOpensKeepsItsEdits() {
        DocumentWindow* edited = openUnlocked(QStringLiteral("edited.vnote"), "saved", "pw");
        QVERIFY(edited != nullptr);
        typeText(edited, QStringLiteral("unsaved "));
        QVERIFY(edited->isWindowModified());

        DocumentWindow* opening =
            app_->openFile(savedDocument(QStringLiteral("opening.vnote"), "its text", "pw"));
        QVERIFY(opening != nullptr);
        const QPointer<PasswordViewDocument> sheet = sheetOf(opening);
        QVERIFY(sheet != nullptr);
        QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
        // Run as the sheet goes, the moment the password was accepted.
        connect(sheet, &QDialog::finished, edited,
                [edited] { QApplication::setActiveWindow(edited); });
        sheet->enterField()->setText(QStringLiteral("pw"));
        QTest::keyClick(sheet->enterField(), Qt::Key_Return);
        QTRY_VERIFY(sheet == nullptr || !sheet->isVisible());
        QTRY_COMPARE(opening->contentView()->plain(), QStringLiteral("its text"));
        QCoreApplication::processEvents(); // the clean marker has run

        QVERIFY(edited->isWindowModified());
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::cancel;
        QVERIFY(!edited->close());
        QCOMPARE(prompts_.closeQuestions, 1);
        QVERIFY(!opening->isWindowModified()); // it was the one opened from its file
    }

    void quitAsksForEveryEditedWindow() {
        for (int i = 0; i < 2; ++i) {
            DocumentWindow* window = app_->newDocument();
            answerSheet(window, QStringLiteral("pw"), true);
            QTRY_VERIFY(window->contentView()->state().unlocked());
            typeText(window, QStringLiteral("draft"));
        }
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        QVERIFY(app_->closeAll());
        QCOMPARE(prompts_.closeQuestions, 2);
    }

    void lockedDocumentSavesTheBytesItRead() {
        const QString file = savedDocument(QStringLiteral("l.vnote"), QStringLiteral("t"), "pw");
        const QByteArray before = bytesOf(file);
        DocumentWindow* window = app_->openFile(file);
        QVERIFY(sheetOf(window) != nullptr);
        QVERIFY(window->save());
        QCOMPARE(bytesOf(file), before);
    }

    void pictureFollowsTheWidth() {
        DocumentModel model(VeilnoteDocument{});
        ContentView view(model);
        QImage picture(QStringLiteral(":/Veilnote.png"));
        QVERIFY(!picture.isNull());
        for (const int width : {300, 640, 1200}) {
            view.resize(width, 500);
            const QRect rect = view.pictureRect();
            QVERIFY(qAbs(rect.width() - qRound(0.8 * width)) <= 1);
            QVERIFY(qAbs(rect.height() -
                         qRound(0.8 * width * picture.height() / picture.width())) <= 1);
            QVERIFY(qAbs(rect.center().x() - view.rect().center().x()) <= 1);
            QVERIFY(qAbs(rect.center().y() - view.rect().center().y()) <= 1);
        }
    }

    void toolbarHasTheThreeTypingButtons() {
        DocumentModel model(VeilnoteDocument{});
        ContentView view(model);
        const QList<QAction*> actions = view.typeActions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->toolTip(), QStringLiteral("type to app"));
        QCOMPARE(actions[1]->toolTip(), QStringLiteral("type plus tab"));
        QCOMPARE(actions[2]->toolTip(), QStringLiteral("type plus return"));
        for (QAction* action : actions) {
            QVERIFY(!action->icon().isNull());
            QVERIFY(action->isEnabled());
        }
    }

    // A long text shows its beginning at once and the rest follows; whatever asks for the whole
    // value meanwhile (saving, locking, typing) gets all of it.
    void aLongTextComesInPiecesAndLosesNothing() {
        QString text;
        for (int line = 0; text.size() < 1500000; ++line) {
            text += QStringLiteral("line %1 with \u00e9 and 🙂\r\n").arg(line);
        }
        text += QStringLiteral("no line break at the end");
        // CR LF becomes one line break in the text store, as it always did.
        const QString stored = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        DocumentModel model(VeilnoteDocument{});
        ContentView view(model);
        model.store(VeilnoteDocument{text, QStringLiteral("pw"), {}, {}});
        QVERIFY(model.isLoading());
        QVERIFY(model.textDocument()->characterCount() < text.size() / 4);
        QCOMPARE(model.plain(), stored); // the whole value, before all of it has come
        model.clearEdited();

        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), 20000);
        QCOMPARE(plainTextOf(*model.textDocument()), stored);
        QVERIFY(!model.isEdited()); // coming in is no edit
        QVERIFY(!model.textDocument()->isUndoAvailable());

        // Sealed while still coming in: all of it is sealed.
        model.store(VeilnoteDocument{text, QStringLiteral("pw"), {}, {}});
        QVERIFY(model.isLoading());
        QVERIFY(model.lock());
        QVERIFY(!model.isLoading());
        VeilnoteDocument sealed = model.document();
        sealed.decrypt(QStringLiteral("pw"));
        QCOMPARE(sealed.plain, stored);
    }

    // What the user does while the rest of a long text comes in is not lost: keys and pastes
    // land at once, at the cursor (the start), while the rest goes on coming in at the end; what
    // needs all of the text (replace all) takes the rest in first.
    void inputWhileLoadingIsApplied_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("added"); // what the input puts before the text
        QTest::newRow("typed keys") << QStringLiteral("keys") << QStringLiteral("HELLO");
        QTest::newRow("paste shortcut") << QStringLiteral("paste") << QStringLiteral("pasted");
        // The last line is in the part still to come: it is replaced too.
        QTest::newRow("replace all") << QStringLiteral("replace") << QString();
    }
    void inputWhileLoadingIsApplied() {
        QFETCH(QString, input);
        QFETCH(QString, added);
        QString text;
        for (int line = 0; text.size() < 3000000; ++line) {
            text += QStringLiteral("line %1\n").arg(line);
        }
        text += QStringLiteral("last line");
        const QString path =
            savedDocument(QStringLiteral("long.vnote"), text, QStringLiteral("pw"));
        DocumentWindow* window = app_->openFile(path);
        QVERIFY(window != nullptr);
        answerSheet(window, QStringLiteral("pw"), false);
        DocumentModel& model = window->model();
        QCoreApplication::sendPostedEvents(); // the sheet's marking of the opened text as clean
        QVERIFY(model.isLoading());
        QVERIFY(!model.isEdited());
        QPlainTextEdit* area = window->contentView()->textArea();
        if (input == QLatin1String("keys")) {
            QTest::keyClicks(area, added);
        } else if (input == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(added);
            QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        } else {
            FindBar* bar = window->findBar();
            bar->showReplace();
            bar->findField()->setText(QStringLiteral("last line"));
            bar->replaceField()->setText(QStringLiteral("the end"));
            QCOMPARE(bar->replaceAll(), 1);
            QVERIFY(!model.isLoading());
            text.replace(QStringLiteral("last line"), QStringLiteral("the end"));
        }
        QCOMPARE(model.plain(), added + text);
        QVERIFY(model.isEdited());
        QVERIFY(window->isWindowModified());
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), 20000);
        QCOMPARE(model.plain(), added + text);
        QVERIFY(model.isEdited()); // coming in after the edit leaves it edited
    }

    // Unsaved edits are kept, encrypted under the document's password, in a private folder
    // until they are saved or discarded; a later editor offers them when the document opens.
    void unsavedEditsAreKeptForRecovery_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("restore") << int(DocumentPrompts::RecoveryAnswer::restore);
        QTest::newRow("discard") << int(DocumentPrompts::RecoveryAnswer::discard);
        // The question closed without an answer (a lock): the copy stays for the next time.
        QTest::newRow("later") << int(DocumentPrompts::RecoveryAnswer::later);
    }
    void unsavedEditsAreKeptForRecovery() {
        QFETCH(int, answer);
        const QString path = savedDocument(QStringLiteral("notes.vnote"), QStringLiteral("saved"),
                                           QStringLiteral("pw"));
        DocumentWindow* window = app_->openFile(path);
        answerSheet(window, QStringLiteral("pw"), false);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        QVERIFY(prompts_.restoreQuestions.isEmpty()); // nothing to offer yet
        window->recoveryCopy().setPause(0);
        typeText(window, QStringLiteral("secret edit "));
        const QString copy = window->recoveryCopy().copyPath();
        QTRY_VERIFY(QFile::exists(copy)); // written once typing pauses

        // Private, and nothing of the text in the clear.
        QCOMPARE(QFileInfo(copy).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(copy).path()).permissions() & 0x0077,
                 QFileDevice::Permissions());
        QVERIFY(!bytesOf(copy).contains("secret"));
        VeilnoteDocument kept = readDocument(copy);
        kept.decrypt(QStringLiteral("pw"));
        QCOMPARE(kept.plain, QStringLiteral("secret edit saved"));

        // The editor ends without saving (a signal: the copy is kept), and a new one opens it.
        window->recoveryCopy().keepWhenClosed();
        window->model().clearEdited();
        QVERIFY(QFile::exists(copy));
        window->close();
        QTRY_VERIFY(app_->windows().isEmpty());
        QVERIFY(QFile::exists(copy));
        prompts_.recoveryAnswer = DocumentPrompts::RecoveryAnswer(answer);
        window = app_->openFile(path);
        answerSheet(window, QStringLiteral("pw"), false);
        QTRY_COMPARE(prompts_.restoreQuestions, QStringList{QStringLiteral("notes.vnote")});
        const bool restored = answer == int(DocumentPrompts::RecoveryAnswer::restore);
        const bool later = answer == int(DocumentPrompts::RecoveryAnswer::later);
        QCOMPARE(window->model().plain(),
                 restored ? QStringLiteral("secret edit saved") : QStringLiteral("saved"));
        QTRY_COMPARE(window->isWindowModified(), restored);
        // Restored, the copy is the window's own now; unanswered, it stays where it was.
        const QString own = window->recoveryCopy().copyPath();
        QCOMPARE(QFile::exists(own), restored);
        QCOMPARE(QFile::exists(copy), later);

        // Saved: the copy goes.
        if (restored) {
            QVERIFY(window->save());
            QTRY_VERIFY(!QFile::exists(own));
        }
        if (later) {
            // What the window writes goes beside the copy, never over it; and the next time the
            // document opens, the question comes again.
            typeText(window, QStringLiteral("more "));
            QVERIFY(window->recoveryCopy().writeNow());
            QVERIFY(window->recoveryCopy().copyPath() != copy);
            QVERIFY(QFile::exists(window->recoveryCopy().copyPath()));
            QVERIFY(window->save());
            QVERIFY(window->close());
            QTRY_VERIFY(app_->windows().isEmpty());
            QVERIFY(QFile::exists(copy));
            prompts_.recoveryAnswer = DocumentPrompts::RecoveryAnswer::discard;
            window = app_->openFile(path);
            answerSheet(window, QStringLiteral("pw"), false);
            QTRY_COMPARE(prompts_.restoreQuestions.size(), 2);
            QTRY_VERIFY(!QFile::exists(copy));
        }
    }

    // Edits kept under the password the document had then (veilnote-cli passwd changed it
    // since): the copy is never written over, it is said to be kept under another password, and
    // offered with that one.
    void aCopyUnderAnOlderPasswordIsOfferedWithIt_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("restored");
        QTest::newRow("the older password") << QStringLiteral("old") << true;
        QTest::newRow("none") << QString() << false;
        QTest::newRow("a wrong one") << QStringLiteral("wrong") << false;
    }
    void aCopyUnderAnOlderPasswordIsOfferedWithIt() {
        QFETCH(QString, given);
        QFETCH(bool, restored);
        const QString path = savedDocument(QStringLiteral("notes.vnote"), QStringLiteral("saved"),
                                           QStringLiteral("old"));
        DocumentWindow* window = app_->openFile(path);
        answerSheet(window, QStringLiteral("old"), false);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        typeText(window, QStringLiteral("kept edit "));
        QVERIFY(window->recoveryCopy().writeNow());
        const QString copy = window->recoveryCopy().copyPath();
        // The editor is killed: the copy stays.
        window->recoveryCopy().keepWhenClosed();
        window->model().clearEdited();
        QVERIFY(window->close());
        QTRY_VERIFY(app_->windows().isEmpty());
        savedDocument(QStringLiteral("notes.vnote"), QStringLiteral("saved"),
                      QStringLiteral("new")); // veilnote-cli passwd, as it were

        if (!given.isEmpty()) {
            prompts_.recoveryPassword = given;
        }
        prompts_.recoveryAnswer = DocumentPrompts::RecoveryAnswer::restore;
        window = app_->openFile(path);
        answerSheet(window, QStringLiteral("new"), false);
        QTRY_COMPARE(prompts_.recoveryPasswordQuestions, 1);
        QTRY_VERIFY(!window->isWorkingOnFile());
        QTRY_COMPARE(window->model().plain(),
                     restored ? QStringLiteral("kept edit saved") : QStringLiteral("saved"));
        QCOMPARE(prompts_.restoreQuestions.size(), restored ? 1 : 0);
        QCOMPARE(prompts_.errors.size(), given == QStringLiteral("wrong") ? 1 : 0);
        if (!restored) {
            // Typing writes the window's copy beside the older one, which stays as it was.
            const QByteArray before = bytesOf(copy);
            typeText(window, QStringLiteral("new edit "));
            QVERIFY(window->recoveryCopy().writeNow());
            QVERIFY(window->recoveryCopy().copyPath() != copy);
            QCOMPARE(bytesOf(copy), before);
        }
    }

    // A never-saved document's copy is offered at the next start, and opens under its password.
    void anUntitledDocumentIsRestoredAtTheNextStart() {
        DocumentWindow* window = app_->newDocument();
        answerSheet(window, QStringLiteral("pw"), true);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        typeText(window, QStringLiteral("draft"));
        QVERIFY(window->recoveryCopy().writeNow());
        const QString copy = window->recoveryCopy().copyPath();
        QVERIFY(QFile::exists(copy));
        window->recoveryCopy().keepWhenClosed();
        delete window; // ended without a question, as a signal ends it

        prompts_.recoveryAnswer = DocumentPrompts::RecoveryAnswer::restore;
        VeilnoteApp next(prompts_);
        QCOMPARE(next.start({}), 1);
        QCOMPARE(prompts_.restoreQuestions.size(), 1);
        DocumentWindow* restored = next.windows().value(0);
        QVERIFY(restored != nullptr);
        answerSheet(restored, QStringLiteral("pw"), false);
        QTRY_COMPARE(restored->model().plain(), QStringLiteral("draft"));
        QTRY_VERIFY(restored->isWindowModified());
        const QString adopted = restored->recoveryCopy().copyPath();
        QVERIFY(QFile::exists(adopted));
        // Closed with its edits discarded: the copy goes.
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        QVERIFY(next.closeAll());
        QTRY_VERIFY(!QFile::exists(adopted));
    }

    // Files dropped on the text: a document opens in a window of its own, any other file goes
    // to the Tools window's Encrypt; nothing is inserted into the text. Dropped text still is.
    void droppedFilesOpenOrEncrypt() {
        struct NoChooser final : FileChooser {
            std::optional<QString> chooseFile(bool) override { return std::nullopt; }
        } chooser;
        app_->setFileChooser(&chooser);
        const QString document = savedDocument(QStringLiteral("dropped.vnote"), QStringLiteral("x"),
                                               QStringLiteral("pw"));
        const QString other = path(QStringLiteral("photo.jpg"));
        QFile(other).open(QIODevice::WriteOnly);
        DocumentWindow* window = app_->newDocument();
        answerSheet(window, QStringLiteral("pw"), true);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        QWidget* text = window->contentView()->textArea()->viewport();
        const auto drop = [text](QMimeData* data) {
            const QPoint at = text->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(text, &enter);
            QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(text, &dropped);
            return enter.isAccepted() && dropped.isAccepted();
        };

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(document), QUrl::fromLocalFile(other)});
        // The Tools window comes up after the document's window, and runs its own event loop.
        QString toolsWindowFile;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&toolsWindowFile] {
            auto* tools = qobject_cast<PasswordViewModal*>(QApplication::activeModalWidget());
            if (tools != nullptr && tools->isVisible()) {
                toolsWindowFile = tools->filesLine()->text();
                tools->close();
            }
        });
        watch.start(10);
        QVERIFY(drop(&files));
        QTRY_VERIFY(app_->windowFor(document) != nullptr);
        QTRY_COMPARE(toolsWindowFile, QStringLiteral("photo.jpg to photo.jpg.sdat"));
        QCOMPARE(window->model().plain(), QString());

        QMimeData words;
        words.setText(QStringLiteral("dropped words"));
        drop(&words);
        QCOMPARE(window->model().plain(), QStringLiteral("dropped words"));
    }

    // Another program writes the open document's file: the window says so at once, above the
    // text. Reload takes in the file (under the password it has now); Keep Mine leaves the
    // window's text, and a save then writes it without asking again.
    void aFileChangedOnDiskIsToldAtOnce_data() {
        QTest::addColumn<QString>("diskPassword");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("reload") << QStringLiteral("pw") << true << QStringLiteral("theirs");
        QTest::newRow("reload under another password")
            << QStringLiteral("new") << true << QStringLiteral("theirs");
        QTest::newRow("keep mine") << QStringLiteral("pw") << false << QStringLiteral("mine");
    }
    void aFileChangedOnDiskIsToldAtOnce() {
        QFETCH(QString, diskPassword);
        QFETCH(bool, reload);
        QFETCH(QString, textAfter);
        const QString file =
            savedDocument(QStringLiteral("shared.vnote"), QString(), QStringLiteral("pw"));
        DocumentWindow* window = app_->openFile(file);
        answerSheet(window, QStringLiteral("pw"), false);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        QTRY_VERIFY(!window->isWindowModified()); // unlocking is no edit; typing is
        typeText(window, QStringLiteral("mine"));
        ChangedOnDiskBar* bar = window->changedOnDiskBar();
        QVERIFY(!bar->isVisible());

        // Another program replaces the file, as a save does.
        savedDocument(QStringLiteral("shared.vnote"), QStringLiteral("theirs"), diskPassword);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->message()->text(),
                 localized(keys::changedOnDiskBar).arg(QStringLiteral("shared.vnote")));
        prompts_.passwordOnDisk = diskPassword;
        QTest::mouseClick(reload ? bar->reloadButton() : bar->keepMineButton(), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        QTRY_COMPARE(window->model().plain(), textAfter);
        QTRY_VERIFY(!window->isWorkingOnFile());
        QCOMPARE(window->isWindowModified(), !reload);
        // What Reload threw away was asked about first.
        QCOMPARE(prompts_.reloadQuestions,
                 reload ? QStringList{QStringLiteral("shared.vnote")} : QStringList{});

        // Saving: nothing more to ask, and no bar for the window's own save.
        typeText(window, QStringLiteral("!"));
        QVERIFY(window->save());
        QCOMPARE(prompts_.changedQuestions, 0);
        VeilnoteDocument saved = readDocument(file);
        saved.decrypt(reload ? diskPassword : QStringLiteral("pw"));
        // A reloaded text is read from its start; the kept one goes on where the cursor was.
        QCOMPARE(saved.plain,
                 reload ? QStringLiteral("!") + textAfter : textAfter + QLatin1Char('!'));
        QCoreApplication::processEvents(); // the folder's change, told by the watcher
        QVERIFY(!bar->isVisible());
    }

    // Reload with unsaved edits says they will go and asks first: Cancel keeps them (and the
    // bar, to decide later); Reload takes in the file, and Undo brings the edits back.
    void reloadingOverEditsAsksAndUndoBringsThemBack() {
        const QString file =
            savedDocument(QStringLiteral("shared.vnote"), QStringLiteral("base"), "pw");
        DocumentWindow* window = app_->openFile(file);
        answerSheet(window, QStringLiteral("pw"), false);
        QTRY_VERIFY(window->contentView()->state().unlocked());
        QTRY_VERIFY(!window->isWindowModified());
        typeText(window, QStringLiteral("my edit "));
        savedDocument(QStringLiteral("shared.vnote"), QStringLiteral("theirs"), "pw");
        ChangedOnDiskBar* bar = window->changedOnDiskBar();
        QTRY_VERIFY(bar->isVisible());

        prompts_.reloadAnswer = false;
        QTest::mouseClick(bar->reloadButton(), Qt::LeftButton);
        QCOMPARE(prompts_.reloadQuestions, QStringList{QStringLiteral("shared.vnote")});
        QVERIFY(bar->isVisible());
        QCOMPARE(window->model().plain(), QStringLiteral("my edit base"));
        QVERIFY(window->isWindowModified());

        prompts_.reloadAnswer = true;
        QTest::mouseClick(bar->reloadButton(), Qt::LeftButton);
        QTRY_COMPARE(window->model().plain(), QStringLiteral("theirs"));
        QVERIFY(!window->isWindowModified());
        window->contentView()->textArea()->undo();
        QCOMPARE(window->model().plain(), QStringLiteral("my edit base"));
        QVERIFY(window->isWindowModified());
        window->contentView()->textArea()->redo();
        QCOMPARE(window->model().plain(), QStringLiteral("theirs"));
    }

    void selectionIsARangeOfPlain() {
        const QString text = QStringLiteral("a\u00a0b\tc\nd\u2028e 🙂 f");
        DocumentModel model(VeilnoteDocument{});
        model.store(VeilnoteDocument{text, {}, {}, {}});
        QCOMPARE(model.plain(), text); // no-break space, tab, line separator kept
        ContentView view(model);
        QTextCursor cursor(model.textDocument());
        cursor.setPosition(2);
        cursor.setPosition(static_cast<int>(text.indexOf(QStringLiteral("🙂")) + 2),
                           QTextCursor::KeepAnchor);
        view.textArea()->setTextCursor(cursor);
        const TextSelection selection = view.selection();
        QCOMPARE(selection.size(), 1);
        QCOMPARE(text.mid(selection[0].start, selection[0].length),
                 QStringLiteral("b\tc\nd\u2028e 🙂"));
    }
};

QTEST_MAIN(EditorTest)
#include "editor_test.moc"
