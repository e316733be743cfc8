// The document password sheet as a real dialog over a document window.
#include "common/background_work.h"
#include "common/window_texts.h"
#include "password/password_view_document.h"
#include "qt_containers.h"
#include "test_document_window.h"
#include "veilnote/resources/string_table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

using namespace veilnote;

namespace {

using veilnote::test::containerOf;

// Holds the sheet's work (a decrypt, a key derivation) on its worker until the test lets it go
// on, so that the test acts while the sheet is busy for as long as it needs.
class WorkGate {
public:
    // One gate for the whole process: the gated functions below are free functions with no object
    // to carry a gate, so they reach it here.
    static WorkGate& instance() {
        static WorkGate gate;
        return gate;
    }
    // Holds work that reaches pass() from now on, so a test must close the gate before it submits.
    // Work that is already past is not called back.
    void close() {
        const std::lock_guard<std::mutex> hold(mutex_);
        open_ = false;
    }
    // The flag changes under the mutex, so a worker cannot miss it between testing the flag and
    // going to sleep. The notice follows once the lock is released, so a woken worker need not
    // wait for it again.
    void open() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Returns at once when the gate is open. The predicate is tested before the first sleep and
    // after each wake, so neither an early open() nor a spurious wake-up does harm.
    void pass() {
        std::unique_lock<std::mutex> hold(mutex_);
        opened_.wait(hold, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    // Open at first. A test that closes the gate must open it again, or its worker waits for ever
    // and the next gated test starts with a closed gate.
    bool open_ = true;
};

// Waits first and then passes its arguments on unchanged, so the sheet gets the real result, just
// later.
unsigned char* gatedDecrypt(const unsigned char* data, std::size_t size, const char* password,
                            std::int32_t* status, std::size_t* length, HeldKey** key) {
    WorkGate::instance().pass();
    return decryptFromBufferKeepingKey(data, size, password, status, length, key);
}

// The same wait for the other kind of work: a new document has nothing to decrypt, but the default
// format has a key to derive.
HeldKey* gatedDerive(const char* password, std::uint32_t memoryKiB, std::uint32_t passes,
                     std::uint32_t lanes) {
    WorkGate::instance().pass();
    return deriveHeldKey(password, memoryKiB, passes, lanes);
}

// Replaces the two slow entries and leaves the rest of the codec at its defaults.
SecretCodec gatedCodec() {
    SecretCodec codec;
    codec.decrypt = &gatedDecrypt;
    codec.deriveKey = &gatedDerive;
    return codec;
}

enum class Trigger { returnInEnter, returnInConfirm, clickSubmit };

} // namespace

// Lets a Trigger travel in a QVariant, which the test data columns and QFETCH need. The macro has
// to stand outside any named namespace.
Q_DECLARE_METATYPE(Trigger)

class PasswordViewDocumentTest : public QObject {
    Q_OBJECT

    struct Scene {
        std::unique_ptr<test::TestDocumentWindow> window;
        // The sheet's binding refers to this member, so a Scene is made on the heap and handed out
        // by pointer: its address stays the same when present() returns.
        bool unlocked = false;
        PasswordViewDocument* sheet = nullptr;
    };

    // Shows a document window and opens the sheet over it, as the editor does.
    static std::unique_ptr<Scene> present(VeilnoteDocument document, SecretCodec codec = {}) {
        auto scene = std::make_unique<Scene>();
        // Read before the next line moves the document away. Having no cipher is what makes a
        // document new here.
        const bool isNew = document.cipher.isEmpty();
        scene->window = std::make_unique<test::TestDocumentWindow>(std::move(document));
        scene->window->show();
        // The focus checks in the tests need an active window. Failing to get one is just a
        // warning here, so it shows up later as a failed focus check.
        if (!QTest::qWaitForWindowActive(scene->window.get())) {
            qWarning("document window did not become active");
        }
        scene->sheet = new PasswordViewDocument(scene->window->documentBinding(),
                                                Binding<bool>::to(scene->unlocked), isNew,
                                                scene->window.get(), codec);
        // open() returns at once, unlike exec(), so the test itself goes on to drive the dialog.
        scene->sheet->open();
        return scene;
    }

    // Submits as the user would; the password is checked on a worker, and the sheet is busy
    // until its result has come.
    static void trigger(PasswordViewDocument* sheet, Trigger how) {
        submitBy(sheet, how);
        // The macro keeps the event loop turning while it waits, so that a result sent back from
        // the worker can be delivered.
        QTRY_VERIFY(!sheet->isBusy());
    }

    // A key goes straight to the named field, while a click first moves the focus to the button;
    // tests that check the focus afterwards depend on this difference. Return in the confirm field
    // needs the sheet of a new document, as the unlocking sheet has no such field.
    static void submitBy(PasswordViewDocument* sheet, Trigger how) {
        switch (how) {
        case Trigger::returnInEnter:
            QTest::keyClick(sheet->enterField(), Qt::Key_Return);
            break;
        case Trigger::returnInConfirm:
            QTest::keyClick(sheet->confirmField(), Qt::Key_Return);
            break;
        case Trigger::clickSubmit:
            QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
            break;
        }
    }

private slots:
    // Tab then typing the second password must never land on Cancel.
    void tabGoesThroughTheFieldsThenTheButtons() {
        for (const bool isNew : {true, false}) {
            auto scene =
                present(isNew ? VeilnoteDocument{} : VeilnoteDocument::fromFileContents("bytes"));
            PasswordViewDocument* sheet = scene->sheet;
            QTRY_VERIFY(sheet->enterField()->hasFocus());
            QList<QWidget*> chain;
            if (isNew) {
                chain.append(sheet->confirmField());
                chain.append(sheet->compatibleBox());
            }
            // The first field comes again at the end, so the chain is checked for wrapping round
            // as well as for its order.
            chain << sheet->cancelButton() << sheet->submitButton() << sheet->enterField();
            for (QWidget* expected : chain) {
                // Tab is sent to whichever widget has the focus, so each step goes on from where
                // the last one landed. A new document takes five steps, an existing one three.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), expected);
            }
        }
    }

    void aFailedTryLeavesTheTextSelectedForTheNext() {
        auto scene = present(VeilnoteDocument::fromFileContents(containerOf("text", "right")));
        QLineEdit* field = scene->sheet->enterField();
        QTRY_VERIFY(field->hasFocus());
        field->setText(QStringLiteral("wrong"));
        trigger(scene->sheet, Trigger::returnInEnter);
        QVERIFY(!scene->sheet->messageLine()->text().isEmpty());
        QVERIFY(field->hasFocus());
        // Five is the whole of "wrong". With all of it selected, typing "right" replaces it;
        // otherwise the field would end up with both words.
        QCOMPARE(field->selectionLength(), 5);
        QTest::keyClicks(field, QStringLiteral("right"));
        QCOMPARE(field->text(), QStringLiteral("right"));
    }

    // The eye shows the password and hides it again; shown, it still never leaves the field:
    // neither copy nor selecting puts it on the clipboard or (on X11) in the primary selection.
    // Locking hides it again. The first field is named above it, whether it has the focus or not.
    void theEyeShowsThePasswordWhichStaysInTheField() {
        auto scene = present(VeilnoteDocument{});
        PasswordViewDocument* sheet = scene->sheet;
        QTRY_VERIFY(sheet->enterField()->hasFocus());
        QLabel* name = nullptr;
        // The label is recognised by its buddy, the link that names the field, and not by its
        // wording.
        for (QLabel* each : sheet->findChildren<QLabel*>()) {
            if (each->buddy() == sheet->enterField()) {
                name = each;
            }
        }
        QVERIFY(name != nullptr);
        QVERIFY(name->isVisible());
        QClipboard* clipboard = QGuiApplication::clipboard();
        // A known text to compare with later: had the password got out, "before" would be gone.
        clipboard->setText(QStringLiteral("before"));
        if (clipboard->supportsSelection()) {
            clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
        }
        QLineEdit* field = sheet->enterField();
        QTest::keyClicks(field, QStringLiteral("hunter2"));
        // The eye is the field's first action. value(0) gives null for an empty list, which the
        // next check reports, where at(0) would not be allowed.
        QAction* eye = field->actions().value(0);
        QVERIFY(eye != nullptr);
        eye->trigger();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(field->displayText(), QStringLiteral("hunter2"));

        // Select all, change the selection by key, copy, cut, then select by double click. In a
        // plain QLineEdit with visible text these would reach the clipboard or the primary
        // selection, so this is done while the echo mode is Normal.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
        QTest::mouseDClick(field, Qt::LeftButton);
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
        if (clipboard->supportsSelection()) {
            QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("before"));
        }
        QCOMPARE(field->echoMode(), QLineEdit::Normal);

        sheet->confirmField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(sheet->confirmField()->hasFocus());
        QVERIFY(name->isVisible());
        // This is the lock as the sheet sees it: it empties the fields and also sets the echo mode
        // back to Password.
        sheet->clearFields();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
    }

    // The sheet is as wide as its title, so a window manager does not cut it.
    void theSheetIsAsWideAsItsTitle() {
        auto scene = present(VeilnoteDocument{});
        const QString name = QStringLiteral("A rather long document name for a title.vnote");
        scene->sheet->setDocumentName(name);
        // Measured from the whole window title, as the words around the name take room too, and in
        // the font Qt uses for title bars of inner windows. The width is waited for, since it may
        // follow on a later turn.
        QTRY_VERIFY(scene->sheet->width() >
                    QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                        .horizontalAdvance(scene->sheet->windowTitle()));
    }

    void titleNamesWhatItDoesToWhichDocument() {
        auto unlock = present(VeilnoteDocument::fromFileContents("bytes"));
        unlock->sheet->setDocumentName(QStringLiteral("notes.vnote"));
        // With no translator installed the texts are the keys of the string table, so the titles
        // expected here are put together from keys.
        QCOMPARE(unlock->sheet->windowTitle(), QStringLiteral("unlock notes.vnote"));
        auto fresh = present(VeilnoteDocument{});
        fresh->sheet->setDocumentName(QStringLiteral("Untitled"));
        QCOMPARE(fresh->sheet->windowTitle(), QStringLiteral("set a password for Untitled"));
        const Qt::WindowFlags flags = fresh->sheet->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    }

    void opensWithFocusInTheFirstField() {
        auto scene = present(VeilnoteDocument::fromFileContents("bytes"));
        QTRY_COMPARE(QApplication::activeWindow(), scene->sheet);
        QTRY_VERIFY(scene->sheet->enterField()->hasFocus());
        QCOMPARE(scene->sheet->windowModality(), Qt::WindowModal);
        // The unlocking sheet has no second field and returns null for it, so code that serves
        // both kinds of sheet must ask which one it has.
        QCOMPARE(scene->sheet->confirmField(), nullptr);
        QCOMPARE(scene->sheet->submitButton()->text(), QStringLiteral("decrypt"));
        QCOMPARE(scene->sheet->cancelButton()->text(), QStringLiteral("cancel"));
        QCOMPARE(scene->sheet->enterField()->echoMode(), QLineEdit::Password);
        // A password of 24 characters stays in view whole.
        QVERIFY(scene->sheet->enterField()->width() >=
                24 * scene->sheet->enterField()->fontMetrics().averageCharWidth());
    }

    void newDocumentSheetAsksTwice() {
        auto scene = present(VeilnoteDocument{});
        QVERIFY(scene->sheet->confirmField() != nullptr);
        QCOMPARE(scene->sheet->submitButton()->text(), QStringLiteral("set"));
        QCOMPARE(scene->sheet->confirmField()->placeholderText(), QStringLiteral("repeat"));
        // Without settings, as with them unless they say otherwise: the stronger format.
        QVERIFY(!scene->sheet->compatibleBox()->isChecked());
    }

    // Qt Test runs this before newDocument() and once more calls that for each row. The values of
    // a row must follow the order of the columns.
    void newDocument_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<Trigger>("how");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("succeeds");

        QTest::newRow("both empty") << ""
                                    << "" << Trigger::clickSubmit << "empty password" << false;
        // Return in the first field submits at once and does not step to the second, so an empty
        // second field counts as a different password.
        QTest::newRow("return in first, second empty")
            << "secret"
            << "" << Trigger::returnInEnter << "different passwords" << false;
        QTest::newRow("different")
            << "secret"
            << "other" << Trigger::returnInConfirm << "different passwords" << false;
        QTest::newRow("same, return") << "secret"
                                      << "secret" << Trigger::returnInConfirm << "" << true;
        QTest::newRow("same, button") << "secret"
                                      << "secret" << Trigger::clickSubmit << "" << true;
    }

    void newDocument() {
        QFETCH(QString, password);
        QFETCH(QString, repeated);
        QFETCH(Trigger, how);
        QFETCH(QString, message);
        QFETCH(bool, succeeds);

        auto scene = present(VeilnoteDocument{});
        QTRY_COMPARE(QApplication::activeWindow(), scene->sheet);
        QTest::keyClicks(scene->sheet->enterField(), password);
        QTest::keyClicks(scene->sheet->confirmField(), repeated);
        // The spy has to exist before the submit, or it would miss the signal of a sheet that
        // finishes at once.
        QSignalSpy finished(scene->sheet, &QDialog::finished);
        trigger(scene->sheet, how);

        QCOMPARE(scene->unlocked, succeeds);
        if (succeeds) {
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(scene->window->document().passwordText(), password);
            QVERIFY(scene->window->document().format().has_value()); // format 6
            QCOMPARE(scene->sheet->result(), int(QDialog::Accepted));
            // Clearing the mark happens on a later turn of the event loop, so one is given here.
            // Without it the zero below would hold even if a clear were waiting.
            QApplication::processEvents();
            QCOMPARE(scene->window->cleared, 0); // setting a password never clears the mark
        } else {
            QCoreApplication::processEvents(); // anything queued on a refusal has run
            QCOMPARE(finished.count(), 0);
            QCOMPARE(scene->sheet->messageLine()->text(), message);
            // Focus goes back to the first field wherever the submit came from: the confirm field,
            // the button or the field itself.
            QVERIFY(scene->sheet->enterField()->hasFocus());
            QCOMPARE(scene->sheet->enterField()->text(), password);
        }
    }

    void unlock_data() {
        QTest::addColumn<QByteArray>("cipher");
        QTest::addColumn<Trigger>("how");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusMovesToEnter");
        QTest::addColumn<bool>("succeeds");

        const QByteArray badDigest = test::badDigestContainer("pw");

        QTest::newRow("right password")
            << containerOf("the text", "pw") << Trigger::returnInEnter << "" << false << true;
        QTest::newRow("digest differs") << badDigest << Trigger::clickSubmit
                                        << "wrong password or file corrupted" << true << false;
        // The length is passed because the second byte is zero and would otherwise end the string
        // after one byte.
        QTest::newRow("version 3") << QByteArray("\x03\x00", 2) << Trigger::clickSubmit
                                   << "file version too old" << false << false;
        QTest::newRow("version 6") << QByteArray("\x06\x00", 2) << Trigger::clickSubmit
                                   << "file version too new" << false << false;
        QTest::newRow("engine error")
            << QByteArray("\x05\x00"
                          "0123456789abcdef",
                          18)
            << Trigger::clickSubmit << "wrong password or file corrupted" << true << false;
    }

    void unlock() {
        QFETCH(QByteArray, cipher);
        QFETCH(Trigger, how);
        QFETCH(QString, message);
        QFETCH(bool, focusMovesToEnter);
        QFETCH(bool, succeeds);

        auto scene = present(VeilnoteDocument::fromFileContents(cipher));
        QTRY_COMPARE(QApplication::activeWindow(), scene->sheet);
        QTest::keyClicks(scene->sheet->enterField(), QStringLiteral("pw"));
        QSignalSpy finished(scene->sheet, &QDialog::finished);
        trigger(scene->sheet, how); // a click moves the focus to the button

        QCOMPARE(scene->unlocked, succeeds);
        QCOMPARE(scene->window->stores, 1); // stored back, which marks the window edited
        if (succeeds) {
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(scene->window->document().plain, QStringLiteral("the text"));
        } else {
            QCOMPARE(finished.count(), 0);
            QCOMPARE(scene->sheet->messageLine()->text(), message);
            // After Return the focus was in the field already and stays there whatever the
            // failure. After a click it is on the button, and comes back only for a failure that
            // another password might cure: with a wrong digest it returns, with version 3 it does
            // not.
            QCOMPARE(scene->sheet->enterField()->hasFocus(),
                     focusMovesToEnter || how != Trigger::clickSubmit);
            // The store counted above also happens on a failure, so the document is checked to be
            // still unopened after it.
            QCOMPARE(scene->window->document().state(), DocumentState::notOpened);
        }
        // Every attempt clears the edited mark on a later turn, success or not.
        QTRY_COMPARE(scene->window->cleared, 1);
        QCOMPARE(scene->window->isWindowModified(), false);
    }

    // While the password is checked the sheet says so, its fields and buttons rest but Cancel,
    // and keys typed at it go into no field (nor press the focused button); Cancel, a lock (the
    // fields emptied) or closing the sheet gives the work up, and its result, when it comes,
    // changes nothing.
    void aBusySheetSaysSoAndCanBeLeft_data() {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("leaving");
        // Unlocking is left in all four ways, setting a password in two: six rows in all.
        for (const char* how : {"cancel", "escape", "lock", "close"}) {
            QTest::addRow("unlocking, %s", how) << false << QString::fromLatin1(how);
        }
        QTest::addRow("setting a password, cancel") << true << QStringLiteral("cancel");
        QTest::addRow("setting a password, lock") << true << QStringLiteral("lock");
    }
    void aBusySheetSaysSoAndCanBeLeft() {
        QFETCH(bool, isNew);
        QFETCH(QString, leaving);
        // Kept so that the bytes can be compared at the end, once the work that was given up has
        // run.
        const VeilnoteDocument before =
            isNew ? VeilnoteDocument{} : VeilnoteDocument::fromFileContents(containerOf("t", "pw"));
        // Closed before the submit below, so the worker stops at the gate and the sheet stays busy
        // through all the checks that follow.
        WorkGate::instance().close();
        auto scene = present(before, gatedCodec());
        PasswordViewDocument* sheet = scene->sheet;
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QTest::keyClicks(sheet->enterField(), QStringLiteral("pw"));
        if (isNew) {
            QTest::keyClicks(sheet->confirmField(), QStringLiteral("pw"));
            QVERIFY(!sheet->compatibleBox()->isChecked()); // the default: a key to derive
        }
        QSignalSpy finished(sheet, &QDialog::finished);
        QTest::keyClick(sheet->enterField(), Qt::Key_Return);

        // Checked without waiting: the sheet must be busy by the time the key press has been
        // handled, or a second Return could slip in.
        QVERIFY(sheet->isBusy());
        QVERIFY(!sheet->enterField()->isEnabled());
        QVERIFY(!sheet->submitButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
        QTRY_VERIFY(sheet->busyLine()->isVisible());
        QCOMPARE(sheet->busyLine()->text(),
                 QString::fromLatin1(isNew ? keys::settingPassword : keys::unlocking));
        // The space between the words matters, as it would press a focused button. If that were
        // Cancel, the sheet would no longer be busy two lines on.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("more words"));
        QCOMPARE(sheet->enterField()->text(), QStringLiteral("pw"));
        QVERIFY(sheet->isBusy());
        QCOMPARE(finished.count(), 0);

        if (leaving == QLatin1String("cancel")) {
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        } else if (leaving == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (leaving == QLatin1String("lock")) {
            sheet->clearFields();
        } else {
            sheet->close();
        }
        // The worker is still held at the gate here, so leaving must free the sheet at once and
        // not wait for the work to end.
        QVERIFY(!sheet->isBusy());
        // Cancel and Escape on a busy sheet give up the work and keep the sheet open; on an idle
        // sheet they finish it, as other tests here show. Of the four ways, close alone ends the
        // dialog.
        const bool stays = leaving != QLatin1String("close");
        QCOMPARE(finished.count(), stays ? 0 : 1);
        if (stays) {
            QVERIFY(sheet->enterField()->isEnabled());
            QVERIFY(sheet->submitButton()->isEnabled());
            QVERIFY(!sheet->busyLine()->isVisible());
            // Cancel and Escape keep what was typed so that it can be tried again, while a lock
            // must leave no password behind.
            QCOMPARE(sheet->enterField()->text(),
                     leaving == QLatin1String("lock") ? QString() : QStringLiteral("pw"));
        }
        // The order matters: let the worker go on, wait until it has finished, then run the events
        // it queued. Checking any earlier would pass simply because the result had not come yet.
        WorkGate::instance().open();
        waitForAllWork();
        QCoreApplication::processEvents();
        QCOMPARE(scene->unlocked, false);
        // The right password was typed, so the late result is a success. The empty password and
        // the unchanged bytes show that it was dropped.
        QCOMPARE(scene->window->document().password, QString());
        QCOMPARE(scene->window->document().cipher, before.cipher);
        QCOMPARE(finished.count(), stays ? 0 : 1);
    }

    // Keys typed while a wrong password is checked were no text of the document; they go into
    // no field either.
    void keysTypedWhileAFailingPasswordIsCheckedGoNowhere() {
        // The gate makes sure that the keys below arrive during the check, however quick the
        // decrypt is.
        WorkGate::instance().close();
        auto scene =
            present(VeilnoteDocument::fromFileContents(containerOf("t", "pw")), gatedCodec());
        PasswordViewDocument* sheet = scene->sheet;
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QTest::keyClicks(sheet->enterField(), QStringLiteral("wrong"));
        QTest::keyClick(sheet->enterField(), Qt::Key_Return);
        // Sent to whatever has the focus while the field is disabled. Had the keys been kept and
        // replayed, the field would hold more than "wrong" afterwards.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("text"));
        WorkGate::instance().open();
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(sheet->messageLine()->text(), QStringLiteral("wrong password or file corrupted"));
        QCOMPARE(sheet->enterField()->text(), QStringLiteral("wrong"));
        QVERIFY(sheet->enterField()->hasFocus());
        // Busy fields are disabled and lose the focus, so the sheet must give it back and select
        // the text again once the try has failed.
        QCOMPARE(sheet->enterField()->selectionLength(), 5);
    }

    void cancelLeavesEverythingAsItWas() {
        const QByteArray bytes = containerOf("text", "pw");
        auto scene = present(VeilnoteDocument::fromFileContents(bytes));
        QTRY_COMPARE(QApplication::activeWindow(), scene->sheet);
        QSignalSpy finished(scene->sheet, &QDialog::finished);
        // On an idle sheet Cancel finishes within the click, so the signal is counted without
        // waiting.
        QTest::mouseClick(scene->sheet->cancelButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(scene->unlocked, false);
        QCOMPARE(scene->window->document().cipher, bytes);
        QCOMPARE(scene->window->isWindowModified(), false);
    }

    // What the last try was told goes once a field changes; Return submits from the check box
    // too.
    void theMessageIsAboutTheTryAtHand() {
        auto scene = present(VeilnoteDocument{});
        PasswordViewDocument* sheet = scene->sheet;
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QTest::keyClicks(sheet->enterField(), QStringLiteral("one"));
        QTest::keyClicks(sheet->confirmField(), QStringLiteral("two"));
        trigger(sheet, Trigger::returnInConfirm);
        QCOMPARE(sheet->messageLine()->text(), QStringLiteral("different passwords"));
        // One more character is enough: the message was about the old text and goes without a new
        // submit.
        QTest::keyClicks(sheet->confirmField(), QStringLiteral("x"));
        QCOMPARE(sheet->messageLine()->text(), QString());

        sheet->enterField()->setText(QStringLiteral("same"));
        sheet->confirmField()->setText(QStringLiteral("same"));
        sheet->compatibleBox()->setChecked(true);
        sheet->compatibleBox()->setFocus(Qt::TabFocusReason);
        QSignalSpy finished(sheet, &QDialog::finished);
        // Sent directly, as Trigger has no value for the check box. The two fields match by now,
        // so the submit goes through.
        QTest::keyClick(sheet->compatibleBox(), Qt::Key_Return);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(scene->unlocked);
    }

    // How long the new password would hold shows under the first field as it is typed, in the
    // warning colour when it falls within a day, and follows the format the box chooses; the
    // sheet that unlocks has none, and nothing is ever refused for it.
    void theStrengthOfANewPasswordShowsAsItIsTyped() {
        auto scene = present(VeilnoteDocument{});
        PasswordViewDocument* sheet = scene->sheet;
        QLabel* strength = sheet->strengthLine();
        QVERIFY(strength != nullptr);
        QCOMPARE(strength->text(), QString());
        const QColor warning(Qt::red);

        QTest::keyClicks(sheet->enterField(), QStringLiteral("password"));
        QVERIFY(!strength->text().isEmpty());
        // A common word counts as quickly guessed even under the stronger format, which is the
        // choice while the box is unchecked.
        QCOMPARE(strength->palette().color(QPalette::WindowText), warning);
        // The same words go to the field's accessible description, so a screen reader can tell
        // them without reaching the label.
        QCOMPARE(sheet->enterField()->accessibleDescription(), strength->text());

        // Months under format 6's key, minutes under the original format's.
        sheet->enterField()->setText(QStringLiteral("Tr0ub4dor"));
        const QString underStrongKey = strength->text();
        QVERIFY(strength->palette().color(QPalette::WindowText) != warning);
        // The password stays as it is and only the format changes, so a new text and colour show
        // that the box alone brings the estimate up to date.
        sheet->compatibleBox()->setChecked(true);
        QVERIFY(strength->text() != underStrongKey);
        QCOMPARE(strength->palette().color(QPalette::WindowText), warning);
        sheet->enterField()->clear();
        QCOMPARE(strength->text(), QString());

        // Weak, and still taken.
        sheet->enterField()->setText(QStringLiteral("abc"));
        sheet->confirmField()->setText(QStringLiteral("abc"));
        sheet->compatibleBox()->setChecked(true); // quick keys for the test
        QSignalSpy finished(sheet, &QDialog::finished);
        trigger(sheet, Trigger::returnInConfirm);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(scene->unlocked);

        auto unlock = present(VeilnoteDocument::fromFileContents("bytes"));
        // Null and not an empty label, so code shared by both sheets must test for it first.
        QCOMPARE(unlock->sheet->strengthLine(), nullptr);
    }

    // A changed password is asked for as the new one, and the sheet says when it applies.
    void changingAsksForTheNewPassword() {
        test::TestDocumentWindow window(VeilnoteDocument{});
        // True from the start: a password is changed while the document is already open.
        bool unlocked = true;
        // Built directly, as present() passes no purpose. It stands after the window so that it is
        // destroyed first. The new-document flag is true here as well, which is what gives the
        // sheet its second field.
        PasswordViewDocument sheet(window.documentBinding(), Binding<bool>::to(unlocked), true,
                                   &window, {}, PasswordViewDocument::Purpose::changePassword);
        QStringList labels;
        for (QLabel* each : sheet.findChildren<QLabel*>()) {
            if (each->buddy() == sheet.enterField() || each->buddy() == sheet.confirmField()) {
                labels << each->text();
            }
            if (each->text() == QStringLiteral("password at next save")) {
                labels << each->text();
            }
        }
        // Sorted because the order in which child labels are found is not what is being tested.
        labels.sort();
        QCOMPARE(labels, (QStringList{QStringLiteral("new password"),
                                      QStringLiteral("password at next save"),
                                      QStringLiteral("repeat new password")}));
    }

    void escapeIsCancel() {
        auto scene = present(VeilnoteDocument::fromFileContents("bytes"));
        QTRY_COMPARE(QApplication::activeWindow(), scene->sheet);
        QSignalSpy finished(scene->sheet, &QDialog::finished);
        QTest::keyClick(scene->sheet->enterField(), Qt::Key_Escape);
        // The same outcome as a click on Cancel: the dialog finishes once, within the key press,
        // and nothing is unlocked.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(scene->unlocked, false);
    }

    void stringTableGivesTheWording() {
        auto scene = present(VeilnoteDocument{});
        QCOMPARE(scene->sheet->submitButton()->text(), QStringLiteral("set"));
        QVERIFY(installStringTable(*qApp, QLocale(QLocale::English)));
        // A second sheet is made after the table is installed, as the first one was built while
        // the texts were still keys.
        auto translated = present(VeilnoteDocument{});
        QCOMPARE(translated->sheet->submitButton()->text(), QStringLiteral("Set Password"));
        // Back to keys for the tests that follow.
        for (auto* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            translator->deleteLater();
        }
        QApplication::processEvents();
        // Translators belong to the whole application, and the other tests compare with keys, so
        // this confirms that the lookup gives keys again.
        QCOMPARE(localized(keys::set), QStringLiteral("set"));
    }
};

// Provides main() with the application object that widgets need and runs the private slots as
// tests in one process, so the gate, the clipboard and the translators are shared between them.
// The include below is needed because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(PasswordViewDocumentTest)
#include "password_view_document_test.moc"
