// The file tool's password window, driven like a user would.
#include "common/background_work.h"
#include "common/editor_settings.h"
#include "costly_container.h"
#include "password/password_view_modal.h"
#include "scripted_prompts.h"
#include "tools_window/file_tool_commands.h"
#include "veilnote/file_tool/file_tool.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace veilnote;

namespace {

// Plays a user who closes the file panel without choosing. The count lets
// cancelledPanelOpensNoWindow prove that both commands did ask.
class NoFileChosen final : public FileChooser {
public:
    int asked = 0;
    std::optional<QString> chooseFile(bool) override {
        ++asked;
        return std::nullopt;
    }
};

} // namespace

// Windows are reached in two ways here. showWindow builds one directly, without the questions that
// come before it. showPasswordWindow asks those first and returns only when its window is done, so
// whatever drives that window must be scheduled before the call.
class PasswordViewModalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    QString path(const QString& name) const { return dir_->filePath(name); }
    // Creates the file or overwrites it whole; it is closed on return, so a window opened
    // afterwards reads all of it. A failing QVERIFY leaves only this helper: the test is marked as
    // failed, but the caller's next line still runs.
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker keeps a file that cannot be opened apart from an empty one, which
    // zeroByteFileRoundTrips depends on when it compares with an empty array.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Uses show(), so the test goes on while the window is up, and the caller owns the window.
    // Waiting for activation matters to the tests that check focus or send keys. It only warns on
    // failure, as QVERIFY cannot be used in a function that returns a value.
    static std::unique_ptr<PasswordViewModal> showWindow(bool encrypt, const QString& file) {
        auto window = std::make_unique<PasswordViewModal>(encrypt, file);
        window->show();
        if (!QTest::qWaitForWindowActive(window.get())) {
            qWarning("password window did not become active");
        }
        return window;
    }

    // Runs `act` on the Tools window once it is up: a decrypt reads the container's header on a
    // worker before the window opens.
    void onceOpen(const std::function<void(PasswordViewModal&)>& act) {
        // Call this before showPasswordWindow: the ticks are delivered by the event loop that runs
        // while that call is waiting. The first tick that finds an active modal password window
        // hands it to `act`.
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [poll, act] {
            if (auto* window =
                    qobject_cast<PasswordViewModal*>(QApplication::activeModalWidget())) {
                // Stopped before `act` runs, because `act` may turn the event loop itself, as
                // QTRY_VERIFY does, and another tick would then start it a second time. The timer
                // is inside its own signal here, hence deleteLater instead of delete.
                poll->stop();
                poll->deleteLater();
                act(*window);
            }
        });
        poll->start();
    }

    // Sets the texts directly, so it needs no focus. A decrypt window has no second field;
    // `repeated` is then ignored and callers pass {}.
    static void enter(PasswordViewModal& window, const QString& password, const QString& repeated) {
        window.enterField()->setText(password);
        if (window.confirmField() != nullptr) {
            window.confirmField()->setText(repeated);
        }
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. Replacing the
    // pointer deletes the previous folder with its files, so tests can reuse names such as
    // notes.txt.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }

    void tabGoesThroughTheFieldsThenTheButtons() {
        put("notes.txt", "text");
        auto window = showWindow(true, path("notes.txt"));
        QTRY_VERIFY(window->enterField()->hasFocus());
        // The expected order is enter, confirm, cancel, submit and back to enter. Each Tab goes to
        // whichever widget has focus, so a step starts where the last one ended. The casts give
        // the list a single element type, which the loop needs.
        for (QWidget* expected : {static_cast<QWidget*>(window->confirmField()),
                                  static_cast<QWidget*>(window->cancelButton()),
                                  static_cast<QWidget*>(window->submitButton()),
                                  static_cast<QWidget*>(window->enterField())}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
    }

    void looksAsItShould() {
        put("notes.txt", "text");
        auto encrypt = showWindow(true, path("notes.txt"));
        QCOMPARE(encrypt->windowTitle(), QStringLiteral("encrypt file"));
        QCOMPARE(encrypt->size(), QSize(260, 170));
        QVERIFY(!(encrypt->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(encrypt->windowModality(), Qt::ApplicationModal);
        QCOMPARE(encrypt->submitButton()->text(), QStringLiteral("encrypt"));
        QVERIFY(encrypt->confirmField() != nullptr);
        QTRY_VERIFY(encrypt->enterField()->hasFocus());

        // No notes.txt.sdat was written, so this also requires the decrypt window to come up with
        // its texts when its file is absent.
        auto decrypt = showWindow(false, path("notes.txt.sdat"));
        QCOMPARE(decrypt->windowTitle(), QStringLiteral("decrypt file"));
        QCOMPARE(decrypt->submitButton()->text(), QStringLiteral("decrypt"));
        QCOMPARE(decrypt->confirmField(), nullptr);
    }

    void encryptThenDecryptReplacingTheOriginal() {
        put("notes.txt", "my notes");
        auto encrypt = showWindow(true, path("notes.txt"));
        enter(*encrypt, "pw", "pw");
        // The spy has to exist before the key press, or a quick finish would go uncounted.
        QSignalSpy closed(encrypt.get(), &QDialog::finished);
        // Return in the last field submits just as the button does; the decrypt half below uses
        // the button.
        QTest::keyClick(encrypt->confirmField(), Qt::Key_Return);
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(QFile::exists(path("notes.txt.sdat")));
        QCOMPARE(read("notes.txt"), QByteArray("my notes"));

        // Different text is put in the way, so the final comparison passes only if decrypting
        // really rewrote the file. A window built directly does not ask before replacing it.
        put("notes.txt", "replaced later");
        auto decrypt = showWindow(false, path("notes.txt.sdat"));
        enter(*decrypt, "pw", {});
        QSignalSpy decrypted(decrypt.get(), &QDialog::finished);
        QTest::mouseClick(decrypt->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(decrypted.count(), 1);
        QCOMPARE(read("notes.txt"), QByteArray("my notes"));
    }

    void zeroByteFileRoundTrips() {
        put("empty", {});
        auto encrypt = showWindow(true, path("empty"));
        enter(*encrypt, "pw", "pw");
        encrypt->submit();
        QTRY_VERIFY(QFile::exists(path("empty.sdat")));
        // Removed so that its later existence shows that the decrypt created it, even though there
        // are no bytes to compare.
        QFile::remove(path("empty"));
        auto decrypt = showWindow(false, path("empty.sdat"));
        enter(*decrypt, "pw", {});
        decrypt->submit();
        QTRY_VERIFY(QFile::exists(path("empty")));
        QCOMPARE(read("empty"), QByteArray());
    }

    // Each row is written to input.sdat and submitted once. focusToEnter is true where typing
    // another password is the way on, and false for the version rows, where no password would
    // help.
    void failuresKeepTheWindowAndTheMessage_data() {
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusToEnter");

        QTest::newRow("empty passwords") << true << QByteArray("x") << ""
                                         << ""
                                         << "empty password" << true;
        QTest::newRow("different passwords") << true << QByteArray("x") << "a"
                                             << ""
                                             << "different passwords" << true;
        // The length is given because the data contains a zero byte, at which the constructor
        // would otherwise stop and keep one byte instead of two.
        QTest::newRow("version 3") << false << QByteArray("\x03\x00", 2) << "pw"
                                   << ""
                                   << "file version too old" << false;
        QTest::newRow("version 6") << false << QByteArray("\x06\x00", 2) << "pw"
                                   << ""
                                   << "file version too new" << false;
        // The literal is split because a hex escape swallows every hex digit after it: \x00
        // followed directly by 0123 would be read as one oversized escape. The length is 2 leading
        // bytes plus 16 characters, 18 in all.
        QTest::newRow("no container, empty password") << false
                                                      << QByteArray("\x05\x00"
                                                                    "0123456789abcdef",
                                                                    18)
                                                      << ""
                                                      << ""
                                                      << "wrong password or file corrupted" << true;
    }

    void failuresKeepTheWindowAndTheMessage() {
        QFETCH(bool, encrypt);
        QFETCH(QByteArray, contents);
        QFETCH(QString, password);
        QFETCH(QString, repeated);
        QFETCH(QString, message);
        QFETCH(bool, focusToEnter);

        put("input.sdat", contents);
        auto window = showWindow(encrypt, path("input.sdat"));
        enter(*window, password, repeated);
        QSignalSpy closed(window.get(), &QDialog::finished);
        QTest::mouseClick(window->submitButton(), Qt::LeftButton); // focus now on the button
        // The result arrives through the event loop, so the message is waited for; once it shows,
        // the job must already count as ended.
        QTRY_COMPARE(window->messageLine()->text(), message);
        QVERIFY(!window->isWorking());
        // The click took the focus away from the field, so finding it there means that the window
        // moved it back after the failure.
        QCOMPARE(window->enterField()->hasFocus(), focusToEnter);
        QCOMPARE(closed.count(), 0);

        // The message goes once a field is edited: it was about the last try. Cancel then
        // writes nothing.
        QTest::keyClicks(window->enterField(), QStringLiteral("more"));
        QCOMPARE(window->messageLine()->text(), QString());
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        // Listing the folder instead of testing for one name also catches a stray output under
        // some other name.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"input.sdat"});
    }

    void unwritableTargetShowsTheReason() {
        // As root, permission bits stop nothing; a folder where the output belongs does.
        put("x.txt", "plain");
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("x.txt.sdat")));
        auto window = showWindow(true, path("x.txt"));
        enter(*window, "pw", "pw");
        window->submit();
        // Only the start is compared, as the reason inside the brackets is not fixed by this test.
        QTRY_VERIFY(
            window->messageLine()->text().startsWith(path("x.txt.sdat") + " cannot be written ("));
        QVERIFY(window->isVisible());
        QVERIFY(QFileInfo(path("x.txt.sdat")).isDir());
    }

    void cancelDuringALongOperationWritesNothing() {
        // 64 << 20 is 67,108,864 bytes, meant to keep the job busy long enough to be cancelled on
        // the way.
        put("big.bin", QByteArray(64 << 20, 'x'));
        auto window = showWindow(true, path("big.bin"));
        enter(*window, "pw", "pw");
        QSignalSpy closed(window.get(), &QDialog::finished);
        window->submit();
        // No event loop turn separates submit() from these checks, so the working state and the
        // disabled button must be set before submit() returns.
        QVERIFY(window->isWorking());
        QVERIFY(!window->submitButton()->isEnabled());
        window->cancel();
        // Closing is waited for, since the job has to notice the cancel first. By the time
        // finished has been seen, the window must no longer be working.
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!window->isWorking());
        QVERIFY(!QFile::exists(path("big.bin.sdat")));
    }

    void progressShowsForLongOperations() {
        put("big.bin", QByteArray(256 << 20, 'y'));
        auto window = showWindow(true, path("big.bin"));
        enter(*window, "pw", "pw");
        window->submit();
        // Checked straight after submit(): the bar must not flash up for a job that may end at
        // once.
        QVERIFY(!window->progressBar()->isVisible());
        // Either outcome ends the wait. A fast machine may finish the 256 MiB before the bar
        // appears, and then there is no progress text to check, hence the condition below.
        QTRY_VERIFY_WITH_TIMEOUT(window->progressBar()->isVisible() || !window->isWorking(), 20000);
        if (window->isWorking()) {
            // Percentage and time left, as "%1 percent, %2 seconds left" with numbers.
            QTRY_VERIFY(window->progressBar()->text().contains(QStringLiteral("seconds left")));
        }
        // Waits for the job to end, so that none is still writing when the window and the folder
        // are torn down.
        window->cancel();
        QTRY_VERIFY(!window->isWorking());
    }

    // Decrypting report.txt.sdat must not destroy an edited report.txt unasked; and it asks
    // before the password, once, however often the password is tried.
    void anExistingOutputIsReplacedOnlyWhenTheUserSaysSo() {
        put("report.txt", "the original");
        auto encrypt = showWindow(true, path("report.txt"));
        enter(*encrypt, "pw", "pw");
        encrypt->submit();
        QTRY_VERIFY(!encrypt->isVisible());
        put("report.txt", "edited since");

        test::ScriptedPrompts prompts;
        prompts.replaceAnswer = false;
        // Nothing is scheduled to drive a window here. If one opened despite the No, this call
        // would not return by itself, so getting nullopt back also shows that none did.
        QCOMPARE(showPasswordWindow(false, path("report.txt.sdat"), &prompts), std::nullopt);
        QCOMPARE(prompts.replaceQuestions, QStringList{path("report.txt")});
        QCOMPARE(read("report.txt"), QByteArray("edited since"));

        // Yes: the window opens; a wrong password, then the right one, and no second question.
        prompts.replaceAnswer = true;
        onceOpen([](PasswordViewModal& window) {
            enter(window, "wrong", {});
            window.submit();
            // The first try has to be over before the second is submitted; the window stays open
            // after a wrong password.
            QTRY_VERIFY(!window.isWorking());
            enter(window, "pw", {});
            window.submit();
        });
        QCOMPARE(showPasswordWindow(false, path("report.txt.sdat"), &prompts),
                 std::optional(path("report.txt")));
        // One question from the refused call and one from this call, although this one took two
        // tries at the password.
        QCOMPARE(prompts.replaceQuestions.size(), 2);
        QCOMPARE(read("report.txt"), QByteArray("the original"));

        // Nothing there: nothing to ask.
        QFile::remove(path("report.txt"));
        onceOpen([](PasswordViewModal& window) {
            enter(window, "pw", {});
            window.submit();
        });
        QCOMPARE(showPasswordWindow(false, path("report.txt.sdat"), &prompts),
                 std::optional(path("report.txt")));
        // Still 2: with report.txt gone, the third call added no question.
        QCOMPARE(prompts.replaceQuestions.size(), 2);
    }

    // The Tools menu encrypts in the format the settings choose for new files, the stronger one
    // unless they say otherwise; decrypting reads either.
    void encryptsInTheFormatTheSettingsChoose() {
        EditorSettings settings(
            std::make_unique<QSettings>(path("settings.ini"), QSettings::IniFormat));
        setFileDialogSettings(&settings);
        // The registered pointer refers to a local object. Being declared after `settings`, this
        // guard is destroyed first and clears the pointer while the object still exists, also when
        // a failed check returns early.
        struct Unregister {
            ~Unregister() { setFileDialogSettings(nullptr); }
        } unregister;
        // 0 stands for no stored choice, so the key is removed instead of set. The expected first
        // bytes for 0, 6 and 5 are 6, 6 and 5.
        for (const int format : {0, 6, 5}) {
            if (format == 0) {
                settings.store().remove(QStringLiteral("security/newDocumentFormat"));
            } else {
                settings.setNewDocumentFormat(format);
            }
            put("notes.txt", "my notes");
            // Fires inside the event loop of the showPasswordWindow call below. A single shot is
            // enough, without polling, because encrypting has no container header to read before
            // the window opens.
            QTimer::singleShot(0, this, [this] {
                auto* window = qobject_cast<PasswordViewModal*>(QApplication::activeModalWidget());
                QVERIFY(window != nullptr);
                enter(*window, "pw", "pw");
                window->submit();
            });
            QCOMPARE(showPasswordWindow(true, path("notes.txt")),
                     std::optional(path("notes.txt.sdat")));
            // The first byte of a container is its format number.
            QCOMPARE(read("notes.txt.sdat").at(0), char(format == 5 ? 5 : 6)); // 6 unless set
            // Both files are removed in each round, so the decrypt has to create notes.txt anew
            // and the next round finds no earlier output to replace.
            QFile::remove(path("notes.txt"));
            auto decrypt = showWindow(false, path("notes.txt.sdat"));
            enter(*decrypt, "pw", {});
            decrypt->submit();
            QTRY_VERIFY(!decrypt->isVisible());
            QCOMPARE(read("notes.txt"), QByteArray("my notes"));
            QFile::remove(path("notes.txt.sdat"));
        }
    }

    // Decrypting a container of the original format, the window says once that its key is
    // quick to guess; of the stronger format, or encrypting, it says nothing of the kind.
    void theOriginalFormatIsSaidToBeQuickToGuess() {
        put("notes.txt", "my notes");
        for (const bool strong : {false, true}) {
            const QString container = path(strong ? "strong.sdat" : "original.sdat");
            // Encrypts without a window, so the format is chosen by the last argument alone:
            // nullopt gives the original one.
            QVERIFY(encryptFileTo(path("notes.txt"), container, "pw", nullptr,
                                  os::ExistingOutput::replace,
                                  strong ? std::optional(StrongFormat{}) : std::nullopt)
                        .succeeded());
            auto decrypt = showWindow(false, container);
            // The note depends on a header read in the background. The first call lets that work
            // end, the second delivers its outcome to the window; without both, a note not yet
            // shown could pass for one that stays hidden.
            waitForAllWork();
            QCoreApplication::processEvents();
            QCOMPARE(decrypt->formatNote()->isVisible(), !strong);
            QCOMPARE(decrypt->formatNote()->text(), QStringLiteral("original format file"));
        }
        auto encrypt = showWindow(true, path("notes.txt"));
        // The same wait as above, so that a note arriving late would be caught here too.
        waitForAllWork();
        QCoreApplication::processEvents();
        QVERIFY(!encrypt->formatNote()->isVisible());
    }

    void namesTheFileAndWhereTheResultGoes() {
        put("report.pdf", "x");
        auto window = showWindow(true, path("report.pdf"));
        QCOMPARE(window->filesLine()->text(), QStringLiteral("report.pdf to report.pdf.sdat"));
        // The line shows bare names; the tooltip has to carry the full path of the result.
        QVERIFY(window->filesLine()->toolTip().contains(path("report.pdf.sdat")));
    }

    // A container whose key asks far more than Veilnote's own: asked about before the window
    // opens, with the editor's question; No opens nothing, Yes opens the window for its password.
    // With no one to ask, the window opens and the job refuses to derive it, saying why.
    void aCostlyKeyIsAskedAboutFirst() {
        put("costly.sdat", test::containerAsking(1, 64 * 1024, 16));
        test::ScriptedPrompts prompts;
        // Replacing is allowed, so the No that ends the first call can only come from
        // costlyKeyAnswer, which is false by default.
        prompts.replaceAnswer = true;
        QCOMPARE(showPasswordWindow(false, path("costly.sdat"), &prompts), std::nullopt);
        QCOMPARE(prompts.costQuestions.size(), 1);
        // 16 is the last argument given to containerAsking, so the question must carry the cost
        // that the file itself states.
        QCOMPARE(prompts.costQuestions.front().passes, 16u);

        prompts.costlyKeyAnswer = true;
        bool opened = false;
        onceOpen([&](PasswordViewModal& window) {
            // Cancelling returns nullopt just as a No does; this flag is what tells the two apart.
            opened = true;
            window.cancel();
        });
        QCOMPARE(showPasswordWindow(false, path("costly.sdat"), &prompts), std::nullopt);
        QVERIFY(opened);
        QCOMPARE(prompts.costQuestions.size(), 2);

        // Built directly, this window had no prompts to ask and was not given leave through
        // setCostlyKeys.
        auto unasked = showWindow(false, path("costly.sdat"));
        enter(*unasked, "pw", {});
        unasked->submit();
        QTRY_VERIFY(!unasked->isWorking());
        QVERIFY(unasked->messageLine()->text().startsWith(QStringLiteral("costly key")));
    }

    // A key that takes long to derive (its header asks it): the progress says the password is
    // being checked, not a share of the file, until the key is ready; this one never is, the
    // password being wrong.
    void theProgressSaysThePasswordIsCheckedWhileTheKeyIsDerived() {
        put("slow.sdat", test::containerAsking(1, 256 * 1024, 8));
        auto window = showWindow(false, path("slow.sdat"));
        // Takes the place of the user's Yes, which a window built directly never receives. Without
        // leave, a costly key is refused before it is derived, as the test above shows.
        window->setCostlyKeys(CostlyKeys::allowed);
        enter(*window, "pw", {});
        window->submit();
        // The limits are far above the usual five seconds because the derivation may be slow on a
        // loaded machine. As in the progress test, a job that ends before the bar shows is
        // accepted.
        QTRY_VERIFY_WITH_TIMEOUT(window->progressBar()->isVisible() || !window->isWorking(), 60000);
        if (window->isWorking()) {
            QCOMPARE(window->progressBar()->text(), QStringLiteral("checking the password"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->isWorking(), 120000);
        QVERIFY(window->messageLine()->text().startsWith(QStringLiteral("wrong password")));
    }

    void cancelledPanelOpensNoWindow() {
        NoFileChosen chooser;
        encryptFile(chooser);
        decryptFile(chooser);
        QCOMPARE(chooser.asked, 2);
        // The count includes hidden windows, so it also relies on the earlier tests having
        // destroyed theirs.
        QCOMPARE(QApplication::topLevelWidgets().count(), 0);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(PasswordViewModalTest)
#include "password_view_modal_test.moc"
