// What locks the application besides File → Lock: a stretch without input from the user, and
// the desktop's own locking, each watched where the desktop offers it:
//   - the screen saver locking the screen: ActiveChanged(true) of org.freedesktop.ScreenSaver
//     (KDE, Xfce, and others) or org.gnome.ScreenSaver, on the session bus;
//   - logind locking this session (Session.Lock) or putting the machine to sleep
//     (Manager.PrepareForSleep(true)), on the system bus.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <chrono>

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
    // the desktop; a test hands in buses of its own).
    LockTriggers(std::chrono::seconds idleTimeout, QDBusConnection sessionBus,
                 QDBusConnection systemBus, QObject* parent = nullptr);

signals:
    void lockRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void screenSaverActiveChanged(bool active);
    void sessionLocked();
    void prepareForSleep(bool sleeping);

private:
    void watchScreenSavers();
    void watchLogind();
    void sessionFound(QDBusPendingCallWatcher* call);

    QTimer idle_;
    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
};

} // namespace veilnote
