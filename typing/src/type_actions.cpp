/*
 * Carries a text into another application through a chain of checks, each of which can end the
 * action with an outcome. The typing actions first test the desktop, the target and the text;
 * whenReady then checks the characters, prepares the desktop and waits for modifier keys to be
 * released before the typing step runs. The path to the previous application also activates its
 * target and polls for focus, while the browser path names its target to the desktop. Waits are
 * callbacks that hold this object's address, so it must outlive a running action, as must its
 * desktop and clock.
 */
#include "veilnote/typing/type_actions.h"

#include <QList>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <new>

namespace veilnote::typing {

// Returns at once; the work runs later from the calling thread's event loop, so without a running
// loop it never runs.
void EventLoopClock::schedule(std::chrono::milliseconds delay, std::function<void()> work) {
    QTimer::singleShot(delay, std::move(work));
}

Clock& eventLoopClock() {
    static EventLoopClock clock;
    return clock;
}

QString selectedText(const QString& plain, const TextSelection& selection) {
    TextSelection ranges = selection;
    std::sort(ranges.begin(), ranges.end(),
              [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
    QString text;
    for (const TextRange& range : ranges) {
        // Ranges are cut to the text: in "hello", start 3 with length 10 gives "lo", and a
        // negative length gives nothing. Overlapping ranges are not merged, so their common part
        // appears twice.
        const qsizetype start = std::clamp<qsizetype>(range.start, 0, plain.size());
        const qsizetype end =
            std::clamp<qsizetype>(range.start + range.length, start, plain.size());
        text += plain.mid(start, end - start);
    }
    return text;
}

std::u32string unicodeScalars(const QString& text) {
    // toUcs4 pairs surrogates and turns unpaired ones into U+FFFD.
    const QList<uint> scalars = text.toUcs4();
    return std::u32string(scalars.begin(), scalars.end());
}

namespace {
Desktop* sharedDesktop = nullptr;
} // namespace

FrontmostAppTracker::FrontmostAppTracker(Desktop& desktop) : desktop_(desktop) {
    desktop_.setActivationHandler([this](const RunningApplication& app) { activated(app); });
}

FrontmostAppTracker::~FrontmostAppTracker() {
    // The handler captured this object, so it is taken back before the object goes.
    desktop_.setActivationHandler({});
}

// Keeps the pointer without owning it. Only the first call of shared() reads it; setting another
// desktop later does not move the existing tracker.
void FrontmostAppTracker::setSharedDesktop(Desktop* desktop) {
    sharedDesktop = desktop;
}

FrontmostAppTracker& FrontmostAppTracker::shared() {
    // Created once, safely against concurrent first calls, and never destroyed: it lives as long
    // as the process, and no exit-time destructor may reach a desktop that is already gone.
    alignas(FrontmostAppTracker) static unsigned char storage[sizeof(FrontmostAppTracker)];
    static FrontmostAppTracker* const tracker = ::new (storage) FrontmostAppTracker(*sharedDesktop);
    return *tracker;
}

void FrontmostAppTracker::activated(const RunningApplication& app) {
    // This application's own activation is skipped, so going from a browser to the editor leaves
    // the browser as the previous application.
    if (app.window == 0 || app.identifier == desktop_.ownIdentifier()) {
        return;
    }
    previousApp_ = app;
}

// Each inner list holds the names of one browser; the order of the outer list is the priority.
const QList<QStringList>& browserIdentifiers() {
    // Safari has no Linux build; Chromium comes last.
    static const QList<QStringList> browsers = {
        {QStringLiteral("Google-chrome")},
        {QStringLiteral("firefox"), QStringLiteral("firefox-esr")},
        {QStringLiteral("Chromium")},
    };
    return browsers;
}

TypeActions::TypeActions(Desktop& desktop, Clock& clock, FrontmostAppTracker& tracker)
    : desktop_(desktop), clock_(clock), tracker_(tracker) {}

namespace {

// Callers may leave `done` out, and calling an empty std::function throws.
void report(const TypeDone& done, TypeOutcome outcome) {
    if (done) {
        done(TypeResult{outcome, {}});
    }
}

} // namespace

void TypeActions::whenReady(const std::u32string& scalars, const TypeDone& done,
                            std::function<void()> go) {
    // Nothing of a text goes out unless all of it can.
    if (std::u32string missing = desktop_.untypable(scalars); !missing.empty()) {
        if (done) {
            done(TypeResult{TypeOutcome::cannotType, std::move(missing)});
        }
        return;
    }
    // `go` is moved out of the closure when the desktop is ready, so a desktop must not call
    // ready(true) twice.
    desktop_.prepare([this, done, go = std::move(go)](bool ready) mutable {
        if (!ready) {
            report(done, TypeOutcome::refused);
            return;
        }
        afterModifiers(clock_.now(), done, std::move(go));
    });
}

void TypeActions::afterModifiers(std::chrono::steady_clock::time_point start, const TypeDone& done,
                                 std::function<void()> go) {
    // The Ctrl and Shift of the shortcut that started the action are often still down: keys
    // typed with them held arrive as shortcuts in the target.
    if (!desktop_.modifiersHeld()) {
        go();
        return;
    }
    // Tested after the keys, so a release seen at the last poll still types. `start` is passed on
    // unchanged, which makes the 2000 ms cover the whole wait and not each poll.
    if (clock_.now() - start >= modifierDeadline) {
        report(done, TypeOutcome::modifiersHeld);
        return;
    }
    clock_.schedule(pollInterval, [this, start, done, go = std::move(go)]() mutable {
        afterModifiers(start, done, std::move(go));
    });
}

void TypeActions::typeToPreviousApp(const QString& text, const TypeDone& done) {
    if (!desktop_.isTrusted()) {
        report(done, TypeOutcome::untrusted);
        return;
    }
    // A copy, because the tracker's record can change while the action waits for approval or for
    // keys to be released.
    const std::optional<RunningApplication> target = tracker_.previousApp();
    if (!target) {
        report(done, TypeOutcome::noPreviousApp);
        return;
    }
    std::u32string scalars = unicodeScalars(text);
    // Nothing selected: nothing at all happens, no application comes forward.
    if (scalars.empty()) {
        report(done, TypeOutcome::nothingSelected);
        return;
    }
    auto activateAndType = [this, target = *target, scalars, done] {
        desktop_.activate(target);
        // The second allowed for coming forward starts here, so time spent on approval or held
        // modifiers does not use it up.
        const auto start = clock_.now();
        waitUntilFrontmost(target, start, activationDeadline,
                           [this, scalars, done](bool frontmost) {
                               // The text goes only where the user meant it to go.
                               if (!frontmost) {
                                   report(done, TypeOutcome::neverCameForward);
                               } else {
                                   // No target means the focused window, which the wait has just
                                   // found to be the right one.
                                   desktop_.typeText(scalars, std::nullopt);
                                   report(done, TypeOutcome::typed);
                               }
                           });
    };
    whenReady(scalars, done, std::move(activateAndType));
}

void TypeActions::typeToBrowser(const QString& text, std::optional<FollowKey> key,
                                const TypeDone& done) {
    if (!desktop_.isTrusted()) {
        report(done, TypeOutcome::untrusted);
        return;
    }
    if (!desktop_.listsApplications()) {
        report(done, TypeOutcome::cannotPickBrowser);
        return;
    }
    const std::optional<RunningApplication> browser = firstRunningBrowser();
    if (!browser) {
        report(done, TypeOutcome::noBrowser);
        return;
    }
    std::u32string scalars = unicodeScalars(text);
    // Nothing selected: not even the key is pressed.
    if (scalars.empty()) {
        report(done, TypeOutcome::nothingSelected);
        return;
    }
    // The closure owns copies of the text and the browser, since it may run after this call has
    // returned. The key goes last, so that it follows the whole text.
    whenReady(scalars, done, [this, scalars, key, browser = *browser, done] {
        desktop_.typeText(scalars, browser);
        if (key) {
            desktop_.pressKey(*key, browser);
        }
        report(done, TypeOutcome::typed);
    });
}

std::optional<RunningApplication> TypeActions::firstRunningBrowser() {
    const QList<RunningApplication> running = desktop_.runningApplications();
    // Priority outranks window order: with Chromium listed before firefox-esr, Firefox is
    // returned.
    for (const QStringList& names : browserIdentifiers()) {
        for (const RunningApplication& app : running) {
            for (const QString& name : names) {
                if (app.identifier.compare(name, Qt::CaseInsensitive) == 0) {
                    return app;
                }
            }
        }
    }
    return std::nullopt;
}

void TypeActions::waitUntilFrontmost(const RunningApplication& app,
                                     std::chrono::steady_clock::time_point start,
                                     std::chrono::milliseconds deadline,
                                     std::function<void(bool)> completion) {
    const std::optional<RunningApplication> frontmost = desktop_.frontmostApplication();
    // The process is compared, not the window, so another window of the same application can be in
    // front. Focus is required as well, because keys go to whichever window holds it.
    if (frontmost && frontmost->processIdentifier == app.processIdentifier &&
        desktop_.holdsInputFocus(app)) {
        completion(true);
        return;
    }
    // The first check happens at once, before any delay. At exactly the deadline the wait ends
    // with false.
    if (clock_.now() - start < deadline) {
        clock_.schedule(pollInterval,
                        [this, app, start, deadline, completion = std::move(completion)] {
                            waitUntilFrontmost(app, start, deadline, completion);
                        });
        return;
    }
    completion(false);
}

} // namespace veilnote::typing
