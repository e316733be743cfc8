// Typing into real Wayland clients under a headless sway (see with_sway.sh): the virtual
// keyboard and the foreign toplevel list of the wlroots compositors. The test itself is a native
// Wayland client too, and stands in for Veilnote.
#include "../conformance.h"
#include "veilnote/typing/wayland_desktop.h"

#include <QApplication>
#include <QDBusConnection>

using namespace veilnote::typing;

namespace {

constexpr const char* ownIdentifier = "org.veilnote.Veilnote";

test::PatientClock& patientClock() {
    static test::PatientClock clock;
    return clock;
}

std::unique_ptr<Desktop> openDesktop() {
    return openWaylandDesktop(QDBusConnection(QString()), patientClock());
}

} // namespace

// What only the wlroots desktop is tested for here.
class WaylandTypingTest : public QObject {
    Q_OBJECT

public:
    explicit WaylandTypingTest(Desktop& desktop) : desktop_(&desktop) {}

private:
    Desktop* desktop_;
    test::DesktopUnderTest under_ = test::listingWaylandDesktop(QLatin1String(ownIdentifier));
    std::unique_ptr<test::TargetProcess> target_;

private slots:
    void initTestCase() {
        QVERIFY2(desktop_->isTrusted(), qPrintable(desktop_->whyUntrusted()));
        QCOMPARE(desktop_->ownIdentifier(), QLatin1String(ownIdentifier));
        target_ = std::make_unique<test::TargetProcess>(*desktop_, under_.patience);
    }

    void cleanup() {
        if (target_->running()) {
            target_->stop();
            under_.afterStop(*target_);
        }
    }

    // A browser behind Veilnote is brought forward, typed into (the Tab included), and the
    // keyboard comes back to Veilnote.
    void typePlusTabGoesIntoTheBrowserAndComesBack() {
        QLineEdit own;
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own, 60000));
        FrontmostAppTracker tracker(*desktop_);
        EventLoopClock clock;
        TypeActions actions(*desktop_, clock, tracker);

        QVERIFY(under_.start(*target_, QStringLiteral("firefox")).has_value());
        QVERIFY(target_->waitForFrontmost(QLatin1String(ownIdentifier)).has_value());
        std::optional<TypeOutcome> outcome;
        actions.typeToBrowser(QStringLiteral("user@example.org"), FollowKey::tab,
                              [&](const TypeResult& r) { outcome = r.outcome; });
        QCOMPARE(outcome, std::optional(TypeOutcome::typed));
        QTRY_COMPARE_WITH_TIMEOUT(target_->received(), QStringLiteral("user@example.org\t"), 60000);
        QTRY_COMPARE(desktop_->frontmostApplication().value_or(RunningApplication{}).identifier,
                     QLatin1String(ownIdentifier));
        QVERIFY(own.text().isEmpty());
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QLatin1String(ownIdentifier));
    const std::unique_ptr<Desktop> desktop = openDesktop();
    test::TypingConformance conformance(*desktop,
                                        test::listingWaylandDesktop(QLatin1String(ownIdentifier)));
    WaylandTypingTest own(*desktop);
    const int failedConformance = QTest::qExec(&conformance, argc, argv);
    const int failedOwn = QTest::qExec(&own, argc, argv);
    return failedConformance + failedOwn == 0 ? 0 : 1;
}

#include "wayland_typing_test.moc"
