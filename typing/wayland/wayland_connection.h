// A connection of our own to the Wayland compositor, next to the one the toolkit keeps for the
// windows: the globals the typing backends bind (seat, virtual keyboard, toplevel lists), events
// read through the event loop, and round trips that wait without blocking.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace veilnote::typing::wayland {

class WaylandConnection : public QObject {
public:
    // The compositor of WAYLAND_DISPLAY, with its globals known; nothing when there is none.
    static std::unique_ptr<WaylandConnection> open();
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }

    // The version the compositor offers of a global, if it offers it.
    std::optional<std::uint32_t> versionOf(const char* interfaceName) const;
    // Binds a global at up to `version`; null when it is not offered.
    void* bind(const wl_interface* interface, std::uint32_t version);

    // Runs `done` once the compositor has handled every request sent so far (and the client has
    // read every event it sent before that), without waiting on the event loop.
    void afterRoundTrip(std::function<void()> done);
    // Sends what is buffered.
    void flush();

private:
    struct Global {
        std::uint32_t name;
        std::string interface;
        std::uint32_t version;
    };
    explicit WaylandConnection(wl_display* display);
    void readEvents();
    static void announce(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void withdraw(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::vector<Global> globals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace veilnote::typing::wayland
