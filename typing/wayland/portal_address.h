// Where the RemoteDesktop portal is on the session bus, for the calls the keyboard makes to it
// and those its key sender makes from its own thread.
#pragma once

#include <QDBusMessage>
#include <QString>

namespace veilnote::typing::wayland {

inline constexpr const char* portalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* remoteDesktop = "org.freedesktop.portal.RemoteDesktop";

inline QDBusMessage remoteDesktopCall(const QString& method) {
    return QDBusMessage::createMethodCall(QLatin1String(portalService), QLatin1String(portalPath),
                                          QLatin1String(remoteDesktop), method);
}

} // namespace veilnote::typing::wayland
