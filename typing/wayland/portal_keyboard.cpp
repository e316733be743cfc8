#include "portal_keyboard.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QSettings>

namespace veilnote::typing::wayland {
namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* remoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";

constexpr uint keyboardDevice = 1; // device types: KEYBOARD
constexpr uint persistUntilRevoked = 2;
constexpr uint keyReleased = 0;
constexpr uint keyPressed = 1;

// Where the portal puts the request of a call with this token: its path is fixed by the
// caller's bus name, so the answer can be watched before the call is made.
QString requestPathFor(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

PortalKeyboard::PortalKeyboard(QDBusConnection bus) : bus_(std::move(bus)) {}

bool PortalKeyboard::isOffered(const QDBusConnection& bus) {
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QString service = QLatin1String(portalService);
    if (bus.interface()->isServiceRegistered(service)) {
        return true;
    }
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service);
}

void PortalKeyboard::type(std::vector<Keysym> keysyms, std::function<void(bool)> done) {
    queue_.push_back({std::move(keysyms), std::move(done)});
    switch (state_) {
    case State::idle: {
        state_ = State::creating;
        QVariantMap options;
        options.insert(QStringLiteral("session_handle_token"),
                       QStringLiteral("veilnote%1").arg(++tokens_));
        request(QStringLiteral("CreateSession"), {}, options);
        break;
    }
    case State::started:
        typeQueued();
        break;
    default:
        break; // typed once the session has started
    }
}

void PortalKeyboard::request(const QString& method, QVariantList arguments, QVariantMap options) {
    const QString token = QStringLiteral("veilnote%1").arg(++tokens_);
    options.insert(QStringLiteral("handle_token"), token);
    if (!requestPath_.isEmpty()) {
        bus_.disconnect(QLatin1String(portalService), requestPath_, QLatin1String(requestInterface),
                        QStringLiteral("Response"), this, SLOT(responded(uint, QVariantMap)));
    }
    requestPath_ = requestPathFor(bus_, token);
    bus_.connect(QLatin1String(portalService), requestPath_, QLatin1String(requestInterface),
                 QStringLiteral("Response"), this, SLOT(responded(uint, QVariantMap)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(portalService), QLatin1String(portalPath),
                                       QLatin1String(remoteDesktop), method);
    arguments.append(options);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            fail(w->error().message());
        }
    });
}

void PortalKeyboard::responded(uint response, const QVariantMap& results) {
    if (response != 0) {
        fail({});
        return;
    }
    QSettings settings;
    switch (state_) {
    case State::creating: {
        session_ = results.value(QStringLiteral("session_handle")).toString();
        watchSession(true);
        state_ = State::selecting;
        QVariantMap options;
        options.insert(QStringLiteral("types"), keyboardDevice);
        options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
        const QString token = settings.value(QLatin1String(restoreTokenSetting)).toString();
        if (!token.isEmpty()) {
            options.insert(QStringLiteral("restore_token"), token);
        }
        request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(session_))},
                options);
        break;
    }
    case State::selecting:
        state_ = State::starting;
        request(QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {});
        break;
    case State::starting: {
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (!token.isEmpty()) {
            // The next start reuses this approval instead of asking again.
            settings.setValue(QLatin1String(restoreTokenSetting), token);
        }
        const uint devices = results.value(QStringLiteral("devices")).toUInt();
        if ((devices & keyboardDevice) == 0) {
            fail({});
            return;
        }
        state_ = State::started;
        typeQueued();
        break;
    }
    default:
        break;
    }
}

void PortalKeyboard::typeQueued() {
    while (!queue_.empty()) {
        Job job = std::move(queue_.front());
        queue_.pop_front();
        QDBusPendingCall last = QDBusPendingCall::fromCompletedCall(QDBusMessage());
        for (std::size_t i = 0; i < job.keysyms.size(); ++i) {
            for (const uint state : {keyPressed, keyReleased}) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    QLatin1String(portalService), QLatin1String(portalPath),
                    QLatin1String(remoteDesktop), QStringLiteral("NotifyKeyboardKeysym"));
                call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap(),
                                   static_cast<int>(job.keysyms[i]), state});
                if (i + 1 == job.keysyms.size() && state == keyReleased) {
                    last = bus_.asyncCall(call);
                } else {
                    // In order on the one connection; no answer is waited for.
                    bus_.send(call);
                }
            }
        }
        if (!job.done) {
            continue;
        }
        if (job.keysyms.empty()) {
            job.done(true);
            continue;
        }
        // The portal handles calls in order: its answer to the last key means every key of the
        // job has reached the desktop. Only then may the keyboard move on (back to Veilnote,
        // say), or the last keys would land there.
        auto* watcher = new QDBusPendingCallWatcher(last, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(job.done)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    done(!w->isError());
                });
    }
}

void PortalKeyboard::watchSession(bool watch) {
    if (session_.isEmpty()) {
        return;
    }
    if (watch) {
        bus_.connect(QLatin1String(portalService), session_, QLatin1String(sessionInterface),
                     QStringLiteral("Closed"), this, SLOT(sessionClosed()));
    } else {
        bus_.disconnect(QLatin1String(portalService), session_, QLatin1String(sessionInterface),
                        QStringLiteral("Closed"), this, SLOT(sessionClosed()));
    }
}

void PortalKeyboard::sessionClosed() {
    watchSession(false);
    session_.clear();
    if (state_ == State::started) {
        state_ = State::idle;
    } else if (state_ != State::idle) {
        fail({}); // ended while it was being set up
    }
}

void PortalKeyboard::fail(const QString& why) {
    // The next text asks again: a refusal may have been a slip.
    state_ = State::idle;
    if (!session_.isEmpty()) {
        // A session created but refused its keyboard is of no use; the portal ends it.
        QDBusMessage close = QDBusMessage::createMethodCall(QLatin1String(portalService), session_,
                                                            QLatin1String(sessionInterface),
                                                            QStringLiteral("Close"));
        bus_.send(close);
        watchSession(false);
    }
    session_.clear();
    if (notice_) {
        notice_(why);
    }
    while (!queue_.empty()) {
        Job job = std::move(queue_.front());
        queue_.pop_front();
        if (job.done) {
            job.done(false);
        }
    }
}

} // namespace veilnote::typing::wayland
