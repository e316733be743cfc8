// How a portal's dialog names Veilnote's window as its parent, so that the desktop shows the
// dialog over it rather than as a window of its own: "x11:XID" for a window on X11 (XWayland),
// "wayland:HANDLE" for a native Wayland window exported through xdg_foreign (version 2 where
// the compositor offers it, as KWin does, else version 1, all Mutter 43 has), and "" where
// neither can be had.
#pragma once

#include "wayland_connection.h"

#include <QString>

#include <functional>
#include <memory>

struct wl_proxy;

namespace veilnote::typing::wayland {

class ParentWindow {
public:
    // `toolkit`: the toolkit's connection, where Veilnote's surfaces live (null on XWayland).
    explicit ParentWindow(WaylandConnection* toolkit);
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    // The identifier of the window that has the keyboard now (or else of a visible one); `done`
    // runs with it once the compositor has exported it. The export lasts until release().
    void identifyFocused(std::function<void(const QString&)> done);
    void release();

    // Called from the protocol's listener.
    void handed(const char* handle) { handle_ = QString::fromUtf8(handle); }

private:
    WaylandConnection* toolkit_;
    // Of either version: the two have the same requests and events.
    wl_proxy* exporter_ = nullptr;
    wl_proxy* exported_ = nullptr;
    int version_ = 0;
    QString handle_;
    int request_ = 0; // the export a round trip's answer belongs to
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for answers after we are gone
};

} // namespace veilnote::typing::wayland
