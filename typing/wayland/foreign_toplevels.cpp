/*
 * Keeps a list of open windows from the events of a wlroots compositor and brings one forward on
 * request. The manager announces a window through added, which stores an entry and hands its
 * address to the handle's listener. Identifier and state events fill only the entry's pending
 * part; the done event makes them current together through settled, and closed removes the entry.
 */
#include "foreign_toplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

namespace veilnote::typing::wayland {
namespace {

using Toplevel = ForeignToplevels::Toplevel;

// The data is the address of the entry stored by added, so an entry must not move while its handle
// lives.
Toplevel& of(void* data) {
    return *static_cast<Toplevel*>(data);
}

// Events are matched to functions by position, and libwayland aborts on a null one, so unused
// events get empty functions.
const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    // title
    [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    // app_id
    [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        of(data).pending.appId = QString::fromUtf8(appId);
    },
    // output_enter, output_leave
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    // state
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        // Each event carries the full set of states, so a missing entry means inactive. The array
        // size is in bytes: 8 bytes are two states.
        bool activated = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        }
        of(data).pending.activated = activated;
    },
    // done
    [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        Toplevel& toplevel = of(data);
        toplevel.list->settled(toplevel);
    },
    // closed
    [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        Toplevel& toplevel = of(data);
        toplevel.list->closed(toplevel);
    },
    // parent
    [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

} // namespace

ForeignToplevels::ForeignToplevels(WaylandConnection& connection,
                                   zwlr_foreign_toplevel_manager_v1* manager)
    : connection_(connection), manager_(manager) {
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {&ForeignToplevels::added,
                                                                       &ForeignToplevels::finished};
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
    connection_.flush();
}

ForeignToplevels::~ForeignToplevels() {
    toplevels_.forEachHandle(zwlr_foreign_toplevel_handle_v1_destroy);
    // Null once finished has run, which has then destroyed the manager already.
    if (manager_ != nullptr) {
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    }
    connection_.flush();
}

void ForeignToplevels::added(void* data, zwlr_foreign_toplevel_manager_v1*,
                             zwlr_foreign_toplevel_handle_v1* handle) {
    auto* list = static_cast<ForeignToplevels*>(data);
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener,
                                                 &list->toplevels_.add(list, handle));
}

void ForeignToplevels::finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    auto* list = static_cast<ForeignToplevels*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(list->manager_);
    // Keeps the destructor from stopping and destroying the manager a second time.
    list->manager_ = nullptr;
}

void ForeignToplevels::settled(Toplevel& toplevel) {
    // The identifier is set first, so that setActive already sees the new one.
    toplevel.appId = toplevel.pending.appId;
    toplevels_.setActive(toplevel, toplevel.pending.activated);
}

void ForeignToplevels::closed(Toplevel& toplevel) {
    // The handle goes before the entry, which holds the only pointer used here to reach it.
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    toplevels_.erase(toplevel);
}

void ForeignToplevels::activate(const RunningApplication& app) {
    // An application without a handle in the list is left alone. The flush sends the request now
    // instead of leaving it buffered.
    if (auto* handle = toplevels_.handleOf(app)) {
        zwlr_foreign_toplevel_handle_v1_activate(handle, connection_.seat());
        connection_.flush();
    }
}

} // namespace veilnote::typing::wayland
