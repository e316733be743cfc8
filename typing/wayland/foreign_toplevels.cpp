#include "foreign_toplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>

namespace veilnote::typing::wayland {
namespace {

using Toplevel = ForeignToplevels::Toplevel;

Toplevel& of(void* data) {
    return *static_cast<Toplevel*>(data);
}

const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    // title
    [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    // app_id
    [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        of(data).pendingAppId = QString::fromUtf8(appId);
    },
    // output_enter, output_leave
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    // state
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        bool activated = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        }
        of(data).pendingActivated = activated;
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
    for (const auto& toplevel : toplevels_) {
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    }
    if (manager_ != nullptr) {
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    }
    connection_.flush();
}

void ForeignToplevels::added(void* data, zwlr_foreign_toplevel_manager_v1*,
                             zwlr_foreign_toplevel_handle_v1* handle) {
    auto* list = static_cast<ForeignToplevels*>(data);
    list->toplevels_.push_back(
        std::make_unique<Toplevel>(Toplevel{list, handle, list->nextId_++, {}, false, {}, false}));
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener,
                                                 list->toplevels_.back().get());
}

void ForeignToplevels::finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    auto* list = static_cast<ForeignToplevels*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(list->manager_);
    list->manager_ = nullptr;
}

void ForeignToplevels::settled(Toplevel& toplevel) {
    const bool becameActive = toplevel.pendingActivated && !toplevel.activated;
    toplevel.appId = toplevel.pendingAppId;
    toplevel.activated = toplevel.pendingActivated;
    if (becameActive && handler_) {
        handler_(toplevel.application());
    }
}

void ForeignToplevels::closed(Toplevel& toplevel) {
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    toplevels_.erase(std::remove_if(toplevels_.begin(), toplevels_.end(),
                                    [&](const auto& t) { return t.get() == &toplevel; }),
                     toplevels_.end());
}

std::optional<RunningApplication> ForeignToplevels::active() const {
    for (const auto& toplevel : toplevels_) {
        if (toplevel->activated) {
            return toplevel->application();
        }
    }
    return std::nullopt;
}

QList<RunningApplication> ForeignToplevels::all() const {
    QList<RunningApplication> apps;
    for (const auto& toplevel : toplevels_) {
        apps.append(toplevel->application());
    }
    return apps;
}

void ForeignToplevels::activate(const RunningApplication& app) {
    for (const auto& toplevel : toplevels_) {
        if (toplevel->id == app.processIdentifier) {
            zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, connection_.seat());
            connection_.flush();
            return;
        }
    }
}

} // namespace veilnote::typing::wayland
