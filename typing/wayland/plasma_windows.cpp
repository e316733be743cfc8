/*
 * Mirrors the compositor's windows in a table, fed by protocol events. The management listener
 * turns each announcement into a window proxy and passes it to add(), which makes a table entry
 * and hands its address to the window listener; later events use that address to reach the entry
 * and, through its list pointer, this object. Proxies are destroyed here, through release(), both
 * when a window is unmapped and when the whole list goes.
 */
#include "plasma_windows.h"

#include "plasma-window-management-client-protocol.h"

#include <wayland-client.h>

namespace veilnote::typing::wayland {
namespace {

using Window = PlasmaWindows::Window;

// Versions from which the protocol names windows by uuid rather than by number.
constexpr std::uint32_t uuidVersion = 13;

// The data pointer is the address of a table entry, registered in add(). Entries must therefore
// stay where they are in memory for as long as their proxy can deliver events.
Window& of(void* data) {
    return *static_cast<Window*>(data);
}

// Fills the slots of events that are not used, since libwayland aborts when an event arrives for a
// null listener function. The argument types must match the event's signature.
template <class... Args> void ignore(void*, org_kde_plasma_window*, Args...) {}

// Slots are matched to events by position, so they must keep the protocol's order.
const org_kde_plasma_window_listener windowListener = {
    &ignore<const char*>, // title_changed
    [](void* data, org_kde_plasma_window*, const char* appId) {
        of(data).appId = QString::fromUtf8(appId);
    },
    [](void* data, org_kde_plasma_window*, std::uint32_t flags) {
        Window& window = of(data);
        window.list->stateChanged(window, flags);
    },
    &ignore<std::int32_t>, // virtual_desktop_changed
    &ignore<const char*>,  // themed_icon_name_changed
    [](void* data, org_kde_plasma_window*) {
        Window& window = of(data);
        window.list->unmapped(window);
    },
    &ignore<>,                                                         // initial_state
    &ignore<org_kde_plasma_window*>,                                   // parent_window
    &ignore<std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>, // geometry
    &ignore<>,                                                         // icon_changed
    &ignore<std::uint32_t>,                                            // pid_changed
    &ignore<const char*>,                                              // virtual_desktop_entered
    &ignore<const char*>,                                              // virtual_desktop_left
    &ignore<const char*, const char*>,                                 // application_menu
    &ignore<const char*>,                                              // activity_entered
    &ignore<const char*>,                                              // activity_left
    &ignore<const char*>,                                              // resource_name_changed
};

PlasmaWindows& listOf(void* data) {
    return *static_cast<PlasmaWindows*>(data);
}

const org_kde_plasma_window_management_listener managementListener = {
    [](void*, org_kde_plasma_window_management*, std::uint32_t) {}, // show_desktop_changed
    // window: by number, before the protocol named windows by uuid
    [](void* data, org_kde_plasma_window_management* management, std::uint32_t id) {
        // A window may be announced by both events, and this test keeps it to one entry: version
        // 12 adds it here, while version 13 leaves it to window_with_uuid below.
        if (org_kde_plasma_window_management_get_version(management) < uuidVersion) {
            listOf(data).add(org_kde_plasma_window_management_get_window(management, id));
        }
    },
    [](void*, org_kde_plasma_window_management*, wl_array*) {},   // stacking_order_changed
    [](void*, org_kde_plasma_window_management*, const char*) {}, // stacking_order_uuid_changed
    // window_with_uuid
    [](void* data, org_kde_plasma_window_management* management, std::uint32_t, const char* uuid) {
        listOf(data).add(org_kde_plasma_window_management_get_window_by_uuid(management, uuid));
    },
};

} // namespace

PlasmaWindows::PlasmaWindows(WaylandConnection& connection,
                             org_kde_plasma_window_management* management, std::uint32_t version)
    : connection_(connection), management_(management), version_(version) {
    org_kde_plasma_window_management_add_listener(management_, &managementListener, this);
    connection_.flush();
}

PlasmaWindows::~PlasmaWindows() {
    // The window proxies carry pointers into windows_ and the manager's carries `this`, so all of
    // them are destroyed before the members go.
    windows_.forEachHandle([this](org_kde_plasma_window* window) { release(window); });
    org_kde_plasma_window_management_destroy(management_);
    connection_.flush();
}

void PlasmaWindows::add(org_kde_plasma_window* window) {
    // The entry is created first because its address is the listener's data. Events for the new
    // proxy come only with a later dispatch, so none is missed before the listener is set.
    org_kde_plasma_window_add_listener(window, &windowListener, &windows_.add(this, window));
    connection_.flush();
}

void PlasmaWindows::stateChanged(Window& window, std::uint32_t flags) {
    // The flags hold the window's whole state, so a change in another bit also ends up here and
    // passes the same active value again.
    windows_.setActive(window, (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0);
}

// version_ has to be the version the manager was bound with, as sending a request the bound
// version lacks is a protocol error, which ends the connection. wl_proxy_destroy only frees the
// client's side and sends nothing.
void PlasmaWindows::release(org_kde_plasma_window* window) const {
    // The destroy request came with version 4; before, the proxy just goes.
    if (version_ >= 4) {
        org_kde_plasma_window_destroy(window);
    } else {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(window));
    }
}

void PlasmaWindows::unmapped(Window& window) {
    // The handle is read from the entry, so it must be released before erase() ends the entry.
    release(window.handle);
    windows_.erase(window);
}

void PlasmaWindows::activate(const RunningApplication& app) {
    // An application with no window in the table yields null, and the request is dropped silently.
    if (auto* window = windows_.handleOf(app)) {
        // The first argument selects the bits to change and the second gives their values, so
        // other state is left alone. The table is not touched here: it follows when the compositor
        // reports the new state.
        org_kde_plasma_window_set_state(window, ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE,
                                        ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
        connection_.flush();
    }
}

} // namespace veilnote::typing::wayland
