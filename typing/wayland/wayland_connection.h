// A connection to the Wayland compositor for the typing back ends, of one of two kinds:
//   - one of our own, next to the one the toolkit keeps for the windows: the globals the key
//     sinks and window lists bind (virtual keyboard, toplevel lists), events read through the
//     event loop;
//   - the toolkit's own connection, with an event queue of ours: what the compositor tells
//     Veilnote's windows (the keyboard's layout and modifiers) and what only Veilnote's own
//     surfaces can ask for (exporting a window as a dialog's parent).
// Round trips never wait on the event loop.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace veilnote::typing::wayland {

class WaylandConnection : public QObject {
public:
    // The compositor of WAYLAND_DISPLAY, with its globals known; nothing when there is none.
    static std::unique_ptr<WaylandConnection> open();
    // The toolkit's connection, when the application runs as a native Wayland client; nothing
    // otherwise (on XWayland, say).
    static std::unique_ptr<WaylandConnection> ofToolkit();
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }

    // The version the compositor offers of a global, if it offers it.
    std::optional<std::uint32_t> versionOf(const char* interfaceName) const;
    // Binds a global at up to `version`; null when it is not offered. The object's events come
    // through this connection's queue.
    void* bind(const wl_interface* interface, std::uint32_t version);

    // Runs `done` once the compositor has handled every request sent so far (and the client has
    // read every event it sent before that), without waiting on the event loop.
    void afterRoundTrip(std::function<void()> done);
    // Sends what is buffered.
    void flush();
    // Handles the events that have come in; the toolkit's connection does this whenever the
    // toolkit handles input, and callers may ask for it before they read state.
    void dispatch();
    // Waits until the compositor has answered everything sent so far, and handles its events.
    // Blocks: only while setting up, on a compositor that has just answered the toolkit.
    void roundTrip();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Global {
        std::uint32_t name;
        std::string interface;
        std::uint32_t version;
    };
    WaylandConnection(wl_display* display, bool ownsDisplay);
    void knowGlobals();
    void readEvents();
    static void announce(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void withdraw(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_;
    bool ownsDisplay_;
    // On the toolkit's connection: our queue, and the display as a proxy on it.
    wl_event_queue* queue_ = nullptr;
    wl_display* displayOnQueue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::vector<Global> globals_;
    std::unique_ptr<QSocketNotifier> notifier_; // our own connection: read on the event loop
    // The toolkit reads its socket itself, but wakes its event loop only for its own events:
    // while a round trip of ours is out, its answer is looked for on a short timer.
    QTimer waiting_;
    int roundTrips_ = 0;
};

} // namespace veilnote::typing::wayland
