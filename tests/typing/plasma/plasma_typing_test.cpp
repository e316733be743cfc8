// Typing on KDE Plasma (see with_kwin.sh): KWin's window list for the previous application,
// activation and the frontmost check, with the key strokes going to a fake RemoteDesktop portal
// on the private bus, which notes which window was frontmost as each key arrived.
#include "../portal/fake_portal.h"
#include "veilnote/typing/type_actions.h"
#include "veilnote/typing/wayland_desktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xkbcommon/xkbcommon.h>

using namespace veilnote::typing;
using test::FakePortal;

namespace {

constexpr const char* ownIdentifier = "org.veilnote.Veilnote";

} // namespace

// The test process plays Veilnote with a window of its own, while target_ is a second process that
// plays the other application. The fake portal lives in this process too and answers from the same
// event loop, so waiting has to keep that loop running, as qWait and the QTRY macros do.
class PlasmaTypingTest : public QObject {
    Q_OBJECT

    QDBusConnection portalBus_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake portal"));
    // Built from portalBus_, which therefore has to be declared first. Its connection is separate
    // from the client's, so that the two meet on the bus as different peers.
    FakePortal portal_{portalBus_};
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<QProcess> target_;
    // One entry for each key event, press and release alike; empty text where no application was
    // frontmost.
    QStringList frontmostAtKeys_;

    std::optional<RunningApplication> find(const QString& identifier) {
        for (const RunningApplication& app : desktop_->runningApplications()) {
            if (app.identifier == identifier) {
                return app;
            }
        }
        return std::nullopt;
    }

    // Polls up to 50 times, 100 ms apart, so gives up after about 5 seconds. Being frontmost is
    // not enough: the window must hold the input focus as well, or keys could still go elsewhere.
    std::optional<RunningApplication> waitForFrontmost(const QString& identifier) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto app = desktop_->frontmostApplication();
            if (app && app->identifier == identifier && desktop_->holdsInputFocus(*app)) {
                return app;
            }
            // Helps along a window that does not come forward by itself: attempts 4, 9, 14 and so
            // on activate it, the first after about 400 ms. This is also how the tests bring their
            // own window back in front of the target.
            if (const auto running = find(identifier); running && attempt % 5 == 4) {
                desktop_->activate(*running);
            }
            QTest::qWait(100);
        }
        return std::nullopt;
    }

    // The application id is passed to the program and then awaited as the window's identifier, so
    // one program can stand for any application, "firefox" included. Nothing is returned if it
    // does not come forward in time.
    std::optional<RunningApplication> startTarget(const QString& appId) {
        target_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        target_->setProcessEnvironment(env);
        target_->start(QStringLiteral(VEILNOTE_TYPING_TARGET),
                       {QDir::temp().filePath(QStringLiteral("plasma-target.txt")), appId});
        return waitForFrontmost(appId);
    }

    // Counts presses (state 1) and skips releases, which would double each character. The keys of
    // "alice" and Tab read back as "alice\t".
    QString typedKeys() const {
        QString text;
        for (const test::KeyCall& key : portal_.keys) {
            if (key.state == 1) {
                const char32_t scalar =
                    key.keysym == XKB_KEY_Tab
                        ? U'\t'
                        : xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(key.keysym));
                text += QString::fromUcs4(&scalar, 1);
            }
        }
        return text;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Set before the first window is shown, since Qt hands this name to the compositor as the
        // window's application id, and the tests look for their own window by it.
        QGuiApplication::setDesktopFileName(QLatin1String(ownIdentifier));
        QVERIFY(portal_.registerOnBus());
        // Runs inside the portal's key call, so it notes the frontmost window at that moment and
        // not when the test gets round to looking.
        portal_.onKey = [this] {
            frontmostAtKeys_
                << desktop_->frontmostApplication().value_or(RunningApplication{}).identifier;
        };
        const QDBusConnection clientBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("veilnote"));
        // KWin offers its window list once its workspace is up, a little after its socket.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Each try opens a new desktop in place of the last. After 50 tries the last one
            // stays, and the checks below report what is missing.
            desktop_ = openWaylandDesktop(clientBus);
            if (desktop_->listsApplications()) {
                break;
            }
            QTest::qWait(100);
        }
        QVERIFY2(desktop_->isTrusted(), qPrintable(desktop_->whyUntrusted()));
        QVERIFY2(desktop_->listsApplications(), "KWin did not grant its window list");
    }

    // The portal and the desktop are shared by all tests, so the notes are emptied before each one
    // to keep its counts its own.
    void init() {
        portal_.keys.clear();
        frontmostAtKeys_.clear();
    }

    void cleanup() {
        if (target_) {
            target_->kill();
            target_->waitForFinished();
            target_.reset();
            // KWin may list a window a little longer than its process lives. The next test could
            // otherwise find the old window under the same identifier and take it for its new
            // target.
            QTRY_VERIFY(!find(QStringLiteral("typing_target")).has_value() &&
                        !find(QStringLiteral("firefox")).has_value());
        }
    }

    void typeToPreviousAppAfterSwitchingBack() {
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        // Made before the target starts, so that it is there for both switches: to the target, and
        // back to Veilnote.
        FrontmostAppTracker tracker(*desktop_);
        EventLoopClock clock;
        TypeActions actions(*desktop_, clock, tracker);

        QVERIFY(startTarget(QStringLiteral("typing_target")).has_value());
        QVERIFY(waitForFrontmost(QLatin1String(ownIdentifier)).has_value());
        // Waited for, since the tracker may learn of the switch later than the frontmost check
        // does.
        QTRY_COMPARE(tracker.previousApp().value_or(RunningApplication{}).identifier,
                     QStringLiteral("typing_target"));

        std::optional<TypeOutcome> outcome;
        actions.typeToPreviousApp(QStringLiteral("over there"),
                                  [&](TypeOutcome o) { outcome = o; });
        QTRY_COMPARE(outcome, std::optional(TypeOutcome::typed));
        QTRY_COMPARE(typedKeys(), QStringLiteral("over there"));
        // "over there" has 10 characters, each with a press and a release: 20 events, and the
        // target must have been frontmost at every one.
        QCOMPARE(frontmostAtKeys_.size(), 20);
        QCOMPARE(frontmostAtKeys_.count(QStringLiteral("typing_target")), 20);
    }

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
        actions.typeToBrowser(QStringLiteral("alice"), FollowKey::tab,
                              [&](TypeOutcome o) { outcome = o; });
        // Compared without waiting: the callback has to have run before typeToBrowser returns.
        QCOMPARE(outcome, std::optional(TypeOutcome::typed));
        QTRY_COMPARE(typedKeys(), QStringLiteral("alice\t"));
        // Holds for any number of events, but not emptily, as the line above has already seen the
        // keys arrive.
        QCOMPARE(frontmostAtKeys_.count(QStringLiteral("firefox")), frontmostAtKeys_.size());
        QTRY_COMPARE(desktop_->frontmostApplication().value_or(RunningApplication{}).identifier,
                     QLatin1String(ownIdentifier));
    }

    // As on GNOME, where no window list is offered: the application before Veilnote is whichever
    // gets the keyboard when Veilnote steps aside, and the text waits until Veilnote has lost it.
    void withoutAWindowListTheTextWaitsUntilVeilnoteStepsAside() {
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        // The name "veilnote" is already in use, so Qt returns the connection opened in
        // initTestCase. desktop_ stays in use beside this one, to move windows and to note the
        // frontmost one.
        auto gnomeLike = openPortalDesktop(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("veilnote")));
        QVERIFY(!gnomeLike->listsApplications());
        FrontmostAppTracker tracker(*gnomeLike);
        EventLoopClock clock;
        TypeActions actions(*gnomeLike, clock, tracker);

        QVERIFY(startTarget(QStringLiteral("typing_target")).has_value());
        QVERIFY(waitForFrontmost(QLatin1String(ownIdentifier)).has_value());
        // Without a window list there is no identifier to compare, so the test asks just for some
        // previous application.
        QVERIFY(tracker.previousApp().has_value());

        std::optional<TypeOutcome> outcome;
        actions.typeToPreviousApp(QStringLiteral("over there"),
                                  [&](TypeOutcome o) { outcome = o; });
        QTRY_COMPARE(outcome, std::optional(TypeOutcome::typed));
        QTRY_COMPARE(typedKeys(), QStringLiteral("over there"));
        QCOMPARE(frontmostAtKeys_.count(QStringLiteral("typing_target")), frontmostAtKeys_.size());
        QVERIFY(own.text().isEmpty());
    }

    // Text meant for a window that never comes forward goes nowhere.
    void aTargetThatNeverComesForwardReceivesNothing() {
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QVERIFY(waitForFrontmost(QLatin1String(ownIdentifier)).has_value());
        desktop_->typeText(U"secret", RunningApplication{999999, 999999, QStringLiteral("gone")});
        // The absence of keys raises no event to wait for, hence a fixed time.
        QTest::qWait(1500); // past the deadline
        QVERIFY(portal_.keys.empty());
    }
};

// Creates the QApplication before the test object, whose windows and bus connections need it.
QTEST_MAIN(PlasmaTypingTest)
#include "plasma_typing_test.moc"
