// Other applications' windows on the wlroots compositors (zwlr_foreign_toplevel_management_v1):
// each toplevel with its app_id, the one whose state is activated, and activation.
#pragma once

#include "key_sink.h"
#include "wayland_connection.h"

#include <memory>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace veilnote::typing::wayland {

class ForeignToplevels final : public WindowList {
public:
    ForeignToplevels(WaylandConnection& connection, zwlr_foreign_toplevel_manager_v1* manager);
    ~ForeignToplevels() override;

    bool listsWindows() const override { return true; }
    std::optional<RunningApplication> active() const override;
    QList<RunningApplication> all() const override;
    void activate(const RunningApplication& app) override;
    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        handler_ = std::move(handler);
    }

    struct Toplevel {
        ForeignToplevels* list;
        zwlr_foreign_toplevel_handle_v1* handle;
        std::int64_t id;
        QString appId;
        bool activated = false;
        QString pendingAppId;
        bool pendingActivated = false;
        RunningApplication application() const {
            return {id, static_cast<std::uint64_t>(id), appId};
        }
    };

    // Called from the protocol's listeners.
    void settled(Toplevel& toplevel);
    void closed(Toplevel& toplevel);

private:
    static void added(void* data, zwlr_foreign_toplevel_manager_v1*,
                      zwlr_foreign_toplevel_handle_v1* handle);
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*);

    WaylandConnection& connection_;
    zwlr_foreign_toplevel_manager_v1* manager_;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::int64_t nextId_ = 1;
    std::function<void(const RunningApplication&)> handler_;
};

} // namespace veilnote::typing::wayland
