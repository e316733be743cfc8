// Other applications' windows on KDE Plasma (org_kde_plasma_window_management, which KWin grants
// to programs whose desktop entry lists it in X-KDE-Wayland-Interfaces): each window with its
// app_id, the active one, and activation.
#pragma once

#include "key_sink.h"
#include "wayland_connection.h"

#include <memory>

struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace veilnote::typing::wayland {

class PlasmaWindows final : public WindowList {
public:
    PlasmaWindows(WaylandConnection& connection, org_kde_plasma_window_management* management,
                  std::uint32_t version);
    ~PlasmaWindows() override;

    bool listsWindows() const override { return true; }
    std::optional<RunningApplication> active() const override;
    QList<RunningApplication> all() const override;
    void activate(const RunningApplication& app) override;
    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        handler_ = std::move(handler);
    }

    struct Window {
        PlasmaWindows* list;
        org_kde_plasma_window* window;
        std::int64_t id;
        QString appId;
        bool active = false;
        RunningApplication application() const {
            return {id, static_cast<std::uint64_t>(id), appId};
        }
    };

    // Called from the protocol's listeners.
    void add(org_kde_plasma_window* window);
    void stateChanged(Window& window, std::uint32_t flags);
    void unmapped(Window& window);

private:
    void release(org_kde_plasma_window* window) const;

    WaylandConnection& connection_;
    org_kde_plasma_window_management* management_;
    std::uint32_t version_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::int64_t nextId_ = 1;
    std::function<void(const RunningApplication&)> handler_;
};

} // namespace veilnote::typing::wayland
