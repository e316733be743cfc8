// Locking, in real windows: File → Lock, the idle timeout and the desktop's lock signals, with
// unsaved edits that must survive, sheets whose fields must be emptied, saves that must finish
// first, and the clipboard. Runs under Xvfb with a window manager, on a private D-Bus session.
#include "application/lock_triggers.h"
#include "application/veilnote_app.h"
#include "common/window_texts.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_prompts.h"
#include "document_window/document_window.h"
#include "editor_fixture.h"
#include "password/password_view_document.h"
#include "qt_containers.h"
#include "scripted_prompts.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/recovery_store.h"
#include "window_helpers.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

using namespace veilnote;
using test::sheetOf;
using namespace std::chrono_literals;

namespace {

// Drives whole windows through locking and compares what each one shows, holds and reports before
// and after. Most tests use the fixture's app_ and prompts_, with editedWindow() giving an
// unlocked window with unsaved text. The two tests with real dialogs build a VeilnoteApp over
// DialogPrompts instead, because there the lock has to arrive inside a dialog's own event loop.
// Idle time is played by ManualClock, which moves only when told to. The desktop's signals travel
// over several connections to one bus, and settleBuses() has to run between sending one and
// checking its effect.
constexpr const char* sessionPath = "/org/freedesktop/login1/session/c7";

// The time, moved by the test: scheduled work runs once the time it waits for has come.
class ManualClock final : public typing::Clock {
public:
    std::chrono::steady_clock::time_point now() override { return now_; }
    // Only queues, even for a delay of zero; the work runs inside a later advance(). The due time
    // counts from now_, so a delay of 1000 ms asked for at 300 ms falls due at 1300 ms.
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override {
        queue_.emplace_back(now_ + delay, std::move(work));
    }
    // Steps now_ to each due time before running its work, so work that schedules more work sees
    // the right time, and what falls within the span still runs in this call. With work due at 300
    // ms that schedules another 500 ms, advance(1000ms) from zero runs both, at 300 and 800, and
    // ends at 1000. Work that keeps rescheduling itself with no delay would never let the loop
    // end.
    void advance(std::chrono::milliseconds by) {
        const auto until = now_ + by;
        for (;;) {
            // min_element gives the first of equal entries, so work due at the same moment runs in
            // the order it was scheduled.
            auto next =
                std::min_element(queue_.begin(), queue_.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == queue_.end() || next->first > until) {
                break;
            }
            // Taken out of the queue before it runs: the work may call schedule(), and the growing
            // vector would invalidate `next`.
            auto [when, work] = std::move(*next);
            queue_.erase(next);
            now_ = when;
            work();
        }
        now_ = until;
    }

private:
    std::chrono::steady_clock::time_point now_{};
    // In the order scheduled, not by due time; advance() looks for the earliest on each pass.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> queue_;
};

// Everything sent on the test's D-Bus connections so far has been handled on every side: a
// blocking call to the bus from each connection returns after all that reached it before, and
// the events it queued are then delivered. A few rounds, for answers to answers.
void settleBuses(const QList<QDBusConnection>& connections) {
    for (int round = 0; round < 3; ++round) {
        for (const QDBusConnection& connection : connections) {
            // The reply is dropped, since only the round trip counts. GetId is answered by the bus
            // itself, so no service of the test has to be running.
            connection.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
        }
        QCoreApplication::processEvents();
    }
}

// logind as far as Veilnote asks it: where this process's session is.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    // Both lookups ignore their argument and give the same path, so the session found does not
    // depend on where the test process really runs.
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(sessionPath); }
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

} // namespace

// Qt Test runs the private slots as tests, apart from initTestCase(), init() and cleanup(), which
// it calls around them, and the _data slot, which supplies rows. QObject has to stay the first
// base, as moc requires.
class LockTest : public QObject, test::EditorFixture {
    Q_OBJECT

    // A new document window, unlocked, with `text` typed into it.
    DocumentWindow* editedWindow(const QString& text, const QString& password) {
        DocumentWindow* window = app_->newDocument();
        // A failed unlock comes back as null, so callers check the result before they use the
        // window.
        if (!unlock(window, password)) {
            return nullptr;
        }
        // Inserted as an edit in the text area, which leaves the window modified; the tests of
        // unsaved changes build on that.
        window->contentView()->textArea()->insertPlainText(text);
        return window;
    }

    // The flag alone would not do: the text must be gone from the view, the area must take no
    // input, and a sheet must be asking. A sheet with a confirm field is the one for choosing a
    // new password, so here that field must be missing. The null check has to come before
    // confirmField().
    static bool showsLocked(DocumentWindow* window) {
        return window->isLocked() && window->contentView()->plain().isEmpty() &&
               !window->contentView()->textArea()->isEnabled() &&
               window->contentView()->passwordSheet() != nullptr &&
               window->contentView()->passwordSheet()->confirmField() == nullptr;
    }

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void lockShortcutLocksEveryWindowAndUnlockingRestoresItExactly() {
        // Chosen for what a round trip through a text widget easily loses:
        // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one, and the emoji
        // takes two UTF-16 units.
        const QString typed = QStringLiteral("unsaved Grüße\n\u00a0second line 🙂");
        DocumentWindow* edited = editedWindow(typed, QStringLiteral("pässword"));
        QVERIFY(edited != nullptr);
        DocumentWindow* saved = openUnlocked(QStringLiteral("saved.vnote"), QStringLiteral("kept"),
                                             QStringLiteral("other"));
        QVERIFY(saved != nullptr);
        QTRY_VERIFY(!saved->isWindowModified());
        QVERIFY(edited->isWindowModified());

        // A window's shortcut fires only while that window is active, so the test waits for the
        // window manager before it sends the key.
        edited->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), edited);
        QTest::keyClick(edited, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(showsLocked(edited));
        QTRY_VERIFY(showsLocked(saved));
        QVERIFY2(edited->isWindowModified(), "the unsaved edits are sealed, not lost");
        QVERIFY(!saved->isWindowModified());

        QVERIFY(unlock(edited, QStringLiteral("pässword")));
        QCOMPARE(edited->contentView()->plain(), typed);
        QVERIFY(edited->contentView()->textArea()->isEnabled());
        // With the undo history left in place, Ctrl+Z could step back to the empty text area of
        // the locked window.
        QVERIFY(!edited->contentView()->textArea()->document()->isUndoAvailable());
        QCoreApplication::processEvents(); // the clean marker's queued call runs
        // Checked only after that call has run: a mark wrongly cleared by it would not show any
        // earlier.
        QVERIFY(edited->isWindowModified());

        PasswordViewDocument* sheet = sheetOf(saved);
        QVERIFY(sheet != nullptr);
        // A wrong password must leave a message and the lock in place, and must not spoil the next
        // try: the same window then opens with the right one.
        sheet->enterField()->setText(QStringLiteral("wrong"));
        sheet->submit();
        // The password may still be being checked when submit() returns, so the message and the
        // lock mean something only once the sheet is no longer busy.
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY(!sheet->messageLine()->text().isEmpty());
        QVERIFY(saved->isLocked());
        QVERIFY(unlock(saved, QStringLiteral("other")));
        QCOMPARE(saved->contentView()->plain(), QStringLiteral("kept"));
        // Putting the text back changes the text area too, which must not count as an edit in a
        // window that was saved.
        QCoreApplication::processEvents();
        QVERIFY(!saved->isWindowModified());
    }

    void aLockedWindowSavesWhatItHolds() {
        DocumentWindow* window = editedWindow(QStringLiteral("draft"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        app_->lockAll();
        // Checked without waiting: with no save or dialog under way, the lock is expected to be
        // complete when lockAll() returns.
        QVERIFY(window->isLocked());
        // The answers have to be set before close(), which asks its questions before it returns.
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::save;
        prompts_.savePath = path(QStringLiteral("draft.vnote"));
        QVERIFY(window->close());
        QCOMPARE(prompts_.closeQuestions, 1);
        // Read back from disk and decrypted, which shows that the file got the sealed draft and
        // not the emptied text area.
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
        // The click needs a sheet that is already on screen.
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
        // Nothing announces a sheet that does not come, so a wrong one gets 300 ms to appear
        // before the check.
        QTest::qWait(300);
        QCOMPARE(window->contentView()->passwordSheet(), nullptr);
        QVERIFY(window->isLocked());
        // Cancelling puts off the unlocking and does not give up the document, which has to open
        // again below.
        QVERIFY(!window->contentView()->state().aborted());
        QVERIFY(window->contentView()->plain().isEmpty());
        QVERIFY(!window->contentView()->textArea()->isEnabled());

        // File → Unlock… asks again.
        window->contentView()->presentPasswordSheet();
        QVERIFY(unlock(window, QStringLiteral("pw")));
        QCOMPARE(window->contentView()->plain(), QStringLiteral("text"));
    }

    void lockingEmptiesTheFieldsOfOpenSheets() {
        DocumentWindow* window = app_->newDocument();
        // A new document has no password yet, so its sheet has both fields, and both have to be
        // emptied.
        PasswordViewDocument* sheet = sheetOf(window);
        QVERIFY(sheet != nullptr);
        sheet->enterField()->setText(QStringLiteral("half typed"));
        sheet->confirmField()->setText(QStringLiteral("half"));
        app_->lockAll();
        QVERIFY(sheet->enterField()->text().isEmpty());
        QVERIFY(sheet->confirmField()->text().isEmpty());
        // Text removed with QLineEdit::clear() can be brought back by undo, so empty fields alone
        // would not prove the password gone.
        QVERIFY(!sheet->enterField()->isUndoAvailable());
        // This window was never unlocked, so its sheet stays up, ready to be filled in afresh.
        QVERIFY(sheet->isVisible());
    }

    void aSaveUnderWayFinishesBeforeTheWindowLocks() {
        DocumentWindow* window = editedWindow(QStringLiteral("saved text"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        prompts_.savePath = path(QStringLiteral("a.vnote"));
        // Makes the lock arrive in the middle of save(), while the path is being asked for. The
        // save must still succeed and write the text, not the emptied view.
        prompts_.whileAsking = [this] {
            app_->lockAll();
        };
        QVERIFY(window->save());
        VeilnoteDocument reopened = readDocument(path(QStringLiteral("a.vnote")));
        reopened.decrypt(QStringLiteral("pw"));
        QCOMPARE(reopened.plain, QStringLiteral("saved text"));
        // Waited for, since the lock is put off until the save is done and may take effect only
        // after save() has returned.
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
        // Clipboard managers that know this hint, such as KDE's, keep the copy out of their
        // history.
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArray("secret"));
        app_->lockAll();
        QTRY_VERIFY(clipboard->text().isEmpty());
    }

    void aTimeWithoutInputLocks() {
        // Checks just the value read from the settings; the triggers below are given one second of
        // their own.
        QCOMPARE(idleLockTimeout(QSettings()), 300s);
        ManualClock clock;
        // Both buses are unconnected, so only the idle time can ask for a lock. The clock is
        // declared first because the triggers refer to it and it has to outlive them.
        LockTriggers triggers(1s, QDBusConnection(QString()), QDBusConnection(QString()), clock);
        int locks = 0;
        // Requests are counted apart from the window's state, because a second request would not
        // show on a window already locked.
        connect(&triggers, &LockTriggers::lockRequested, this, [&locks] { ++locks; });
        connect(&triggers, &LockTriggers::lockRequested, app_.get(), &VeilnoteApp::lockAll);
        DocumentWindow* window = editedWindow(QStringLiteral("idle"), QStringLiteral("pw"));
        QVERIFY(window != nullptr);
        // Typing keeps it open ...
        for (int i = 0; i < 6; ++i) {
            // Six steps of 300 ms make 1800 ms, well past the one-second limit, but no gap between
            // keys is longer than 300 ms. The last key falls at 1800, so the window must still be
            // open at 2799 and lock at 2800.
            clock.advance(300ms);
            QTest::keyClick(window->contentView()->textArea(), Qt::Key_A);
        }
        QVERIFY(!window->isLocked());
        // ... and a second without any locks it, once.
        clock.advance(999ms);
        QVERIFY(!window->isLocked());
        clock.advance(1ms);
        QVERIFY(window->isLocked());
        QCOMPARE(locks, 1);
        // Up to 3799 ms, with no input since the lock: the request must not be repeated.
        clock.advance(999ms);
        QCOMPARE(locks, 1);
    }

    // A lock that comes while a question or a file dialog is open over a window (the idle lock,
    // the screen saver, while the user is away) answers it Cancel and locks the window then,
    // instead of leaving the text in view until someone answers.
    // The question about unsaved changes that were found is up when the screen locks: it goes, as
    // every question does, but the copy stays and the question comes again as soon as the
    // document is unlocked, and the next time it opens. Real dialogs.
    void aLockWhileRestoreIsAskedKeepsTheCopy() {
        const QString file =
            savedDocument(QStringLiteral("r.vnote"), QStringLiteral("saved"), "pw");
        VeilnoteDocument edits;
        edits.setPassword(QStringLiteral("pw"));
        edits.plain = QStringLiteral("kept edits");
        // The application under test has to look in the same place as this default store, or it
        // would not find the copy.
        const RecoveryStore store;
        const QString copy = store.copyFor(file);
        // Sealed with the file's own password, so the one typed to unlock the file can open the
        // copy as well.
        store.write(copy, edits);

        // Declared before the application, which works through it and has to be destroyed first.
        // The lock must go to this `app`, not to the fixture's app_.
        DialogPrompts dialogs;
        VeilnoteApp app(dialogs);
        // Once the question is up: the first time the lock comes, the second time Restore.
        bool restoring = false;
        int asked = 0;
        QTimer answer;
        answer.setInterval(10);
        // The question holds up its caller in an event loop of its own, so the answer has to come
        // from a timer that goes on firing there. Each firing that finds a visible box counts as
        // one question; a box that was still up 10 ms after the lock would be counted twice and
        // fail the comparisons below.
        connect(&answer, &QTimer::timeout, this, [&] {
            // The password sheet can be the active modal widget too, and the cast to QMessageBox
            // leaves it out.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            ++asked;
            if (!restoring) {
                app.lockAll();
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == localized(keys::restoreChanges)) {
                    button->click();
                }
            }
        });
        answer.start();
        DocumentWindow* window = app.openFile(file);
        QVERIFY(window != nullptr && unlock(window, QStringLiteral("pw")));
        QTRY_COMPARE(asked, 1);
        QTRY_VERIFY(window->isLocked());
        // Being closed by a lock must not count as a refusal, which would cost the user the copy.
        QVERIFY(QFile::exists(copy));
        // Asked again at the unlock: the lock again closes it.
        QVERIFY(unlock(window, QStringLiteral("pw")));
        QTRY_COMPARE(asked, 2);
        QTRY_VERIFY(window->isLocked());
        QVERIFY(QFile::exists(copy));
        restoring = true;
        QVERIFY(unlock(window, QStringLiteral("pw")));
        QTRY_COMPARE(window->contentView()->plain(), QStringLiteral("kept edits"));
        // Two questions closed by the lock and one answered with Restore.
        QCOMPARE(asked, 3);
        QVERIFY(window->isWindowModified());
        answer.stop();
        // Both the window's mark and the model's record are cleared so that close() does not ask
        // about changes. The timer is stopped by now, and nothing would answer a real dialog.
        window->setWindowModified(false);
        window->model().clearEdited();
        QVERIFY(window->close());

        // And a copy found the next time the document opens is asked about then.
        store.write(copy, edits);
        // `restoring` is still true, so this question, the fourth, is answered with Restore
        // straight away.
        answer.start();
        window = app.openFile(file);
        QVERIFY(window != nullptr && unlock(window, QStringLiteral("pw")));
        QTRY_COMPARE(window->contentView()->plain(), QStringLiteral("kept edits"));
        QCOMPARE(asked, 4);
        QVERIFY(window->isWindowModified());
        answer.stop();
        window->setWindowModified(false);
        window->model().clearEdited();
        QVERIFY(window->close());
    }

    void aLockClosesOpenDialogs_data() {
        // The numbers select the branch of the switch in the test below; 3 is handled by its
        // default branch.
        QTest::addColumn<int>("action");
        QTest::newRow("Save changes? on closing") << 0;
        QTest::newRow("Save As") << 1;
        QTest::newRow("Go to Line") << 2;
        QTest::newRow("the file's password") << 3;
    }
    void aLockClosesOpenDialogs() {
        QFETCH(int, action);
        DialogPrompts dialogs;
        VeilnoteApp app(dialogs);
        DocumentWindow* window = app.newDocument();
        QVERIFY(unlock(window, QStringLiteral("pw")));
        window->contentView()->textArea()->insertPlainText(QStringLiteral("in view"));
        QTRY_COMPARE(QApplication::activeWindow(), window);
        // The lock comes from the event loop of the dialog, as the idle lock does. Should the
        // dialog outlive it, the test answers it, so as to fail rather than hang.
        QTimer lockWhenAsked;
        lockWhenAsked.setInterval(10);
        bool locked = false;
        bool outlivedTheLock = false;
        connect(&lockWhenAsked, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The password sheet is a QDialog as well and comes up because of the lock, so it must
            // not be taken for a dialog that outlived it.
            if (dialog == nullptr || qobject_cast<PasswordViewDocument*>(dialog) != nullptr) {
                return;
            }
            // The first firing that finds a dialog locks; a later one that still finds a dialog
            // proves that the lock did not close it.
            if (!locked) {
                locked = true;
                app.lockAll();
            } else {
                outlivedTheLock = true;
                dialog->reject();
            }
        });
        lockWhenAsked.start();
        switch (action) {
        case 0:
            // A close answered with Cancel is refused, so the window stays open and can be locked.
            QVERIFY(!window->close());
            break;
        case 1:
            QVERIFY(!window->saveAs());
            break;
        case 2:
            // The dialog has to run inside this key click: the timer is stopped right after the
            // switch, and `locked` would otherwise still be false.
            QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
            break;
        default:
            // Asked through the prompts directly, as no file has to change on disk for this. The
            // lock must make it come back without a password.
            QVERIFY(!dialogs.askPasswordOnDisk(window, QStringLiteral("notes.vnote")));
            break;
        }
        lockWhenAsked.stop();
        QVERIFY(locked);
        QVERIFY2(!outlivedTheLock, "the lock closes the dialog");
        // The lock was asked for inside the dialog's event loop, so the window may lock only once
        // that loop has been left.
        QTRY_VERIFY(window->isLocked());
        // What is left open is the sheet that asks for the password again.
        QTRY_VERIFY(window->contentView()->passwordSheet() != nullptr);
        QCOMPARE(QApplication::activeModalWidget(), window->contentView()->passwordSheet());
        QVERIFY2(window->isWindowModified(), "the edit is sealed, not lost");
        window->setWindowModified(false); // closes without asking again
        app.closeAll();
    }

    void theDesktopsLockSignalsLock() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QSKIP("no D-Bus session bus (run under dbus-run-session)");
        }
        // One private bus plays both buses; logind is a fake of its own on it.
        QDBusConnection logindBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                  QStringLiteral("fake-logind"));
        FakeLogind logind;
        // The name and the object have to be in place before LockTriggers is built, or its
        // question about the session would find nobody to answer.
        QVERIFY(logindBus.registerService(QStringLiteral("org.freedesktop.login1")));
        QVERIFY(logindBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                         QDBusConnection::ExportAllSlots));
        // Each named connection has a sender address of its own on the bus, so a signal from here
        // can be told from one sent by the fake logind.
        QDBusConnection emitter =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("emitter"));
        QDBusConnection asSystem =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("as-system"));
        LockTriggers triggers(0s, QDBusConnection::sessionBus(), asSystem);
        int locks = 0;
        connect(&triggers, &LockTriggers::lockRequested, this, [&locks] { ++locks; });
        const QList<QDBusConnection> buses{QDBusConnection::sessionBus(), logindBus, emitter,
                                           asSystem};
        settleBuses(buses); // the session's path is asked for asynchronously

        // Each row is one signal and whether it must lock. The rows with false show that the
        // argument is read and not just the signal's arrival. The one for c9 shows that the
        // session's path is compared. The last row repeats "session lock" exactly, but from a
        // connection that does not own logind's name, so the sender has to count too. The trailing
        // underscore is needed because Qt defines `signals` as a macro.
        const struct {
            const char* name;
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
            // Compared with the count just before, so a signal that locks twice fails like one
            // that does not lock at all.
            const int before = locks;
            QDBusMessage message = QDBusMessage::createSignal(
                QLatin1String(s.path), QLatin1String(s.interface), QLatin1String(s.member));
            message.setArguments(s.arguments);
            // send() only hands the message over without waiting for any receiver, hence the
            // settling before the count is read.
            QVERIFY(s.bus->send(message));
            settleBuses(buses);
            QVERIFY2(locks == before + (s.locks ? 1 : 0), s.name);
        }
        // Qt keeps a named connection open after this variable is gone, so the service name has to
        // be given up explicitly.
        logindBus.unregisterService(QStringLiteral("org.freedesktop.login1"));
    }
};

// The Q_OBJECT classes are defined in this .cpp file, so the moc output has to be included after
// them or they would not link.
QTEST_MAIN(LockTest)
#include "lock_test.moc"
