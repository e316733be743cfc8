/*
 * Implements Desktop on Wayland by pairing a key sink, which types, with a window list, which
 * knows and activates windows. The factory at the end picks the pair by what the compositor
 * announces: virtual keyboard with foreign toplevels first, then the portal's keyboard with either
 * Plasma's window list or OwnFocus, else an unavailable desktop. Text without a target goes
 * straight to the sink. Text with one waits in a queue until its window is active, which is polled
 * on the clock up to a deadline.
 */
#include "veilnote/typing/wayland_desktop.h"
#include "veilnote/typing/typing_text.h"

#include "foreign_toplevels.h"
#include "own_focus.h"
#include "plasma-window-management-client-protocol.h"
#include "plasma_windows.h"
#include "portal_keyboard.h"
#include "seat_keyboard.h"
#include "veilnote/typing/unavailable_desktop.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "virtual_keyboard_sink.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <deque>

namespace veilnote::typing {
namespace {

using namespace std::chrono_literals;
using wayland::Keysym;

// How often a target is looked at, and how long it has to come forward: about 50 looks, one each
// 20 ms over 1000 ms.
constexpr auto targetPoll = 20ms;
constexpr auto targetDeadline = 1000ms;

class WaylandDesktop final : public QObject, public Desktop {
public:
    // `toolkit` may be null, and modifiersHeld branches on that; the keyboard, keys and windows
    // are used without a check and have to be set.
    WaylandDesktop(std::unique_ptr<wayland::WaylandConnection> connection,
                   std::unique_ptr<wayland::WaylandConnection> toolkit,
                   std::unique_ptr<wayland::SeatKeyboard> keyboard,
                   std::unique_ptr<wayland::KeySink> keys,
                   std::unique_ptr<wayland::WindowList> windows, Clock& clock)
        : clock_(clock), connection_(std::move(connection)), toolkit_(std::move(toolkit)),
          keyboard_(std::move(keyboard)), keys_(std::move(keys)), windows_(std::move(windows)) {}

    bool isTrusted() override { return true; }
    QString whyUntrusted() override { return {}; }
    // Qt gives its Wayland windows this name as their app_id, so it can be compared with the
    // identifiers of listed windows.
    QString ownIdentifier() override { return QGuiApplication::desktopFileName(); }
    bool listsApplications() override { return windows_->listsWindows(); }

    std::optional<RunningApplication> frontmostApplication() override { return windows_->active(); }
    // The active toplevel is the one with the keyboard: compositors give both together.
    bool holdsInputFocus(const RunningApplication& app) override {
        // In the window table processIdentifier is a number given to each window, not a process
        // id, so two windows of one program are told apart. With no active window the answer is
        // false.
        const auto active = windows_->active();
        return active && active->processIdentifier == app.processIdentifier;
    }
    QList<RunningApplication> runningApplications() override { return windows_->all(); }
    void activate(const RunningApplication& app) override { windows_->activate(app); }
    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        windows_->setActivationHandler(std::move(handler));
    }
    void setNoticeHandler(std::function<void(const QString&)> handler) override {
        keys_->setNoticeHandler(std::move(handler));
    }

    // Works on keysyms and maps back by index, as keysyms[i] belongs to scalars[i]. Each character
    // is returned once, in order of first appearance: if the sink lacks only the keysym of é,
    // "éaé" gives "é".
    std::u32string untypable(const std::u32string& scalars) override {
        std::vector<Keysym> keysyms;
        keysyms.reserve(scalars.size());
        for (const char32_t scalar : scalars) {
            keysyms.push_back(wayland::keysymFor(scalar));
        }
        const std::vector<Keysym> missing = keys_->untypable(keysyms);
        std::u32string characters;
        for (std::size_t i = 0; i < scalars.size(); ++i) {
            if (std::find(missing.begin(), missing.end(), keysyms[i]) != missing.end() &&
                characters.find(scalars[i]) == std::u32string::npos) {
                characters += scalars[i];
            }
        }
        return characters;
    }

    bool modifiersHeld() override {
        // Without the toolkit's connection keyboard_ listens on our own, which is not told the
        // modifiers, so the toolkit is asked instead. Only Shift, Control, Alt and Meta count
        // there; the keypad flag, for one, is masked out.
        if (toolkit_) {
            return keyboard_->modifiersHeld();
        }
        // On XWayland the toolkit asks the X server, which sees the same keyboard.
        return (QGuiApplication::queryKeyboardModifiers() &
                (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
               0;
    }

    void prepare(std::function<void(bool)> ready) override { keys_->prepare(std::move(ready)); }

    void typeText(const std::u32string& scalars,
                  const std::optional<RunningApplication>& target) override {
        std::vector<Keysym> keysyms;
        keysyms.reserve(scalars.size());
        for (const char32_t scalar : scalars) {
            keysyms.push_back(wayland::keysymFor(scalar));
        }
        deliver(std::move(keysyms), target);
    }

    // Takes the same queue as targeted text, so the key cannot overtake text that is still waiting
    // for its window. Any key other than tab is sent as Return.
    void pressKey(FollowKey key, const RunningApplication& target) override {
        deliver({wayland::keysymFor(key == FollowKey::tab ? U'\t' : U'\n')}, target);
    }

private:
    // One typing job. It holds copies, since it can wait in the queue long after the caller's
    // arguments are gone.
    struct Targeted {
        RunningApplication target;
        std::vector<Keysym> keysyms;
    };

    // Without a target the keysyms skip the queue and go to whatever has the keyboard.
    void deliver(std::vector<Keysym> keysyms, const std::optional<RunningApplication>& target) {
        if (!target) {
            keys_->type(std::move(keysyms), {});
            return;
        }
        targeted_.push_back({*target, std::move(keysyms)});
        // Only a job that finds the queue empty starts a run. Otherwise an earlier job is still
        // waiting for its window, and the run under way reaches this one in turn.
        if (targeted_.size() == 1) {
            runTargeted();
        }
    }

    // A key stroke reaches only the window with the keyboard: a target is activated first, and
    // typed into only once it is active, within the deadline, or not at all. Then the keyboard
    // goes back where it was.
    void runTargeted() {
        // Each pass takes one step for the front job: active means type it, no deadline yet means
        // activate it, past the deadline means drop it, and otherwise look again later. deadline_
        // is set only while the front job waits for its window, so every way out of that wait
        // resets it.
        if (targeted_.empty()) {
            return;
        }
        const Targeted& job = targeted_.front();
        if (holdsInputFocus(job.target)) {
            deadline_.reset();
            // Moved out before the pop, which ends the life of what `job` refers to.
            Targeted done = std::move(targeted_.front());
            targeted_.pop_front();
            // Counted before the call, so a callback made from within type() would find its own
            // job in the count.
            ++typing_;
            keys_->type(std::move(done.keysyms), [this](bool) {
                // The keyboard goes back only after the last job: with two handed over, typing_
                // falls 2, 1, 0 and only the step to 0 can activate returnTo_. Jobs still queued
                // hold it back too, as they need their own window active.
                if (--typing_ == 0 && targeted_.empty() && returnTo_) {
                    windows_->activate(*returnTo_);
                    returnTo_.reset();
                }
            });
            // While the window stays active, a next job for it needs no activation and is typed in
            // the same pass.
            if (!targeted_.empty()) {
                runTargeted();
            }
            return;
        }
        const auto now = clock_.now();
        // First look at this job: the window is asked forward once, and later polls only check
        // whether it came.
        if (!deadline_) {
            // The keyboard comes back only where the keys provably reached the target before:
            // otherwise the last of them would land in Veilnote's own document.
            if (keys_->confirmsDelivery()) {
                // Has to be read before the activation below changes which window is active.
                returnTo_ = windows_->active();
            }
            windows_->activate(job.target);
            deadline_ = now + targetDeadline;
            pollLater();
            return;
        }
        // Focus was checked above, so a window that is active at this last look still gets its
        // text.
        if (now >= *deadline_) {
            // Never came forward: nothing of its text goes anywhere.
            const std::int64_t lost = job.target.processIdentifier;
            // Jobs in a row for the same target go together, so a Tab or Return queued behind the
            // text is not sent without it. With A, A, B queued and A lost, B remains and gets a
            // deadline of its own.
            while (!targeted_.empty() && targeted_.front().target.processIdentifier == lost) {
                targeted_.pop_front();
            }
            deadline_.reset();
            runTargeted();
            return;
        }
        pollLater();
    }

    void pollLater() {
        // The weak pointer is tested before `this` is used: alive_ goes with the desktop, so a
        // poll firing later does nothing.
        clock_.schedule(targetPoll, [this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) {
                runTargeted();
            }
        });
    }

    Clock& clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for polls after we are gone
    // Declared first, so the objects using them go before them.
    std::unique_ptr<wayland::WaylandConnection> connection_;
    std::unique_ptr<wayland::WaylandConnection> toolkit_; // null on XWayland
    std::unique_ptr<wayland::SeatKeyboard> keyboard_;
    std::unique_ptr<wayland::KeySink> keys_;
    std::unique_ptr<wayland::WindowList> windows_;
    // A job leaves from the front, when it is handed to the sink or given up.
    std::deque<Targeted> targeted_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    // The window that was active before a target was activated; set only with a sink that confirms
    // delivery.
    std::optional<RunningApplication> returnTo_;
    int typing_ = 0; // targeted jobs handed to the keys, not typed yet
};

} // namespace

std::unique_ptr<Desktop> openWaylandDesktop(const QDBusConnection& sessionBus, Clock& clock) {
    auto connection = wayland::WaylandConnection::open();
    if (!connection) {
        return unavailableDesktop(
            typingText(QT_TRANSLATE_NOOP("Veilnote", "typing needs the Wayland compositor")));
    }
    // The keyboard as Veilnote's windows see it; from our own connection where the toolkit's
    // is out of reach (the layout then, but not the modifiers).
    auto toolkit = wayland::WaylandConnection::ofToolkit();
    auto keyboard = std::make_unique<wayland::SeatKeyboard>(toolkit ? *toolkit : *connection);
    // All three are checked before anything is bound, so neither bind below comes back null and a
    // compositor with only one of the two protocols falls through to the portal.
    if (connection->seat() != nullptr &&
        connection->versionOf(zwp_virtual_keyboard_manager_v1_interface.name) &&
        connection->versionOf(zwlr_foreign_toplevel_manager_v1_interface.name)) {
        auto* keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            connection->bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
        auto* toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            connection->bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
        // Both are built while `connection` still holds the pointer. Moving it afterwards leaves
        // the connection object where it is, so references to it stay valid.
        auto keys = std::make_unique<wayland::VirtualKeyboardSink>(*connection, keyboards);
        auto windows = std::make_unique<wayland::ForeignToplevels>(*connection, toplevels);
        return std::make_unique<WaylandDesktop>(std::move(connection), std::move(toolkit),
                                                std::move(keyboard), std::move(keys),
                                                std::move(windows), clock);
    }
    if (!wayland::PortalKeyboard::isOffered(sessionBus)) {
        return unavailableDesktop(
            typingText(QT_TRANSLATE_NOOP("Veilnote", "no way to type on this Wayland desktop")));
    }
    // The variable is a colon-separated list, so whole entries are compared: "KDE" selects
    // kdeReach, while "ubuntu:GNOME", an unset variable or another desktop selects gnomeReach.
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                         .split(QLatin1Char(':'))
                         .contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    auto keys = std::make_unique<wayland::PortalKeyboard>(
        sessionBus, *keyboard, kde ? wayland::kdeReach : wayland::gnomeReach, toolkit.get());
    std::unique_ptr<wayland::WindowList> windows;
    if (const auto version =
            connection->versionOf(org_kde_plasma_window_management_interface.name)) {
        // No newer than the protocol we were built with: its events beyond it have no handler.
        const std::uint32_t bound = std::min(
            *version,
            static_cast<std::uint32_t>(org_kde_plasma_window_management_interface.version));
        auto* management = static_cast<org_kde_plasma_window_management*>(
            connection->bind(&org_kde_plasma_window_management_interface, bound));
        windows = std::make_unique<wayland::PlasmaWindows>(*connection, management, bound);
    } else {
        windows = std::make_unique<wayland::OwnFocus>(QGuiApplication::desktopFileName(), clock);
    }
    return std::make_unique<WaylandDesktop>(std::move(connection), std::move(toolkit),
                                            std::move(keyboard), std::move(keys),
                                            std::move(windows), clock);
}

} // namespace veilnote::typing
