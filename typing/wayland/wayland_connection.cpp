#include "wayland_connection.h"

#include <wayland-client.h>

#include <algorithm>

namespace veilnote::typing::wayland {
namespace {

// A round trip of our own: the callback's `done` comes after everything sent before it.
struct RoundTrip {
    std::function<void()> done;
    static void finished(void* data, wl_callback* callback, std::uint32_t) {
        std::unique_ptr<RoundTrip> trip(static_cast<RoundTrip*>(data));
        wl_callback_destroy(callback);
        trip->done();
    }
};
const wl_callback_listener roundTripListener = {&RoundTrip::finished};

} // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
    static const wl_registry_listener listener = {&WaylandConnection::announce,
                                                  &WaylandConnection::withdraw};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // The globals are known before anything binds them.
    wl_display_roundtrip(display_);
    if (versionOf("wl_seat")) {
        seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
    }
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    wl_display_roundtrip(display_);
}

WaylandConnection::~WaylandConnection() {
    notifier_.reset();
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    wl_display_disconnect(display_);
}

void WaylandConnection::announce(void* data, wl_registry*, std::uint32_t name,
                                 const char* interface, std::uint32_t version) {
    static_cast<WaylandConnection*>(data)->globals_.push_back({name, interface, version});
}

void WaylandConnection::withdraw(void* data, wl_registry*, std::uint32_t name) {
    auto& globals = static_cast<WaylandConnection*>(data)->globals_;
    globals.erase(std::remove_if(globals.begin(), globals.end(),
                                 [name](const Global& g) { return g.name == name; }),
                  globals.end());
}

std::optional<std::uint32_t> WaylandConnection::versionOf(const char* interfaceName) const {
    for (const Global& global : globals_) {
        if (global.interface == interfaceName) {
            return global.version;
        }
    }
    return std::nullopt;
}

void* WaylandConnection::bind(const wl_interface* interface, std::uint32_t version) {
    for (const Global& global : globals_) {
        if (global.interface == interface->name) {
            return wl_registry_bind(registry_, global.name, interface,
                                    std::min(version, global.version));
        }
    }
    return nullptr;
}

void WaylandConnection::afterRoundTrip(std::function<void()> done) {
    wl_callback* callback = wl_display_sync(display_);
    // The C callback takes the trip back and frees it (RoundTrip::finished).
    auto trip = std::make_unique<RoundTrip>(RoundTrip{std::move(done)});
    wl_callback_add_listener(callback, &roundTripListener, trip.release());
    flush();
}

void WaylandConnection::flush() {
    wl_display_flush(display_);
}

void WaylandConnection::readEvents() {
    while (wl_display_prepare_read(display_) != 0) {
        wl_display_dispatch_pending(display_);
    }
    wl_display_read_events(display_);
    wl_display_dispatch_pending(display_);
    flush();
}

} // namespace veilnote::typing::wayland
