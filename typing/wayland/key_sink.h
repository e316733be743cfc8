// Where a Wayland desktop's key strokes go, and where it learns about windows: small interfaces
// with one implementation for each kind of compositor.
#pragma once

#include "veilnote/typing/desktop.h"
#include "xkb_keymap.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace veilnote::typing::wayland {

// Types keysyms into the window that has the keyboard focus. Jobs are typed one after the
// other; `done` follows each (typed is false when the job could not be typed).
class KeySink {
public:
    virtual ~KeySink() = default;
    // Gets ready to type (the desktop's approval); `ready(false)` when it will not.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void prepare(std::function<void(bool ready)> ready) { ready(true); }
    // The keysyms of these that cannot be typed, each once.
    virtual std::vector<Keysym> untypable(const std::vector<Keysym>& keysyms) const = 0;
    virtual void type(std::vector<Keysym> keysyms, std::function<void(bool typed)> done) = 0;
    // Whether a job's `done` proves that its keys have reached the window that had the keyboard
    // (the compositor has handed them out): only then may the keyboard move on after a job, back
    // to Veilnote, say, without a late key landing there.
    virtual bool confirmsDelivery() const = 0;
    // Something to say later, on its own (a refused permission), in the user's words.
    virtual void setNoticeHandler(std::function<void(const QString&)> handler) = 0;
};

// Other applications' windows: which one is active, activating one, and each activation.
class WindowList {
public:
    virtual ~WindowList() = default;
    virtual bool listsWindows() const = 0;
    virtual std::optional<RunningApplication> active() const = 0;
    virtual QList<RunningApplication> all() const = 0;
    virtual void activate(const RunningApplication& app) = 0;
    virtual void setActivationHandler(std::function<void(const RunningApplication&)> handler) = 0;
};

} // namespace veilnote::typing::wayland
