// The desktop of the session this program runs in.
#pragma once

#include "veilnote/typing/desktop.h"

#include <QDBusConnection>

#include <memory>

namespace veilnote::typing {

// The Wayland compositor's desktop in a Wayland session (also when this program itself runs
// under XWayland, where X11 would reach only other XWayland clients), the X server's otherwise.
// Its deadlines (how long a window may take to come forward) run on `clock`.
std::unique_ptr<Desktop> openSessionDesktop(const QDBusConnection& sessionBus,
                                            Clock& clock = eventLoopClock());

} // namespace veilnote::typing
