// Typing into real X11 clients on a private Xvfb display with openbox (see with_display.sh).
#include "../patient_clock.h"
#include "../sample_texts.h"
#include "../target_process.h"
#include "veilnote/typing/type_actions.h"
#include "veilnote/typing/x11_desktop.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace veilnote::typing;

namespace {

QByteArray keyboardMap() {
    Display* display = XOpenDisplay(nullptr);
    int min = 0;
    int max = 0;
    XDisplayKeycodes(display, &min, &max);
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &per);
    QByteArray bytes(reinterpret_cast<const char*>(syms),
                     static_cast<qsizetype>(sizeof(KeySym)) * (max - min + 1) * per);
    XFree(syms);
    XCloseDisplay(display);
    return bytes;
}

} // namespace

class X11TypingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<test::TargetProcess> target_;

    std::optional<RunningApplication> startTarget() {
        return target_->start(QStringLiteral("typing_target"));
    }
    std::optional<RunningApplication> waitForFrontmost(const QString& identifier) {
        return target_->waitForFrontmost(identifier);
    }
    QString received() const { return target_->received(); }

private slots:
    void initTestCase() {
        desktop_ = openX11Desktop();
        QVERIFY2(desktop_->isTrusted(), qPrintable(desktop_->whyUntrusted()));
        // Every 2.5 s, an activation: openbox on a busy machine may keep a new window back.
        target_ =
            std::make_unique<test::TargetProcess>(*desktop_, test::TargetProcess::Patience{500, 5});
    }

    void cleanup() { target_->stop(); }

    void mixedTextArrivesExactlyAndTheMapIsRestored() {
        const QByteArray mapBefore = keyboardMap();
        const auto app = startTarget();
        QVERIFY(app.has_value());
        const QString text = samples::mixedText();
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(keyboardMap(), mapBefore, 60000);
    }

    // A thousand characters, more distinct ones than X11 has spare keycodes for, arrive exactly,
    // typed behind the event loop: on its first turn after the call, the target has nothing
    // yet. A typist that sleeps on this thread returns only once every key is sent.
    // bench/typing shows how fast it goes.
    void aLongTextArrivesBehindTheEventLoop() {
        QVERIFY(startTarget().has_value());
        const QString text = samples::longText();
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        std::optional<QString> atFirstTurn;
        QTimer::singleShot(0, [&] { atFirstTurn = received(); });
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
        QCOMPARE(atFirstTurn, std::optional(QString()));
    }

    void mixedTextArrivesExactlyInXterm() {
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) {
            QSKIP("xterm is not installed");
        }
        // cat writes what the terminal's line discipline hands it: each line as it ends.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QVERIFY(target_
                    ->start(QStringLiteral("XTerm"), {}, QStringLiteral("xterm"),
                            {QStringLiteral("-u8"), QStringLiteral("-e"), QStringLiteral("sh"),
                             QStringLiteral("-c"),
                             QStringLiteral("touch \"$0.ready\"; exec cat > \"$0\"")},
                            env)
                    .has_value());
        // The terminal's line discipline keeps what is typed once the shell inside runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target_->outputPath() + QStringLiteral(".ready")),
                                 60000);
        const QString text = samples::mixedText() + QLatin1Char('\n');
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
    }

    void capsLockAndAHeldShiftChangeNothing() {
        const auto app = startTarget();
        QVERIFY(app.has_value());
        Display* display = XOpenDisplay(nullptr);
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XSync(display, False);

        desktop_->typeText(unicodeScalars(QStringLiteral("abc ABC \u00e4\u00c4")), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("abc ABC \u00e4\u00c4"), 60000);

        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        QVERIFY((state.locked_mods & LockMask) != 0); // put back as it was
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
        XCloseDisplay(display);
    }

    void typeToPreviousAppAfterSwitchingBack() {
        QLineEdit own;
        own.setWindowTitle(QStringLiteral("veilnote stand-in"));
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        desktop_->setOwnWindow(own.winId());

        FrontmostAppTracker tracker(*desktop_);
        test::PatientClock clock; // the target may take its time to come forward
        TypeActions actions(*desktop_, clock, tracker);

        const auto app = startTarget(); // the user works in the target...
        QVERIFY(app.has_value());
        own.activateWindow(); // ...then comes to Veilnote
        QTRY_VERIFY(own.isActiveWindow());
        QTRY_VERIFY(tracker.previousApp().has_value());
        QCOMPARE(tracker.previousApp()->identifier, QStringLiteral("typing_target"));

        std::optional<TypeOutcome> outcome;
        actions.typeToPreviousApp(QStringLiteral("typed over there\n"),
                                  [&](const TypeResult& r) { outcome = r.outcome; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000);
        QCOMPARE(outcome, std::optional(TypeOutcome::typed));
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("typed over there\n"), 60000);
        QVERIFY(own.text().isEmpty());
    }

    void aTargetThatNeverComesForwardReceivesNothing() {
        QLineEdit own;
        own.show();
        own.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&own));
        own.setFocus();

        FrontmostAppTracker tracker(*desktop_);
        EventLoopClock clock;
        TypeActions actions(*desktop_, clock, tracker);
        // An application whose window is gone cannot be activated.
        bool finished = false;
        actions.waitUntilFrontmost(RunningApplication{999999, 0x3fffff, QStringLiteral("gone")},
                                   clock.now(), TypeActions::activationDeadline,
                                   [&](bool frontmost) {
                                       QVERIFY(!frontmost);
                                       finished = true;
                                   });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
        QVERIFY(own.text().isEmpty());
    }
};

QTEST_MAIN(X11TypingTest)
#include "x11_typing_test.moc"
