// What locks the application besides File → Lock: a stretch without input from the user, and
// the desktop's own locking, each watched where the desktop offers it:
//   - the screen saver locking the screen: ActiveChanged(true) of org.freedesktop.ScreenSaver
//     (KDE, Xfce, and others) or org.gnome.ScreenSaver, on the session bus;
//   - logind locking this session (Session.Lock) or putting the machine to sleep
//     (Manager.PrepareForSleep(true)), on the system bus.
#pragma once

#include "veilnote/typing/desktop.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <memory>

class QDBusPendingCallWatcher;
class QSettings;

namespace veilnote {

// The setting that holds the time without input after which the application locks, in
// seconds; 0 turns it off.
inline constexpr const char* idleLockSetting = "security/idleLockSeconds";
inline constexpr std::chrono::seconds defaultIdleLock{300};
std::chrono::seconds idleLockTimeout(const QSettings& settings);

class LockTriggers : public QObject {
    Q_OBJECT

public:
    // Watches the application's input and the given buses (the session and system buses of
    // the desktop; a test hands in buses of its own). The time without input runs on `clock`.
    LockTriggers(std::chrono::seconds idleTimeout, QDBusConnection sessionBus,
                 QDBusConnection systemBus, typing::Clock& clock = typing::eventLoopClock(),
                 QObject* parent = nullptr);

signals:
    void lockRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void screenSaverActiveChanged(bool active);
    void sessionLocked();
    void prepareForSleep(bool sleeping);

private:
    // Looks again once the time without input could have run out.
    void checkIdleAfter(std::chrono::steady_clock::duration wait);
    void checkIdle();
    void watchScreenSavers();
    void watchLogind();
    void sessionFound(QDBusPendingCallWatcher* call);

    std::chrono::steady_clock::duration idleTimeout_;
    typing::Clock& clock_;
    std::chrono::steady_clock::time_point lastInput_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // for checks after we are gone
    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
};

} // namespace veilnote
