// What typing needs of the desktop: the applications and which one is active, activation, key
// events, and the time. Implemented for X11 in typing/x11; tests use a recording double.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veilnote::typing {

// An application as the desktop shows it: its process, its top-level window and its identifier
// (on X11 the class part of WM_CLASS).
struct RunningApplication {
    std::int64_t processIdentifier = 0;
    std::uint64_t window = 0;
    QString identifier;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The key pressed after the text by the browser actions.
enum class FollowKey { tab, returnKey };

class Desktop {
public:
    virtual ~Desktop() = default;

    // Whether key events can be posted at all; when not, why (for the status bar).
    virtual bool isTrusted() = 0;
    virtual QString whyUntrusted() = 0;

    // The identifier this application's own windows carry.
    virtual QString ownIdentifier() = 0;
    // Tells the desktop one of this application's windows, where it learns the identifier from.
    virtual void setOwnWindow(std::uint64_t window) { (void)window; }
    // Whether the desktop lists other applications' windows at all (GNOME's Wayland session does
    // not): without a list, no browser can be picked.
    virtual bool listsApplications() { return true; }
    // Receives what the desktop has to say later, on its own (a refused permission, say). By
    // value: the desktops that speak keep it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void setNoticeHandler(std::function<void(const QString&)> /*handler*/) {}

    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Whether the application holds the keyboard focus right now.
    virtual bool holdsInputFocus(const RunningApplication& app) = 0;
    // Top-level applications in the desktop's order.
    virtual QList<RunningApplication> runningApplications() = 0;
    virtual void activate(const RunningApplication& app) = 0;
    // Called for every activation of any application, this one included.
    virtual void setActivationHandler(std::function<void(const RunningApplication&)> handler) = 0;

    // The characters of a text this desktop cannot type, each once, in the order they first
    // appear; empty when it can type them all. A desktop that maps characters onto the user's
    // keyboard layout can type only what that layout holds, and a text typed in part is worse
    // than none (a password, say).
    virtual std::u32string untypable(const std::u32string& scalars) {
        (void)scalars;
        return {};
    }
    // Whether the user still holds a modifier key (Ctrl, Shift, Alt, Super) as this
    // application's keyboard state shows: keys typed meanwhile would arrive as shortcuts.
    virtual bool modifiersHeld() { return false; }
    // Gets the desktop ready to type (asks the user where the desktop wants approval, while this
    // application still has the keyboard); `ready(false)` when it will not type, having said why
    // through the notice handler.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void prepare(std::function<void(bool ready)> ready) { ready(true); }

    // Posts one key press and release per Unicode scalar: into the focused window when there is
    // no target, else into the target application without activating it.
    virtual void typeText(const std::u32string& scalars,
                          const std::optional<RunningApplication>& target) = 0;
    virtual void pressKey(FollowKey key, const RunningApplication& target) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

// The event loop's clock: timers on the main thread.
class EventLoopClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override;
};

// The process's event loop clock, for those given none.
Clock& eventLoopClock();

} // namespace veilnote::typing
