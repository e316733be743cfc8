// The window never waits for work whose length someone else decides, in real windows under Xvfb
// with a window manager: keys typed while a password is checked land in the text, a lock comes
// at once whatever a worker is doing, and files that would hold the reader up (a pipe, a key that
// asks for minutes) do not.
#include "application/veilnote_app.h"
#include "common/background_work.h"
#include "costly_container.h"
#include "document_window/content_view.h"
#include "document_window/document_model.h"
#include "document_window/document_window.h"
#include "editor_fixture.h"
#include "password/password_view_document.h"
#include "veilnote/document/document_file.h"
#include "window_helpers.h"

#include "common/window_texts.h"
#include "x_keyboard.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace veilnote;
using test::sheetOf;

class NeverWaitsTest : public QObject, test::EditorFixture {
    Q_OBJECT

    // A document on disk of the stronger format, at Veilnote's own cost (about a second).
    QString strongDocument(const QString& name, const QString& text, const QString& password) {
        VeilnoteDocument document;
        document.setPassword(password, StrongFormat{});
        document.plain = text;
        writeDocument(path(name), document);
        return path(name);
    }

    // Key presses as the window system delivers them, to whatever has the keyboard focus.
    static void typeAtFocus(QWidget* window, const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(window->windowHandle(), c.toLatin1());
        }
    }

    // The sheet of a window, up and active, with the password in its field.
    static PasswordViewDocument* filledSheet(DocumentWindow* window, const QString& password) {
        PasswordViewDocument* sheet = sheetOf(window);
        if (sheet == nullptr ||
            !QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; })) {
            return nullptr;
        }
        sheet->enterField()->setText(password);
        if (sheet->confirmField() != nullptr) {
            sheet->confirmField()->setText(password);
        }
        sheet->enterField()->setFocus();
        return sheet;
    }

    // A menu action of the window, by its text.
    static QAction* actionNamed(DocumentWindow* window, const QString& text) {
        for (QAction* menu : window->menuBar()->actions()) {
            for (QAction* action : menu->menu()->actions()) {
                if (action->text() == text) {
                    return action;
                }
            }
        }
        return nullptr;
    }

    static bool showsLocked(DocumentWindow* window) {
        PasswordViewDocument* sheet = window->contentView()->passwordSheet();
        return window->isLocked() && window->contentView()->plain().isEmpty() &&
               !window->contentView()->textArea()->isEnabled() && sheet != nullptr &&
               sheet->confirmField() == nullptr && !sheet->isBusy() &&
               sheet->enterField()->text().isEmpty();
    }

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUp(); }
    void cleanup() {
        tearDown();
        waitForAllWork();
    }

    // Return, and straight away a word: the word is the start of the text once it is in, for a
    // long document and for one whose key takes a second to derive.
    void keysTypedRightAfterReturnLandAtTheTop_data() {
        QTest::addColumn<bool>("strong");
        QTest::addColumn<int>("size");
        QTest::newRow("10 MB") << false << 10 * 1000 * 1000;
        QTest::newRow("format 6") << true << 2000;
    }
    void keysTypedRightAfterReturnLandAtTheTop() {
        QFETCH(bool, strong);
        QFETCH(int, size);
        const QString text = QString(QStringLiteral("line of the document\n")).repeated(size / 21);
        const QString file = strong ? strongDocument(QStringLiteral("d.vnote"), text, "pw")
                                    : savedDocument(QStringLiteral("d.vnote"), text, "pw");
        DocumentWindow* window = app_->openFile(file);
        QVERIFY(window != nullptr);
        PasswordViewDocument* sheet = filledSheet(window, QStringLiteral("pw"));
        QVERIFY(sheet != nullptr);

        QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
        QVERIFY(sheet->isBusy());
        typeAtFocus(sheet, QStringLiteral("Typed at once. "));
        QVERIFY(sheet->enterField()->text() == QStringLiteral("pw"));

        QTRY_VERIFY_WITH_TIMEOUT(window->contentView()->state().unlocked(), 60000);
        QTRY_VERIFY(window->contentView()->plain().startsWith(QStringLiteral("Typed at once. ")));
        QCOMPARE(window->contentView()->plain().size(), text.size() + 15);
        QVERIFY2(window->isWindowModified(), "what was typed is an edit");
    }

    // A lock while the key is derived: the window shows its locked view at once, and the text,
    // when its decryption ends, is dropped.
    void aLockWhileThePasswordIsCheckedComesAtOnce() {
        const QString file = strongDocument(QStringLiteral("s.vnote"), "secret text", "pw");
        DocumentWindow* window = app_->openFile(file);
        QVERIFY(window != nullptr);
        PasswordViewDocument* sheet = filledSheet(window, QStringLiteral("pw"));
        QVERIFY(sheet != nullptr);
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
        QVERIFY(sheet->isBusy());
        typeAtFocus(sheet, QStringLiteral("typed"));

        app_->lockAll();
        QVERIFY(!sheet->isBusy());
        QVERIFY(sheet->enterField()->text().isEmpty());
        waitForAllWork(); // the derivation runs to its end on its worker
        QCoreApplication::processEvents();
        QVERIFY(!window->contentView()->state().unlocked());
        QVERIFY(window->contentView()->plain().isEmpty());
        QCOMPARE(window->model().document().password, QString());
        QVERIFY(window->contentView()->passwordSheet() == sheet);
    }

    // Change Password of the stronger format derives a key; a lock meanwhile seals the document
    // under the password it has, and the sheet that asks for it takes the place of Change
    // Password's.
    void aLockWhileANewPasswordIsSetKeepsTheOldOne() {
        DocumentWindow* window =
            openUnlocked(QStringLiteral("c.vnote"), QStringLiteral("kept text"), "old");
        QVERIFY(window != nullptr);
        window->changePassword();
        PasswordViewDocument* change = filledSheet(window, QStringLiteral("new"));
        QVERIFY(change != nullptr && change->compatibleBox() != nullptr);
        change->compatibleBox()->setChecked(false);
        QTest::keyClick(change->windowHandle(), Qt::Key_Return);
        QVERIFY(change->isBusy());

        app_->lockAll();
        QTRY_VERIFY(showsLocked(window));
        waitForAllWork();
        QCoreApplication::processEvents();
        QVERIFY(showsLocked(window));
        QVERIFY(unlock(window, QStringLiteral("old")));
        QCOMPARE(window->contentView()->plain(), QStringLiteral("kept text"));
        QCOMPARE(window->model().document().format(), DocumentFormat());
    }

    // Saving over a file another program changed checks it first with the document's password
    // (a key to derive); a lock meanwhile ends the save unwritten and locks the window.
    void aLockWhileASaveChecksTheFileEndsTheSave() {
        const QString file = strongDocument(QStringLiteral("w.vnote"), "on disk", "pw");
        DocumentWindow* window = app_->openFile(file);
        QVERIFY(window != nullptr && unlock(window, QStringLiteral("pw")));
        QTRY_VERIFY(!window->isWindowModified());
        window->contentView()->textArea()->insertPlainText(QStringLiteral("edit "));
        strongDocument(QStringLiteral("w.vnote"), "theirs", "pw"); // another program's save
        const QByteArray theirs = readRegularFile(file);

        // Asked for before the save starts, so it comes while the save waits for its check.
        QMetaObject::invokeMethod(app_.get(), &VeilnoteApp::lockAll, Qt::QueuedConnection);
        QVERIFY(!window->save());
        QTRY_VERIFY(showsLocked(window));
        QCOMPARE(prompts_.changedQuestions, 0);
        QCOMPARE(readRegularFile(file), theirs);
        QVERIFY(window->isWindowModified());
    }

    // Where the user was (cursor, selection, the view) is where unlocking after a lock returns.
    void theUsersPlaceSurvivesALock() {
        QString text;
        for (int line = 1; line <= 400; ++line) {
            text += QStringLiteral("line %1 of a longer document\n").arg(line);
        }
        DocumentWindow* window = openUnlocked(QStringLiteral("p.vnote"), text, "pw");
        QVERIFY(window != nullptr);
        QPlainTextEdit* area = window->contentView()->textArea();
        QTextCursor cursor(area->document());
        cursor.setPosition(static_cast<int>(text.indexOf(QStringLiteral("line 300 "))));
        cursor.setPosition(cursor.position() + 8, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
        area->verticalScrollBar()->setValue(280);
        const int anchor = area->textCursor().anchor();
        const int position = area->textCursor().position();
        const int scrolled = area->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        app_->lockAll();
        QVERIFY(window->isLocked());
        QVERIFY(unlock(window, QStringLiteral("pw")));
        QCOMPARE(area->textCursor().anchor(), anchor);
        QCOMPARE(area->textCursor().position(), position);
        QCOMPARE(area->verticalScrollBar()->value(), scrolled);
    }

    // Files that would hold the reader up: a pipe (which would wait for a writer for good) is
    // refused as no regular file; a key that asks for gigabytes and minutes is asked about, No
    // the default, and derived only when the user says so.
    void filesThatWouldHoldTheReaderUpAreRefusedOrAskedAbout() {
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.vnote"))).constData(), 0600) ==
                0);
        QVERIFY(app_->openFile(path(QStringLiteral("pipe.vnote"))) == nullptr);
        QCOMPARE(prompts_.errors.size(), 1);
        QVERIFY(prompts_.errors.front().contains(QStringLiteral("not a regular file")));

        const QByteArray hostile = test::mostCostlyContainer();
        QFile planted(path(QStringLiteral("hostile.vnote")));
        QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write(hostile) == hostile.size());
        planted.close();
        QVERIFY(app_->openFile(planted.fileName()) == nullptr);
        QCOMPARE(prompts_.costQuestions.size(), 1);
        QCOMPARE(prompts_.costQuestions.front().memoryKiB, std::uint64_t{4} << 20);
        QVERIFY(app_->windows().isEmpty());

        prompts_.costlyKeyAnswer = true;
        DocumentWindow* window = app_->openFile(planted.fileName());
        QVERIFY(window != nullptr);
        QCOMPARE(prompts_.costQuestions.size(), 2);
    }

    // The screen locks while the cost question is up, and the document is the only one: the
    // editor stays, the document locked behind it, and File → Unlock… asks again.
    void aLockDuringTheCostQuestionLeavesTheDocumentLocked() {
        const QByteArray hostile = test::mostCostlyContainer();
        QFile planted(path(QStringLiteral("hostile.vnote")));
        QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write(hostile) == hostile.size());
        planted.close();
        prompts_.whileAsking = [this] {
            app_->lockAll();
        };
        DocumentWindow* window = app_->openFile(planted.fileName());
        prompts_.whileAsking = nullptr;
        QVERIFY(window != nullptr);
        QCOMPARE(app_->windows().size(), 1);
        QTRY_VERIFY(!window->contentView()->textArea()->isEnabled());
        QCoreApplication::processEvents();
        QCOMPARE(window->contentView()->passwordSheet(), nullptr);

        QAction* unlock = actionNamed(window, localized(keys::unlock));
        QVERIFY(unlock != nullptr && unlock->isEnabled());
        unlock->trigger(); // answered No: still locked, asked again next time
        QCOMPARE(prompts_.costQuestions.size(), 2);
        QCOMPARE(window->contentView()->passwordSheet(), nullptr);
        prompts_.costlyKeyAnswer = true;
        unlock->trigger();
        QCOMPARE(prompts_.costQuestions.size(), 3);
        QVERIFY(sheetOf(window) != nullptr);
    }

    // Ctrl+L and Ctrl+Q while the sheet says "Unlocking…": they act as from the window, though
    // the busy sheet has the keyboard. Someone walking up gets a lock, not the text on screen.
    void lockAndQuitActFromTheBusySheet_data() {
        QTest::addColumn<bool>("quit");
        QTest::newRow("Ctrl+L") << false;
        QTest::newRow("Ctrl+Q") << true;
    }
    void lockAndQuitActFromTheBusySheet() {
        QFETCH(bool, quit);
        const QString file = strongDocument(QStringLiteral("s.vnote"), "secret text", "pw");
        DocumentWindow* window = app_->openFile(file);
        QVERIFY(window != nullptr);
        const QPointer<DocumentWindow> open(window);
        PasswordViewDocument* sheet = filledSheet(window, QStringLiteral("pw"));
        QVERIFY(sheet != nullptr);
        QSignalSpy readyToQuit(app_.get(), &VeilnoteApp::readyToQuit);
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
        QVERIFY(sheet->isBusy());
        QTest::keyClick(sheet->windowHandle(), Qt::Key_L, Qt::ControlModifier);
        if (!quit) {
            QVERIFY(!sheet->isBusy());
            QVERIFY(sheet->enterField()->text().isEmpty());
            waitForAllWork();
            QCoreApplication::processEvents();
            QVERIFY(!window->contentView()->state().unlocked());
            QVERIFY(window->contentView()->plain().isEmpty());
            return;
        }
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(readyToQuit.count(), 1);
        QTRY_VERIFY(open == nullptr || !open->isVisible());
    }

    // Keys typed by the window system from Return on, at a typist's pace, through the whole
    // unlock and the coming in of a long document or the derivation of a format 6 key: every
    // one of them reaches the text, in the order typed, whenever it arrives (held by the busy
    // sheet, or on its way while the keyboard passes back to the window).
    void keysTypedThroughTheHandoverAllArrive_data() {
        QTest::addColumn<bool>("strong");
        QTest::addColumn<int>("intervalMs");
        for (const int interval : {10, 20}) {
            for (int run = 1; run <= 4; ++run) {
                QTest::addRow("10 MB, %d ms a key, run %d", interval, run) << false << interval;
                QTest::addRow("format 6, %d ms a key, run %d", interval, run) << true << interval;
            }
        }
    }
    void keysTypedThroughTheHandoverAllArrive() {
        QFETCH(bool, strong);
        QFETCH(int, intervalMs);
        const int size = strong ? 2000 : 10 * 1000 * 1000;
        const QString text = QString(QStringLiteral("line of the document\n")).repeated(size / 21);
        const QString file = strong ? strongDocument(QStringLiteral("k.vnote"), text, "pw")
                                    : savedDocument(QStringLiteral("k.vnote"), text, "pw");
        DocumentWindow* window = app_->openFile(file);
        QVERIFY(window != nullptr);
        PasswordViewDocument* sheet = filledSheet(window, QStringLiteral("pw"));
        QVERIFY(sheet != nullptr);
        QTRY_VERIFY(sheet->enterField()->hasFocus());

        const QString typed = QStringLiteral("qwertyuiopasdfghjklzxcvbnm zebra ").repeated(3);
        test::XKeyboard keyboard;
        QVERIFY(keyboard.isOpen());
        std::atomic<bool> done{false};
        std::thread typist([&] {
            keyboard.press(XK_Return);
            for (const QChar c : typed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
                keyboard.press(c == QLatin1Char(' ') ? XK_space : XK_a + (c.unicode() - 'a'));
            }
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, 60000);
        typist.join();
        QVERIFY(finished);
        QTRY_VERIFY_WITH_TIMEOUT(window->contentView()->state().unlocked(), 60000);
        const bool allIn = QTest::qWaitFor(
            [&] { return window->contentView()->plain().size() == text.size() + typed.size(); },
            30000);
        QVERIFY2(allIn, qPrintable(QStringLiteral("arrived: ") +
                                   window->contentView()->plain().left(typed.size() + 12)));
        QCOMPARE(window->contentView()->plain().left(typed.size()), typed);
    }
};

QTEST_MAIN(NeverWaitsTest)
#include "never_waits_test.moc"
