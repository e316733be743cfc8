// What every typing back end must do with real clients on its desktop, in one set of tests that
// each desktop's test program runs with its own DesktopUnderTest: the X11 one under Xvfb, the
// wlroots one under sway, the RemoteDesktop portal's under KDE Plasma and GNOME. Tests of what
// only one desktop has stay beside it.
#pragma once

#include "machine_load.h"
#include "patient_clock.h"
#include "sample_texts.h"
#include "target_process.h"
#include "veilnote/typing/type_actions.h"

#include <QLineEdit>
#include <QObject>
#include <QProcessEnvironment>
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
    // The application the user came from, as the desktop names it: where it lists no windows,
    // only "another application".
    QString previousIdentifier = QStringLiteral("typing_target");
};

// A Wayland desktop that lists its windows and activates them on request (wlroots, KDE Plasma):
// the target passes for the application by its app_id, and `ownIdentifier` is the test's own.
inline DesktopUnderTest listingWaylandDesktop(const QString& ownIdentifier) {
    DesktopUnderTest desktop;
    desktop.patience = {100, 5};
    desktop.start = [](TargetProcess& target, const QString& appId) {
        // It is killed, so it never checks for leaks: it can unwind the sanitizer's quick way.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        return target.start(appId, {appId}, QStringLiteral(VEILNOTE_TYPING_TARGET), {}, env);
    };
    desktop.bringForward = [ownIdentifier](TargetProcess& target, QWidget&) {
        return target.waitForFrontmost(ownIdentifier).has_value();
    };
    desktop.gone = RunningApplication{999999, 999999, QStringLiteral("gone")};
    // Its window must be gone from the list before the next target is looked for.
    desktop.afterStop = [](TargetProcess& target) {
        QTRY_VERIFY(!target.find(QStringLiteral("typing_target")).has_value() &&
                    !target.find(QStringLiteral("firefox")).has_value());
    };
    return desktop;
}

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
    QStringList notices_; // what the desktop has said on its own, since the test began

    // Generous for a busy machine, where a window manager may take seconds to show a window, and
    // for a portal that takes one key at a time: each wait ends as soon as the window or the text
    // is there.
    static constexpr int arrivalTimeoutMs = 60000;

    std::optional<RunningApplication> startTarget() {
        return under_.start(*target_, QStringLiteral("typing_target"));
    }
    QString received() const { return target_->received(); }

    // The text without the characters the desktop says it cannot type (those of the active
    // layout only, for a portal); the rest must arrive exactly.
    QString typable(const QString& text) const {
        const std::u32string scalars = unicodeScalars(text);
        const std::u32string missing = desktop_->untypable(scalars);
        std::u32string kept;
        for (const char32_t scalar : scalars) {
            if (missing.find(scalar) == std::u32string::npos) {
                kept.push_back(scalar);
            }
        }
        return QString::fromStdU32String(kept);
    }

private slots:
    void initTestCase() {
        QVERIFY2(desktop_->isTrusted(), qPrintable(desktop_->whyUntrusted()));
        target_ = std::make_unique<TargetProcess>(*desktop_, under_.patience);
        desktop_->setNoticeHandler([this](const QString& notice) { notices_ << notice; });
        // Veilnote has had the keyboard before it types (the desktop learns the user's layout
        // from it), and holds it when the desktop asks the user first (a portal), whose answer
        // lasts as long as the desktop.
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own, arrivalTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(own.isActiveWindow(), arrivalTimeoutMs);
        std::optional<bool> ready;
        desktop_->prepare([&](bool answer) { ready = answer; });
        QTRY_VERIFY_WITH_TIMEOUT(ready.has_value(), arrivalTimeoutMs);
        QVERIFY2(*ready, "the desktop would not type");
    }

    void cleanup() {
        if (target_->running()) {
            target_->stop();
            under_.afterStop(*target_);
        }
    }

    void cleanupTestCase() {
        target_.reset();
        desktop_->setNoticeHandler([](const QString&) {}); // the desktop outlives this set
    }

    // Every character, the first one after a new keymap included.
    void mixedTextArrivesExactly() {
        QVERIFY(startTarget().has_value());
        const QString text = typable(samples::mixedText());
        QVERIFY2(text.size() > 300, qPrintable(QString::number(text.size())));
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, arrivalTimeoutMs);
    }

    // A thousand characters, more distinct ones than a keymap has spare keys for, arrive
    // exactly, typed behind the event loop: on its first turn after the call, the target has
    // nothing yet. bench/typing shows how fast they go.
    void aLongTextArrivesBehindTheEventLoop() {
        QVERIFY(startTarget().has_value());
        const QString text = typable(samples::longText());
        QVERIFY2(text.size() > 700, qPrintable(QString::number(text.size())));
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        std::optional<QString> atFirstTurn;
        QTimer::singleShot(0, [&] { atFirstTurn = received(); });
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, arrivalTimeoutMs);
        QCOMPARE(atFirstTurn, std::optional(QString()));
    }

    // On a loaded machine the text still arrives exactly, and no key the desktop repeated (a
    // release that came after its repeat delay) goes unnoticed: where the target had to leave
    // repeats out, Veilnote said a key may have been repeated.
    void underLoadNoRepeatGoesUnnoticed() {
        QVERIFY(startTarget().has_value());
        notices_.clear();
        const QString text = typable(samples::mixedText().left(250));
        {
            const MachineLoad load;
            desktop_->typeText(unicodeScalars(text), std::nullopt);
            QTRY_COMPARE_WITH_TIMEOUT(received(), text, arrivalTimeoutMs);
        }
        const int repeats = target_->repeatsLeftOut();
        const QString warning = QCoreApplication::translate("Veilnote", "keys may have repeated");
        qInfo("key repeats left out by the target: %d; warned: %s", repeats,
              notices_.contains(warning) ? "yes" : "no");
        QVERIFY2(repeats == 0 || notices_.contains(warning), qPrintable(notices_.join(u'|')));
    }

    void typeToPreviousAppAfterSwitchingBack() {
        QLineEdit own;
        own.setWindowTitle(QStringLiteral("veilnote stand-in"));
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own, arrivalTimeoutMs));
        under_.adopt(*desktop_, own);

        FrontmostAppTracker tracker(*desktop_);
        PatientClock clock; // the target may take its time to come forward
        TypeActions actions(*desktop_, clock, tracker);

        QVERIFY(startTarget().has_value());          // the user works in the target...
        QVERIFY(under_.bringForward(*target_, own)); // ...then comes to Veilnote
        QTRY_VERIFY(tracker.previousApp().has_value());
        QCOMPARE(tracker.previousApp()->identifier, under_.previousIdentifier);

        std::optional<TypeOutcome> outcome;
        actions.typeToPreviousApp(QStringLiteral("typed over there\n"),
                                  [&](const TypeResult& r) { outcome = r.outcome; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), arrivalTimeoutMs);
        QCOMPARE(static_cast<int>(*outcome), static_cast<int>(TypeOutcome::typed));
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("typed over there\n"),
                                  arrivalTimeoutMs);
        QVERIFY(own.text().isEmpty());
    }

    void aTargetThatNeverComesForwardReceivesNothing() {
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own, arrivalTimeoutMs));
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
        QTRY_VERIFY_WITH_TIMEOUT(finished, arrivalTimeoutMs);
        QVERIFY(own.text().isEmpty());
    }
};

} // namespace veilnote::typing::test
