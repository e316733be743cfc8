// What every typing back end must do with real clients on its desktop, in one set of tests that
// each desktop's test program runs with its own DesktopUnderTest: the X11 one under Xvfb, the
// wlroots one under sway. Tests of what only one desktop has stay beside it.
#pragma once

#include "patient_clock.h"
#include "sample_texts.h"
#include "target_process.h"
#include "veilnote/typing/type_actions.h"

#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace veilnote::typing::test {

struct DesktopUnderTest {
    TargetProcess::Patience patience;
    // Starts the typing target passing for the application `appId` where the desktop lets a
    // client name itself, and waits until it is frontmost.
    std::function<std::optional<RunningApplication>(TargetProcess&, const QString& appId)> start;
    // Lets the desktop know `own` as Veilnote's window, where it must be told.
    std::function<void(Desktop&, QWidget& own)> adopt = [](Desktop&, QWidget&) {
    };
    // Brings `own`, standing in for Veilnote's window, to the front with the keyboard.
    std::function<bool(TargetProcess&, QWidget& own)> bringForward;
    // An application whose window is gone.
    RunningApplication gone;
    // After the target ended: waits until the desktop no longer lists it.
    std::function<void(TargetProcess&)> afterStop = [](TargetProcess&) {
    };
};

class TypingConformance : public QObject {
    Q_OBJECT

public:
    // The desktop lives as long as the program, as it does in Veilnote; the desktop's own tests
    // use it after these.
    TypingConformance(Desktop& desktop, DesktopUnderTest under)
        : desktop_(&desktop), under_(std::move(under)) {}

private:
    Desktop* desktop_;
    DesktopUnderTest under_;
    std::unique_ptr<TargetProcess> target_;

    std::optional<RunningApplication> startTarget() {
        return under_.start(*target_, QStringLiteral("typing_target"));
    }
    QString received() const { return target_->received(); }

private slots:
    void initTestCase() {
        QVERIFY2(desktop_->isTrusted(), qPrintable(desktop_->whyUntrusted()));
        target_ = std::make_unique<TargetProcess>(*desktop_, under_.patience);
    }

    void cleanup() {
        if (target_->running()) {
            target_->stop();
            under_.afterStop(*target_);
        }
    }

    void cleanupTestCase() { target_.reset(); }

    // Every character, the first one after a new keymap included.
    void mixedTextArrivesExactly() {
        QVERIFY(startTarget().has_value());
        const QString text = samples::mixedText();
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
    }

    // A thousand characters, more distinct ones than a keymap has spare keys for, arrive
    // exactly, typed behind the event loop: on its first turn after the call, the target has
    // nothing yet. bench/typing shows how fast they go.
    void aLongTextArrivesBehindTheEventLoop() {
        QVERIFY(startTarget().has_value());
        const QString text = samples::longText();
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        std::optional<QString> atFirstTurn;
        QTimer::singleShot(0, [&] { atFirstTurn = received(); });
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
        QCOMPARE(atFirstTurn, std::optional(QString()));
    }

    void typeToPreviousAppAfterSwitchingBack() {
        QLineEdit own;
        own.setWindowTitle(QStringLiteral("veilnote stand-in"));
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        under_.adopt(*desktop_, own);

        FrontmostAppTracker tracker(*desktop_);
        PatientClock clock; // the target may take its time to come forward
        TypeActions actions(*desktop_, clock, tracker);

        QVERIFY(startTarget().has_value());          // the user works in the target...
        QVERIFY(under_.bringForward(*target_, own)); // ...then comes to Veilnote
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
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QVERIFY(under_.bringForward(*target_, own));
        own.setFocus();

        FrontmostAppTracker tracker(*desktop_);
        EventLoopClock clock;
        TypeActions actions(*desktop_, clock, tracker);
        bool finished = false;
        actions.waitUntilFrontmost(under_.gone, clock.now(), TypeActions::activationDeadline,
                                   [&](bool frontmost) {
                                       QVERIFY(!frontmost);
                                       finished = true;
                                   });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
        QVERIFY(own.text().isEmpty());
    }
};

} // namespace veilnote::typing::test
