// Runs the typing actions on the desktop of this session for a person to watch: a window that
// stands in for Veilnote, a text area as the application typed into, and a report of what
// arrived and what each action answered. Used by scripts/try-wayland.
// Usage: try_wayland TARGET_PROGRAM
#include "../tests/typing/sample_texts.h"
#include "veilnote/typing/session_desktop.h"
#include "veilnote/typing/type_actions.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using namespace veilnote::typing;

// Has no default case, so a compiler can warn when an outcome is added without a text. The "?" is
// reached only by a value outside the list.
const char* nameOf(TypeOutcome outcome) {
    switch (outcome) {
    case TypeOutcome::typed:
        return "typed";
    case TypeOutcome::untrusted:
        return "cannot type on this desktop";
    case TypeOutcome::nothingSelected:
        return "nothing to type";
    case TypeOutcome::noPreviousApp:
        return "no previous application";
    case TypeOutcome::neverCameForward:
        return "the target did not come forward in time: nothing typed";
    case TypeOutcome::noBrowser:
        return "no browser running";
    case TypeOutcome::cannotPickBrowser:
        return "the desktop does not let Veilnote pick the browser";
    case TypeOutcome::cannotType:
        return "characters the desktop cannot type on this layout: nothing typed";
    case TypeOutcome::modifiersHeld:
        return "a modifier key was still held: nothing typed";
    case TypeOutcome::refused:
        return "the desktop refused to type";
    }
    return "?";
}

// Flushes each line, since output to a pipe is buffered and the person must read an instruction
// before the wait for it begins.
void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A file that cannot be opened reads as empty, so this can be polled before the target has written
// anything.
QString contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits up to `seconds` for the condition, with the event loop running.
template <typename Condition> bool waitFor(Condition condition, int seconds) {
    // Twenty checks a second: 5 seconds is 100 checks 50 ms apart. The check after the loop
    // catches a condition met during the last pause.
    for (int i = 0; i < seconds * 20; ++i) {
        if (condition()) {
            return true;
        }
        QTest::qWait(50);
    }
    return condition();
}

// Turns an action that answers through a callback into a plain call: the callback fills outcome
// while waitFor keeps the event loop running. With no answer in 5 seconds it reports that the
// target never came forward. The key is used only on the browser route.
TypeOutcome run(TypeActions& actions, const QString& text, std::optional<FollowKey> key,
                bool browser) {
    std::optional<TypeOutcome> outcome;
    if (browser) {
        actions.typeToBrowser(text, key, [&](const TypeResult& r) { outcome = r.outcome; });
    } else {
        actions.typeToPreviousApp(text, [&](const TypeResult& r) { outcome = r.outcome; });
    }
    waitFor([&] { return outcome.has_value(); }, 5);
    return outcome.value_or(TypeOutcome::neverCameForward);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: try_wayland TARGET_PROGRAM\n");
        return 2;
    }
    // QSettings finds its file by these two names, so they must be set before the first read
    // below.
    QCoreApplication::setOrganizationName(QStringLiteral("Veilnote"));
    QCoreApplication::setApplicationName(QStringLiteral("Veilnote"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.veilnote.Veilnote"));
    // Read before anything is typed, so that step 5 can tell an approval that was already kept
    // from one given in this run.
    const bool hadToken =
        !QSettings().value(QStringLiteral("typing/remoteDesktopRestoreToken")).toString().isEmpty();

    auto desktop = openSessionDesktop(QDBusConnection::sessionBus());
    say(QStringLiteral("Session: %1 (%2)")
            .arg(qEnvironmentVariable("XDG_CURRENT_DESKTOP", QStringLiteral("unknown")),
                 qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? QStringLiteral("Wayland")
                                                              : QStringLiteral("X11")));
    if (!desktop->isTrusted()) {
        say(QStringLiteral("Typing is not available: ") + desktop->whyUntrusted());
        return 1;
    }
    say(QStringLiteral("Window list: %1")
            .arg(desktop->listsApplications() ? QStringLiteral("yes") : QStringLiteral("no")));
    // Set before the first action, so that a notice it causes is printed.
    desktop->setNoticeHandler(
        [](const QString& notice) { say(QStringLiteral("Notice: ") + notice); });
    // The tracker is given the same desktop that the actions type through, before shared() is
    // first used here. The pointer is borrowed; desktop is declared ahead of the clock and the
    // actions, so it is destroyed after them.
    FrontmostAppTracker::setSharedDesktop(desktop.get());
    FrontmostAppTracker& tracker = FrontmostAppTracker::shared();
    EventLoopClock clock;
    TypeActions actions(*desktop, clock, tracker);

    QLabel standIn(QStringLiteral("Veilnote stand-in: the typing actions run from here."));
    standIn.setWindowTitle(QStringLiteral("Veilnote typing trial"));
    standIn.setMargin(40);
    standIn.show();
    // True while a window of this process has the keyboard. The target is another process, so this
    // turns false when it takes over.
    auto ownActive = [&] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
    waitFor(ownActive, 5);

    // The folder is removed when main returns. The target gets the file's path as its only
    // argument, and the file is read back to see what arrived.
    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received.txt"));
    QProcess target;
    target.start(QString::fromLocal8Bit(argv[1]), {received});
    say(QStringLiteral("1. A window \"typing target\" opens and takes the keyboard (click into "
                       "it if it does not)."));
    // Thirty seconds, since a person may have to click.
    if (!waitFor([&] { return !ownActive(); }, 30)) {
        say(QStringLiteral("   The target never took the keyboard."));
        return 1;
    }
    say(QStringLiteral("2. Back to the stand-in window (click it if it does not come forward)."));
    standIn.raise();
    standIn.activateWindow();
    // A desktop may ignore a window that raises itself, so the session's desktop is asked as well.
    // If its list does not hold this program, nothing is activated and the click is left to the
    // person.
    for (const RunningApplication& running : desktop->runningApplications()) {
        if (running.identifier == desktop->ownIdentifier()) {
            desktop->activate(running);
        }
    }
    if (!waitFor(ownActive, 30)) {
        say(QStringLiteral("   The stand-in never came back."));
        return 1;
    }
    say(QStringLiteral("   Previous application: %1")
            .arg(tracker.previousApp() ? tracker.previousApp()->identifier
                                       : QStringLiteral("none")));

    // Mixes accented letters, a currency sign, Japanese, an emoji that takes two UTF-16 units, a
    // tab and line breaks, including one at the end. The comparison is exact, so losing only that
    // last break counts as a failure.
    const QString text =
        QString::fromUtf8("Grüße, Łódź € 日本 🙂\nsecond line\twith a tab\n");
    say(QStringLiteral("3. Type to previous application: %1")
            .arg(QLatin1String(nameOf(run(actions, text, std::nullopt, false)))));
    // The action can answer before the target has saved what it received. If the wait runs out,
    // whatever has arrived is still reported.
    waitFor([&] { return contentsOf(received) == text; }, 5);
    const QString arrived = contentsOf(received);
    say(QStringLiteral("   The target holds %1")
            .arg(arrived == text ? QStringLiteral("exactly the text.")
                                 : QStringLiteral("\"%1\", not the "
                                                  "text.")
                                       .arg(arrived)));
    // Only the answer is printed. The target's text was read before this step, so the browser's
    // result does not change the exit status.
    say(QStringLiteral("4. Type plus Tab into the browser: %1")
            .arg(QLatin1String(nameOf(run(actions, text, FollowKey::tab, true)))));
    // Leaves the event loop time for late answers before the settings are read again.
    QTest::qWait(1500);
    const bool hasToken =
        !QSettings().value(QStringLiteral("typing/remoteDesktopRestoreToken")).toString().isEmpty();
    // Without a kept approval, step 5 prints nothing.
    if (hasToken) {
        say(hadToken ? QStringLiteral("5. The portal's approval was reused (no dialog expected).")
                     : QStringLiteral("5. The portal's approval is kept: run again, no dialog "
                                      "should show."));
    }
    // Waits for the process to end, so that it is gone before its QProcess and the folder are
    // destroyed.
    target.kill();
    target.waitForFinished();
    // Success means that step 3 delivered the exact text.
    return arrived == text ? 0 : 1;
}
