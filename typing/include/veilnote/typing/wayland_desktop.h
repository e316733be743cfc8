// The desktop of a Wayland session, from what the compositor and the session bus offer:
//   - wlroots compositors (sway, Hyprland, labwc): the virtual keyboard protocol for key
//     strokes, the foreign toplevel list for the frontmost application and activation;
//   - KDE Plasma: the RemoteDesktop portal for key strokes, Plasma's window list for the rest;
//   - GNOME: the RemoteDesktop portal; with no window list, the application before Veilnote is
//     whichever gets the keyboard when Veilnote's windows are minimized, and no browser can be
//     picked;
//   - none of these: a desktop that types nothing and says why.
#pragma once

#include "veilnote/typing/desktop.h"

#include <QDBusConnection>

#include <memory>

namespace veilnote::typing {

// `sessionBus` is where the portal is looked for (a test hands in a bus of its own); the
// deadlines (how long a window may take to come forward) run on `clock`.
std::unique_ptr<Desktop> openWaylandDesktop(const QDBusConnection& sessionBus,
                                            Clock& clock = eventLoopClock());

} // namespace veilnote::typing
