// Other applications' windows on the wlroots compositors (zwlr_foreign_toplevel_management_v1):
// each toplevel with its app_id, the one whose state is activated, and activation.
#pragma once

#include "key_sink.h"
#include "wayland_connection.h"
#include "window_table.h"

#include <memory>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace veilnote::typing::wayland {

class ForeignToplevels final : public WindowList {
public:
    ForeignToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager);
    ~ForeignToplevels() override;

    bool listsWindows() const override { return true; }
    std::optional<RunningApplication> active() const override { return toplevels_.active(); }
    QList<RunningApplication> all() const override { return toplevels_.all(); }
    void activate(const RunningApplication& app) override;
    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        toplevels_.setActivationHandler(std::move(handler));
    }

    // What a toplevel announced before its `done`.
    struct Announced {
        QString appId;
        bool activated = false;
    };
    using Toplevel = WindowEntry<ForeignToplevels, zwlr_foreign_toplevel_handle_v1, Announced>;

    // Called from the protocol's listeners.
    void settled(Toplevel& toplevel);
    void closed(Toplevel& toplevel);

private:
    static void added(void* data, zwlr_foreign_toplevel_manager_v1*,
                      zwlr_foreign_toplevel_handle_v1* handle);
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*);

    WaylandConnection& connection_;
    zwlr_foreign_toplevel_manager_v1* manager_;
    WindowTable<Toplevel> toplevels_;
};

} // namespace veilnote::typing::wayland
