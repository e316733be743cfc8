// Typing into real Wayland clients under a headless sway (see with_sway.sh): the virtual
// keyboard and the foreign toplevel list of the wlroots compositors. The test itself is a native
// Wayland client too, and stands in for Veilnote.
#include "../patient_clock.h"
#include "../sample_texts.h"
#include "../target_process.h"
#include "veilnote/typing/type_actions.h"
#include "veilnote/typing/wayland_desktop.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace veilnote::typing;

namespace {

constexpr const char* ownIdentifier = "org.veilnote.Veilnote";

} // namespace

class WaylandTypingTest : public QObject {
    Q_OBJECT

    test::PatientClock clock_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<test::TargetProcess> target_;

    // The target, passing for the application `appId`.
    std::optional<RunningApplication>
    startTarget(const QString& appId = QStringLiteral("typing_target")) {
        // It is killed, so it never checks for leaks: it can unwind the sanitizer's quick way.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        return target_->start(appId, {appId}, QStringLiteral(VEILNOTE_TYPING_TARGET), {}, env);
    }
    std::optional<RunningApplication> waitForFrontmost(const QString& identifier) {
        return target_->waitForFrontmost(identifier);
    }
    QString received() const { return target_->received(); }

private slots:
    void initTestCase() {
        QGuiApplication::setDesktopFileName(QLatin1String(ownIdentifier));
        desktop_ = openWaylandDesktop(QDBusConnection(QString()), clock_);
        QVERIFY2(desktop_->isTrusted(), qPrintable(desktop_->whyUntrusted()));
        QCOMPARE(desktop_->ownIdentifier(), QLatin1String(ownIdentifier));
        target_ =
            std::make_unique<test::TargetProcess>(*desktop_, test::TargetProcess::Patience{100, 5});
    }

    void cleanup() {
        if (target_->running()) {
            target_->stop();
            // Its window must be gone from the list before the next target is looked for.
            QTRY_VERIFY(!target_->find(QStringLiteral("typing_target")).has_value() &&
                        !target_->find(QStringLiteral("firefox")).has_value());
        }
    }

    // Every character, the first one after a new keymap included.
    void mixedTextArrivesExactly() {
        QVERIFY(startTarget().has_value());
        const QString text = samples::mixedText();
        desktop_->typeText(unicodeScalars(text), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(received(), text, 60000);
    }

    // A thousand characters, sent in pieces, each after the compositor has the keymap, and
    // behind the event loop: on its first turn after the call, the target has nothing yet.
    // bench/typing shows how fast they go and how long the event loop waits meanwhile.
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

        FrontmostAppTracker tracker(*desktop_);
        test::PatientClock clock; // the target may take its time to come forward
        TypeActions actions(*desktop_, clock, tracker);

        QVERIFY(startTarget().has_value()); // the user works in the target...
        QVERIFY(waitForFrontmost(QLatin1String(ownIdentifier)).has_value()); // ...then here
        QTRY_VERIFY(tracker.previousApp().has_value());
        QCOMPARE(tracker.previousApp()->identifier, QStringLiteral("typing_target"));

        std::optional<TypeOutcome> outcome;
        actions.typeToPreviousApp(QStringLiteral("typed over there\n"),
                                  [&](const TypeResult& r) { outcome = r.outcome; });
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("typed over there\n"), 60000);
        QCOMPARE(outcome, std::optional(TypeOutcome::typed));
        QVERIFY(own.text().isEmpty());
    }

    // A browser behind Veilnote is brought forward, typed into (the Tab included), and the
    // keyboard comes back to Veilnote.
    void typePlusTabGoesIntoTheBrowserAndComesBack() {
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        FrontmostAppTracker tracker(*desktop_);
        EventLoopClock clock;
        TypeActions actions(*desktop_, clock, tracker);

        QVERIFY(startTarget(QStringLiteral("firefox")).has_value());
        QVERIFY(waitForFrontmost(QLatin1String(ownIdentifier)).has_value());
        std::optional<TypeOutcome> outcome;
        actions.typeToBrowser(QStringLiteral("user@example.org"), FollowKey::tab,
                              [&](const TypeResult& r) { outcome = r.outcome; });
        QCOMPARE(outcome, std::optional(TypeOutcome::typed));
        QTRY_COMPARE_WITH_TIMEOUT(received(), QStringLiteral("user@example.org\t"), 60000);
        QTRY_COMPARE(desktop_->frontmostApplication().value_or(RunningApplication{}).identifier,
                     QLatin1String(ownIdentifier));
        QVERIFY(own.text().isEmpty());
    }

    void aTargetThatNeverComesForwardReceivesNothing() {
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QVERIFY(waitForFrontmost(QLatin1String(ownIdentifier)).has_value());

        FrontmostAppTracker tracker(*desktop_);
        EventLoopClock clock;
        TypeActions actions(*desktop_, clock, tracker);
        bool finished = false;
        actions.waitUntilFrontmost(RunningApplication{999999, 999999, QStringLiteral("gone")},
                                   clock.now(), TypeActions::activationDeadline,
                                   [&](bool frontmost) {
                                       QVERIFY(!frontmost);
                                       finished = true;
                                   });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
        QVERIFY(own.text().isEmpty());
    }
};

QTEST_MAIN(WaylandTypingTest)
#include "wayland_typing_test.moc"
