// Key strokes through the desktop's RemoteDesktop portal (org.freedesktop.portal.RemoteDesktop,
// served by KDE's and GNOME's xdg-desktop-portal): a session with the keyboard, started at the
// first text, which the user approves once. The portal's restore token is kept in the settings,
// so later starts reuse the approval without asking again. Keysyms go out as press and release
// with NotifyKeyboardKeysym, into the window that has the keyboard.
#pragma once

#include "key_sink.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <deque>

namespace veilnote::typing::wayland {

inline constexpr const char* restoreTokenSetting = "typing/remoteDesktopRestoreToken";

class PortalKeyboard final : public QObject, public KeySink {
    Q_OBJECT

public:
    explicit PortalKeyboard(QDBusConnection bus);

    // Whether the bus has (or can start) the portal.
    static bool isOffered(const QDBusConnection& bus);

    void type(std::vector<Keysym> keysyms, std::function<void(bool)> done) override;
    void setNoticeHandler(std::function<void(const QString&)> handler) override {
        notice_ = std::move(handler);
    }

private slots:
    void responded(uint response, const QVariantMap& results);
    // The desktop ended the session (the user revoked it, say): the next text starts another.
    void sessionClosed();

private:
    enum class State { idle, creating, selecting, starting, started };
    struct Job {
        std::vector<Keysym> keysyms;
        std::function<void(bool)> done;
    };

    // Calls a portal method that answers through a request object, whose Response comes to
    // `responded`. The request's path is known (and watched) before the call.
    void request(const QString& method, QVariantList arguments, QVariantMap options);
    void fail(const QString& why);
    void typeQueued();
    void watchSession(bool watch);

    QDBusConnection bus_;
    State state_ = State::idle;
    QString session_;
    QString requestPath_;
    std::deque<Job> queue_;
    std::function<void(const QString&)> notice_;
    int tokens_ = 0;
};

} // namespace veilnote::typing::wayland
