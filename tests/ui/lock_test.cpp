// Locking, in real windows: File → Lock, the idle timeout and the desktop's lock signals, with
// unsaved edits that must survive, sheets whose fields must be emptied, saves that must finish
// first, and the clipboard. Runs under Xvfb with a window manager, on a private D-Bus session.
#include "qt_containers.h"
#include "scripted_prompts.h"
#include "veilnote/document/document_file.h"
#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_model.h"
#include "veilnote/ui/document_window.h"
#include "veilnote/ui/lock_triggers.h"
#include "veilnote/ui/password_view_document.h"
#include "veilnote/ui/veilnote_app.h"
#include "window_helpers.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace veilnote;
using test::sheetOf;
using namespace std::chrono_literals;

namespace {

// FakeLogind hands out this path and the "session lock" row of the signal table sends from it. The
// two must stay the same, since that row has to lock while the row for session c9 must not.
constexpr const char* sessionPath = "/org/freedesktop/login1/session/c7";

// logind as far as Veilnote asks it: where this process's session is.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    // Both lookups ignore their argument and give the same path, so it does not matter which of
    // them is called or with which process.
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(sessionPath); }
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

} // namespace

// QtTest runs init() before and cleanup() after each test slot, so no window, answer or file
// carries over to the next one. Tests change prompts_ after the app has been built from it and
// count on the app seeing the change.
class LockTest : public QObject {
    Q_OBJECT

    test::ScriptedPrompts prompts_;
    std::unique_ptr<VeilnoteApp> app_;
    // Replaced only by the next init(), so the folder is still there while cleanup() closes the
    // windows and destroys the app.
    std::unique_ptr<QTemporaryDir> dir_;

    QString path(const QString& name) const { return dir_->filePath(name); }

    // Answers the window's sheet; true when the sheet went away.
    static bool answerSheet(DocumentWindow* window, const QString& password) {
        // Serves both kinds of sheet: a new document's, which has a second field to confirm the
        // password, and an unlocking one, where confirmField() is null.
        PasswordViewDocument* sheet = sheetOf(window);
        if (sheet == nullptr || !QTest::qWaitFor([&] { return sheet->isVisible(); })) {
            return false;
        }
        sheet->enterField()->setText(password);
        if (sheet->confirmField() != nullptr) {
            sheet->confirmField()->setText(password);
        }
        sheet->submit();
        // Asks the window again on each turn and does not touch the sheet, which may be gone by
        // then. A refused password leaves the sheet up, so the wait runs out and the result is
        // false.
        return QTest::qWaitFor([&] { return window->contentView()->passwordSheet() == nullptr; });
    }

    // A new document window, unlocked, with `text` typed into it.
    DocumentWindow* editedWindow(const QString& text, const QString& password) {
        DocumentWindow* window = app_->newDocument();
        if (!answerSheet(window, password)) {
            return nullptr;
        }
        // Inserting goes through the text cursor, so the document becomes modified and gains an
        // undo step; setPlainText() would reset both, and the tests of unsaved edits need them.
        window->contentView()->textArea()->insertPlainText(text);
        return window;
    }

    // Writes a real encrypted file first and then opens it as a user would. Null means that no
    // window came or that its sheet did not go away.
    DocumentWindow* openedWindow(const QString& name, const QString& text,
                                 const QString& password) {
        VeilnoteDocument document;
        document.setPassword(password);
        document.plain = text;
        writeDocument(path(name), document);
        DocumentWindow* window = app_->openFile(path(name));
        return window != nullptr && answerSheet(window, password) ? window : nullptr;
    }

    // Locked means more than the flag: no text in the view, a text area that takes no input, and a
    // sheet with one field. The missing confirm field tells a sheet that unlocks from one that
    // sets a new password.
    static bool showsLocked(DocumentWindow* window) {
        return window->isLocked() && window->contentView()->plain().isEmpty() &&
               !window->contentView()->textArea()->isEnabled() &&
               window->contentView()->passwordSheet() != nullptr &&
               window->contentView()->passwordSheet()->confirmField() == nullptr;
    }

private slots:
    // Settings go to a folder of the test's own, never the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        // Also sets the counters back, so that closeQuestions can be compared with an exact
        // number.
        prompts_ = test::ScriptedPrompts{};
        app_ = std::make_unique<VeilnoteApp>(prompts_);
        dir_ = std::make_unique<QTemporaryDir>();
    }

    void cleanup() {
        // The save test leaves a callback here that locks the app, and another test leaves the
        // answer at "save". Both are reset before closeAll(), which may ask about unsaved windows,
        // also when a test has stopped early at a failed check.
        prompts_.whileAsking = nullptr;
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app_->closeAll();
        // Lets work queued by the closing windows run while the app still exists.
        QTest::qWait(10);
        app_.reset();
    }

    void lockShortcutLocksEveryWindowAndUnlockingRestoresItExactly() {
        // Holds what a careless round trip loses: letters outside ASCII, a line break, an emoji
        // that takes two UTF-16 units, and a no-break space, which QTextDocument::toPlainText()
        // would turn into an ordinary space.
        const QString typed = QStringLiteral("unsaved Grüße\n\u00a0second line 🙂");
        DocumentWindow* edited = editedWindow(typed, QStringLiteral("pässword"));
        QVERIFY(edited != nullptr);
        DocumentWindow* saved = openedWindow(QStringLiteral("saved.vnote"), QStringLiteral("kept"),
                                             QStringLiteral("other"));
        QVERIFY(saved != nullptr);
        // The modified mark of an opened file clears a little after the sheet has gone, hence the
        // wait.
        QTRY_VERIFY(!saved->isWindowModified());
        QVERIFY(edited->isWindowModified());

        edited->activateWindow();
        // The shortcut is sent to this window alone, and both windows must lock.
        QTRY_COMPARE(QApplication::activeWindow(), edited);
        QTest::keyClick(edited, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(showsLocked(edited));
        QTRY_VERIFY(showsLocked(saved));
        QVERIFY2(edited->isWindowModified(), "the unsaved edits are sealed, not lost");
        QVERIFY(!saved->isWindowModified());

        QVERIFY(answerSheet(edited, QStringLiteral("pässword")));
        QCOMPARE(edited->contentView()->plain(), typed);
        QVERIFY(edited->contentView()->textArea()->isEnabled());
        // The text comes back but the history does not: the undo step from editedWindow() must be
        // gone.
        QVERIFY(!edited->contentView()->textArea()->document()->isUndoAvailable());
        QTest::qWait(50); // the clean marker would have run by now
        QVERIFY(edited->isWindowModified());

        PasswordViewDocument* sheet = sheetOf(saved);
        QVERIFY(sheet != nullptr);
        sheet->enterField()->setText(QStringLiteral("wrong"));
        sheet->submit();
        // Checked without waiting, so this relies on submit() having judged the password before it
        // returns. The same sheet then takes the right one.
        QVERIFY(!sheet->messageLine()->text().isEmpty());
        QVERIFY(saved->isLocked());
        QVERIFY(answerSheet(saved, QStringLiteral("other")));
        QCOMPARE(saved->contentView()->plain(), QStringLiteral("kept"));
        QTest::qWait(50);
        QVERIFY(!saved->isWindowModified());
    }

    void aLockedWindowSavesWhatItHolds() {
        DocumentWindow* window = editedWindow(QStringLiteral("draft"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        app_->lockAll();
        QVERIFY(window->isLocked());
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::save;
        prompts_.savePath = path(QStringLiteral("draft.vnote"));
        // The view is empty while locked, so a save made from what it shows would write an empty
        // file. Closing must ask once and write the sealed text without asking for the password.
        QVERIFY(window->close());
        QCOMPARE(prompts_.closeQuestions, 1);
        VeilnoteDocument reopened = readDocument(path(QStringLiteral("draft.vnote")));
        reopened.decrypt(QStringLiteral("pw"));
        QCOMPARE(reopened.plain, QStringLiteral("draft"));
    }

    void cancellingTheSheetKeepsTheWindowLocked() {
        DocumentWindow* window = editedWindow(QStringLiteral("text"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        app_->lockAll();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        QTRY_VERIFY(sheet->isVisible());
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(window->contentView()->passwordSheet() == nullptr);
        // The window coming forward again does not bring the sheet back.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
        // unwanted sheet time to appear.
        QTest::qWait(300);
        QCOMPARE(window->contentView()->passwordSheet(), nullptr);
        QVERIFY(window->isLocked());
        QVERIFY(!window->contentView()->state().aborted());
        QVERIFY(window->contentView()->plain().isEmpty());
        QVERIFY(!window->contentView()->textArea()->isEnabled());

        // File → Unlock… asks again.
        window->contentView()->presentPasswordSheet();
        QVERIFY(answerSheet(window, QStringLiteral("pw")));
        QCOMPARE(window->contentView()->plain(), QStringLiteral("text"));
    }

    void lockingEmptiesTheFieldsOfOpenSheets() {
        DocumentWindow* window = app_->newDocument();
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        sheet->enterField()->setText(QStringLiteral("half typed"));
        sheet->confirmField()->setText(QStringLiteral("half"));
        app_->lockAll();
        QVERIFY(sheet->enterField()->text().isEmpty());
        QVERIFY(sheet->confirmField()->text().isEmpty());
        // Emptying the field must not leave an undo step, which would bring the half-typed
        // password back.
        QVERIFY(!sheet->enterField()->isUndoAvailable());
        QVERIFY(sheet->isVisible());
    }

    void aSaveUnderWayFinishesBeforeTheWindowLocks() {
        DocumentWindow* window = editedWindow(QStringLiteral("saved text"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        prompts_.savePath = path(QStringLiteral("a.vnote"));
        // Runs inside save(), while the prompt for the file name is open, so the lock arrives in
        // the middle of the save.
        prompts_.whileAsking = [this] {
            app_->lockAll();
        };
        QVERIFY(window->save());
        VeilnoteDocument reopened = readDocument(path(QStringLiteral("a.vnote")));
        reopened.decrypt(QStringLiteral("pw"));
        QCOMPARE(reopened.plain, QStringLiteral("saved text"));
        // The lock was asked for during the save and may take effect only after save() has
        // returned.
        QTRY_VERIFY(window->isLocked());
        QVERIFY(!window->isWindowModified());
    }

    void copiesAreMarkedSecretAndLockingTakesThemBack() {
        DocumentWindow* window =
            editedWindow(QStringLiteral("copied secret"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        QPlainTextEdit* text = window->contentView()->textArea();
        text->selectAll();
        text->copy();
        QClipboard* clipboard = QGuiApplication::clipboard();
        QTRY_COMPARE(clipboard->text(), QStringLiteral("copied secret"));
        // Clipboard managers that know this KDE hint leave such an entry out of their history.
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArray("secret"));
        app_->lockAll();
        QTRY_VERIFY(clipboard->text().isEmpty());
    }

    void aTimeWithoutInputLocks() {
        QCOMPARE(idleLockTimeout(QSettings()), 300s);
        LockTriggers triggers(1s, QDBusConnection(QString()), QDBusConnection(QString()));
        connect(&triggers, &LockTriggers::lockRequested, app_.get(), &VeilnoteApp::lockAll);
        DocumentWindow* window = editedWindow(QStringLiteral("idle"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        // Typing keeps it open ...
        for (int i = 0; i < 6; ++i) {
            // Six rounds of 300 ms make 1.8 s, longer than the 1 s timeout, while each gap stays
            // well below it. The window is still open afterwards only if key presses restart the
            // count.
            QTest::qWait(300);
            QTest::keyClick(window->contentView()->textArea(), Qt::Key_A);
        }
        QVERIFY(!window->isLocked());
        // ... and a second without any locks it.
        QTRY_VERIFY_WITH_TIMEOUT(window->isLocked(), 3000);
    }

    void theDesktopsLockSignalsLock() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QSKIP("no D-Bus session bus (run under dbus-run-session)");
        }
        // One private bus plays both buses; logind is a fake of its own on it.
        QDBusConnection logindBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                  QStringLiteral("fake-logind"));
        FakeLogind logind;
        // The name has to be taken before LockTriggers is built, because it asks for the session's
        // path from the start.
        QVERIFY(logindBus.registerService(QStringLiteral("org.freedesktop.login1")));
        QVERIFY(logindBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                         QDBusConnection::ExportAllSlots));
        QDBusConnection emitter =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("emitter"));
        QDBusConnection asSystem =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("as-system"));
        // The locks are counted exactly below, so none may come from idleness.
        LockTriggers triggers(0s, QDBusConnection::sessionBus(), asSystem);
        int locks = 0;
        connect(&triggers, &LockTriggers::lockRequested, this, [&locks] { ++locks; });
        QTest::qWait(200); // the session's path is asked for asynchronously

        const struct {
            const char* name;
            // The connection decides who the sender is. The last row repeats "session lock" in
            // path, interface and member, but emitter does not own logind's name, so it must not
            // lock.
            QDBusConnection* bus;
            const char* path;
            const char* interface;
            const char* member;
            QVariantList arguments;
            bool locks;
        } signals_[] = {
            {"screen saver on",
             &emitter,
             "/org/freedesktop/ScreenSaver",
             "org.freedesktop.ScreenSaver",
             "ActiveChanged",
             {true},
             true},
            {"screen saver off",
             &emitter,
             "/org/freedesktop/ScreenSaver",
             "org.freedesktop.ScreenSaver",
             "ActiveChanged",
             {false},
             false},
            {"GNOME screen saver on",
             &emitter,
             "/org/gnome/ScreenSaver",
             "org.gnome.ScreenSaver",
             "ActiveChanged",
             {true},
             true},
            {"session lock",
             &logindBus,
             sessionPath,
             "org.freedesktop.login1.Session",
             "Lock",
             {},
             true},
            {"another session's lock",
             &logindBus,
             "/org/freedesktop/login1/session/c9",
             "org.freedesktop.login1.Session",
             "Lock",
             {},
             false},
            {"going to sleep",
             &logindBus,
             "/org/freedesktop/login1",
             "org.freedesktop.login1.Manager",
             "PrepareForSleep",
             {true},
             true},
            {"waking up",
             &logindBus,
             "/org/freedesktop/login1",
             "org.freedesktop.login1.Manager",
             "PrepareForSleep",
             {false},
             false},
            {"session lock from anyone else",
             &emitter,
             sessionPath,
             "org.freedesktop.login1.Session",
             "Lock",
             {},
             false},
        };
        for (const auto& s : signals_) {
            // Compares the increase, so a signal that locks twice fails too. Over the eight rows
            // the count goes 1, 1, 2, 3, 3, 4, 4, 4.
            const int before = locks;
            QDBusMessage message = QDBusMessage::createSignal(
                QLatin1String(s.path), QLatin1String(s.interface), QLatin1String(s.member));
            message.setArguments(s.arguments);
            QVERIFY(s.bus->send(message));
            // A fixed pause, since rows that must not lock give nothing to wait for; it also keeps
            // a late lock from being counted for the next row.
            QTest::qWait(200);
            QVERIFY2(locks == before + (s.locks ? 1 : 0), s.name);
        }
        // Named connections stay open after this function, so the name is given back explicitly.
        logindBus.unregisterService(QStringLiteral("org.freedesktop.login1"));
    }
};

QTEST_MAIN(LockTest)
#include "lock_test.moc"
