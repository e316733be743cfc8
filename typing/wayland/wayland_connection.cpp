/*
 * Holds a connection to the compositor, either over a socket it opens itself or over the toolkit's
 * wl_display with a private event queue, and collects the announced globals before the constructor
 * returns. A null queue_ marks its own connection, and requests, round trips and dispatching
 * branch on that. On its own connection a socket notifier reads and dispatches events. On the
 * toolkit's, the event filter and, while a round trip is out, a short timer dispatch what the
 * toolkit has already read.
 */
#include "wayland_connection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>

namespace veilnote::typing::wayland {
namespace {

using namespace std::chrono_literals;

// A round trip of our own: the callback's `done` comes after everything sent before it.
struct RoundTrip {
    std::function<void()> done;
    // A wl_callback fires once, so its proxy is destroyed here; the trip stays alive in the local
    // until `done` has returned.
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
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display, true));
}

std::unique_ptr<WaylandConnection> WaylandConnection::ofToolkit() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        return nullptr;
    }
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native == nullptr
                        ? nullptr
                        : static_cast<wl_display*>(native->nativeResourceForIntegration(
                              QByteArrayLiteral("wl_display")));
    if (display == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(display, false));
}

WaylandConnection::WaylandConnection(wl_display* display, bool ownsDisplay)
    : display_(display), ownsDisplay_(ownsDisplay) {
    if (ownsDisplay_) {
        knowGlobals();
        notifier_ =
            std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, this,
                         [this] { readEvents(); });
        // The seat's bind in knowGlobals is only buffered; this sends it and waits until the
        // compositor has processed it.
        wl_display_roundtrip(display_);
        return;
    }
    // Our objects on the toolkit's connection send their events to a queue of ours, so the
    // toolkit never sees them and we never dispatch its own.
    queue_ = wl_display_create_queue(display_);
    // New objects inherit the queue of the proxy they are made from. Setting the queue on display_
    // itself would draw the toolkit's later objects onto ours, so only a wrapper is moved.
    displayOnQueue_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue_), queue_);
    knowGlobals();
    // Our events come in with the toolkit's own (keys, focus): handled as those are, our queue
    // never grows while Veilnote is used.
    QCoreApplication::instance()->installEventFilter(this);
    waiting_.setInterval(5ms);
    QObject::connect(&waiting_, &QTimer::timeout, this, [this] { dispatch(); });
}

// Installed on the application object, so it runs before the receiver handles the event: state fed
// by our queue is brought up to date first. The event itself is passed on unchanged.
bool WaylandConnection::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::ApplicationStateChange:
        dispatch();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// On the toolkit's connection only our queue is dispatched while blocking; a plain round trip
// there would run the toolkit's handlers from inside this call.
void WaylandConnection::roundTrip() {
    if (queue_ != nullptr) {
        wl_display_roundtrip_queue(display_, queue_);
    } else {
        wl_display_roundtrip(display_);
    }
}

void WaylandConnection::knowGlobals() {
    // libwayland keeps the pointer to the listener, not a copy, so it has to outlive the registry.
    static const wl_registry_listener listener = {&WaylandConnection::announce,
                                                  &WaylandConnection::withdraw};
    registry_ = wl_display_get_registry(displayOnQueue_ != nullptr ? displayOnQueue_ : display_);
    wl_registry_add_listener(registry_, &listener, this);
    // The globals are known before anything binds them.
    roundTrip();
    // seat_ stays null when no seat is announced, so users of seat() have to check it.
    if (versionOf("wl_seat")) {
        seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
    }
}

// The notifier goes first so that nothing reads during teardown, then the proxies, then the queue
// they were attached to. The toolkit's display belongs to the toolkit: it is only flushed, never
// disconnected.
WaylandConnection::~WaylandConnection() {
    notifier_.reset();
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (displayOnQueue_ != nullptr) {
        wl_proxy_wrapper_destroy(displayOnQueue_);
    }
    if (queue_ != nullptr) {
        wl_event_queue_destroy(queue_);
    }
    if (ownsDisplay_) {
        wl_display_disconnect(display_);
    } else {
        wl_display_flush(display_);
    }
}

void WaylandConnection::announce(void* data, wl_registry*, std::uint32_t name,
                                 const char* interface, std::uint32_t version) {
    // The interface string belongs to the event, so Global copies it. The numeric name is what
    // bind and withdraw go by.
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

// Asking for more than the announced version is a protocol error, so the version is capped: asking
// for 3 of a global announced at 2 binds 2. The first match is taken, as in versionOf, so both
// speak of the same global if an interface is announced twice.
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
    wl_callback* callback =
        wl_display_sync(displayOnQueue_ != nullptr ? displayOnQueue_ : display_);
    auto finish = [this, done = std::move(done)] {
        // Counted down before `done` runs, so a `done` that starts another trip finds 0 and starts
        // the timer again. With two trips out the count falls 2, 1, 0, and only the second answer
        // stops the timer.
        if (queue_ != nullptr && --roundTrips_ == 0) {
            waiting_.stop();
        }
        done();
    };
    // The C callback takes the trip back and frees it (RoundTrip::finished).
    auto trip = std::make_unique<RoundTrip>(RoundTrip{std::move(finish)});
    wl_callback_add_listener(callback, &roundTripListener, trip.release());
    if (queue_ != nullptr && roundTrips_++ == 0) {
        waiting_.start();
    }
    // Without this the sync request could sit in the client's buffer and its answer would not
    // come.
    flush();
}

void WaylandConnection::flush() {
    wl_display_flush(display_);
}

void WaylandConnection::dispatch() {
    if (queue_ != nullptr) {
        // The toolkit reads the socket; what it read for our queue waits there.
        wl_display_dispatch_queue_pending(display_, queue_);
    } else {
        wl_display_dispatch_pending(display_);
    }
}

void WaylandConnection::readEvents() {
    // Preparing to read fails while events are still queued, so those are dispatched until the
    // queue is empty. The last flush sends the requests that handlers made meanwhile.
    while (wl_display_prepare_read(display_) != 0) {
        wl_display_dispatch_pending(display_);
    }
    wl_display_read_events(display_);
    wl_display_dispatch_pending(display_);
    flush();
}

} // namespace veilnote::typing::wayland
