// Other applications' windows on KDE Plasma (org_kde_plasma_window_management, which KWin grants
// to programs whose desktop entry lists it in X-KDE-Wayland-Interfaces): each window with its
// app_id, the active one, and activation.
#pragma once

#include "key_sink.h"
#include "wayland_connection.h"
#include "window_table.h"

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
    std::optional<RunningApplication> active() const override { return windows_.active(); }
    QList<RunningApplication> all() const override { return windows_.all(); }
    void activate(const RunningApplication& app) override;
    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        windows_.setActivationHandler(std::move(handler));
    }

    using Window = WindowEntry<PlasmaWindows, org_kde_plasma_window>;

    // Called from the protocol's listeners.
    void add(org_kde_plasma_window* window);
    void stateChanged(Window& window, std::uint32_t flags);
    void unmapped(Window& window);

private:
    void release(org_kde_plasma_window* window) const;

    WaylandConnection& connection_;
    org_kde_plasma_window_management* management_;
    std::uint32_t version_;
    WindowTable<Window> windows_;
};

} // namespace veilnote::typing::wayland
