/*
 * Picks the Wayland or the X11 desktop from the session's environment variables.
 */
#include "veilnote/typing/session_desktop.h"

#include "veilnote/typing/wayland_desktop.h"
#include "veilnote/typing/x11_desktop.h"

namespace veilnote::typing {

std::unique_ptr<Desktop> openSessionDesktop(const QDBusConnection& sessionBus, Clock& clock) {
    // Either sign is enough, and WAYLAND_DISPLAY counts even when set to an empty value.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) {
        return openWaylandDesktop(sessionBus, clock);
    }
    return openX11Desktop();
}

} // namespace veilnote::typing
