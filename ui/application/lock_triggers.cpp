#include "application/lock_triggers.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QSettings>

#include <unistd.h>

namespace veilnote {
namespace {

constexpr const char* logindService = "org.freedesktop.login1";
constexpr const char* logindPath = "/org/freedesktop/login1";
constexpr const char* logindManager = "org.freedesktop.login1.Manager";
constexpr const char* logindSession = "org.freedesktop.login1.Session";

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

std::chrono::seconds idleLockTimeout(const QSettings& settings) {
    bool ok = false;
    const qlonglong seconds =
        settings.value(QLatin1String(idleLockSetting), qlonglong{defaultIdleLock.count()})
            .toLongLong(&ok);
    // A value that is no number of seconds is a typo, not a wish to never lock.
    return ok && seconds >= 0 ? std::chrono::seconds(seconds) : defaultIdleLock;
}

LockTriggers::LockTriggers(std::chrono::seconds idleTimeout, QDBusConnection sessionBus,
                           QDBusConnection systemBus, typing::Clock& clock, QObject* parent)
    : QObject(parent), idleTimeout_(idleTimeout), clock_(clock), lastInput_(clock.now()),
      sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)) {
    if (idleTimeout.count() > 0) {
        QCoreApplication::instance()->installEventFilter(this);
        checkIdleAfter(idleTimeout_);
    }
    watchScreenSavers();
    watchLogind();
}

bool LockTriggers::eventFilter(QObject* watched, QEvent* event) {
    if (isUserInput(event->type())) {
        lastInput_ = clock_.now();
    }
    return QObject::eventFilter(watched, event);
}

void LockTriggers::checkIdleAfter(std::chrono::steady_clock::duration wait) {
    // Rounded up: a check a millisecond early would only look again.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(wait);
    clock_.schedule(delay, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) {
            checkIdle();
        }
    });
}

void LockTriggers::checkIdle() {
    const auto idle = clock_.now() - lastInput_;
    if (idle < idleTimeout_) {
        checkIdleAfter(idleTimeout_ - idle);
        return;
    }
    // Once per stretch without input: the next after another whole timeout.
    lastInput_ = clock_.now();
    checkIdleAfter(idleTimeout_);
    emit lockRequested();
}

void LockTriggers::watchScreenSavers() {
    if (!sessionBus_.isConnected()) {
        return;
    }
    // From any sender and path: KDE emits from more than one object. A stray signal can do
    // no worse than lock.
    for (const char* interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}) {
        sessionBus_.connect(QString(), QString(), QLatin1String(interface),
                            QStringLiteral("ActiveChanged"), this,
                            SLOT(screenSaverActiveChanged(bool)));
    }
}

void LockTriggers::watchLogind() {
    if (!systemBus_.isConnected()) {
        return;
    }
    systemBus_.connect(QLatin1String(logindService), QLatin1String(logindPath),
                       QLatin1String(logindManager), QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
    // The session this process belongs to: the one it was started in, as the desktop tells
    // its programs, or else the one logind finds for the process.
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    QDBusMessage call = sessionId.isEmpty()
                            ? QDBusMessage::createMethodCall(
                                  QLatin1String(logindService), QLatin1String(logindPath),
                                  QLatin1String(logindManager), QStringLiteral("GetSessionByPID"))
                            : QDBusMessage::createMethodCall(
                                  QLatin1String(logindService), QLatin1String(logindPath),
                                  QLatin1String(logindManager), QStringLiteral("GetSession"));
    if (sessionId.isEmpty()) {
        call << static_cast<uint>(::getpid());
    } else {
        call << sessionId;
    }
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &LockTriggers::sessionFound);
}

void LockTriggers::sessionFound(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    call->deleteLater();
    if (reply.isError()) {
        return; // no logind, or a process outside any session: nothing to watch
    }
    systemBus_.connect(QLatin1String(logindService), reply.value().path(),
                       QLatin1String(logindSession), QStringLiteral("Lock"), this,
                       SLOT(sessionLocked()));
}

void LockTriggers::screenSaverActiveChanged(bool active) {
    if (active) {
        emit lockRequested();
    }
}

void LockTriggers::sessionLocked() {
    emit lockRequested();
}

void LockTriggers::prepareForSleep(bool sleeping) {
    if (sleeping) {
        emit lockRequested();
    }
}

} // namespace veilnote
