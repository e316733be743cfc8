#include "portal_keyboard.h"
#include "veilnote/typing/typing_text.h"

#include "layout_coverage.h"
#include "portal_address.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QSettings>

#include "veilnote/typing/key_repeat.h"

#include <algorithm>
#include <atomic>

namespace veilnote::typing::wayland {
namespace {

constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";

constexpr uint keyboardDevice = 1; // device types: KEYBOARD
constexpr uint persistUntilRevoked = 2;
// The interface version from which SelectDevices takes persist_mode and Start hands out a
// restore token.
constexpr uint persistingVersion = 2;

// A token for a request or session path, unique on the connection: the portal refuses a session
// whose path another one of this connection still holds, so two keyboards of one process (or one
// that starts again) must never repeat one.
QString nextToken() {
    static std::atomic<unsigned> issued{0};
    return QStringLiteral("veilnote%1").arg(++issued);
}

// Where the portal puts the request of a call with this token: its path is fixed by the
// caller's bus name, so the answer can be watched before the call is made.
QString requestPathFor(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// How long the portal and the desktop take over each key, for the typing benchmark (off unless
// QT_LOGGING_RULES turns it on).
Q_LOGGING_CATEGORY(keyTimes, "veilnote.typing.times", QtWarningMsg)

} // namespace

PortalKeyboard::PortalKeyboard(QDBusConnection bus, const KeyboardState& keyboard,
                               PortalReach reach, WaylandConnection* toolkit)
    : bus_(std::move(bus)), keyboard_(keyboard), reach_(reach), parent_(toolkit),
      sender_(std::make_unique<PortalKeySender>(bus_, this)) {}

PortalKeyboard::~PortalKeyboard() {
    sender_.reset();
    if (!session_.isEmpty()) {
        bus_.send(QDBusMessage::createMethodCall(QLatin1String(portalService), session_,
                                                 QLatin1String(sessionInterface),
                                                 QStringLiteral("Close")));
    }
}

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

std::vector<Keysym> PortalKeyboard::untypable(const std::vector<Keysym>& keysyms) const {
    return untypableOnLayout(keyboard_.keymap(), keyboard_.activeLayout(), reach_, keysyms);
}

void PortalKeyboard::prepare(std::function<void(bool)> ready) {
    if (state_ == State::started) {
        ready(true);
        return;
    }
    waiting_.push_back(std::move(ready));
    if (state_ == State::idle) {
        begin();
    }
}

void PortalKeyboard::type(std::vector<Keysym> keysyms, std::function<void(bool)> done) {
    queue_.push_back({std::move(keysyms), std::move(done)});
    if (state_ == State::started) {
        sendNext();
    } else if (state_ == State::idle) {
        begin();
    }
}

void PortalKeyboard::begin() {
    state_ = State::probing;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QLatin1String(portalService), QLatin1String(portalPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QLatin1String(remoteDesktop) << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // A portal that does not say counts as the first version: it keeps nothing.
        version_ = reply.isValid() ? reply.value().variant().toUInt() : 1;
        if (state_ == State::probing) {
            createSession();
        }
    });
}

void PortalKeyboard::createSession() {
    state_ = State::creating;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    request(QStringLiteral("CreateSession"), {}, options);
}

void PortalKeyboard::request(const QString& method, QVariantList arguments, QVariantMap options) {
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    if (!requestPath_.isEmpty()) {
        bus_.disconnect(QLatin1String(portalService), requestPath_, QLatin1String(requestInterface),
                        QStringLiteral("Response"), this, SLOT(responded(uint, QVariantMap)));
    }
    requestPath_ = requestPathFor(bus_, token);
    bus_.connect(QLatin1String(portalService), requestPath_, QLatin1String(requestInterface),
                 QStringLiteral("Response"), this, SLOT(responded(uint, QVariantMap)));
    QDBusMessage call = remoteDesktopCall(method);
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
    switch (state_) {
    case State::creating: {
        session_ = results.value(QStringLiteral("session_handle")).toString();
        watchSession(true);
        state_ = State::selecting;
        QVariantMap options;
        options.insert(QStringLiteral("types"), keyboardDevice);
        if (version_ >= persistingVersion) {
            options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
            const QString token = QSettings().value(QLatin1String(restoreTokenSetting)).toString();
            if (!token.isEmpty()) {
                options.insert(QStringLiteral("restore_token"), token);
            }
        }
        request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(session_))},
                options);
        break;
    }
    case State::selecting:
        // The dialog belongs over Veilnote's window, which still has the keyboard.
        state_ = State::naming;
        parent_.identifyFocused([this](const QString& parent) {
            if (state_ != State::naming) {
                return;
            }
            state_ = State::starting;
            request(QStringLiteral("Start"),
                    {QVariant::fromValue(QDBusObjectPath(session_)), parent}, {});
        });
        break;
    case State::starting: {
        parent_.release();
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (!token.isEmpty() && version_ >= persistingVersion) {
            // The next start reuses this approval instead of asking again.
            QSettings().setValue(QLatin1String(restoreTokenSetting), token);
        }
        const uint devices = results.value(QStringLiteral("devices")).toUInt();
        if ((devices & keyboardDevice) == 0) {
            fail({});
            return;
        }
        started();
        break;
    }
    default:
        break;
    }
}

void PortalKeyboard::started() {
    state_ = State::started;
    if (version_ < persistingVersion && notice_) {
        notice_(typingText(QT_TRANSLATE_NOOP("Veilnote", "typing allowed until quit")));
    }
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& ready : waiting) {
        ready(true);
    }
    sendNext();
}

std::vector<PortalKeySender::Stroke>
PortalKeyboard::strokesFor(const std::vector<Keysym>& keysyms) const {
    std::vector<PortalKeySender::Stroke> strokes;
    // A locked Caps Lock would turn the case of every letter: unlocked around the text, as the
    // user left it afterwards.
    const bool capsLocked = keyboard_.capsLocked();
    if (capsLocked) {
        strokes.push_back({XKB_KEY_Caps_Lock, true});
        strokes.push_back({XKB_KEY_Caps_Lock, false});
    }
    for (const Keysym keysym : keysyms) {
        strokes.push_back({keysym, true});
        strokes.push_back({keysym, false});
    }
    if (capsLocked) {
        strokes.push_back({XKB_KEY_Caps_Lock, true});
        strokes.push_back({XKB_KEY_Caps_Lock, false});
    }
    return strokes;
}

void PortalKeyboard::sendNext() {
    if (sendingCancel_ || state_ != State::started || queue_.empty()) {
        return;
    }
    sendingCancel_ = sender_->send(
        session_, strokesFor(queue_.front().keysyms),
        [this, generation = generation_](const PortalKeySender::Result& result) {
            sendingCancel_.reset();
            if (generation != generation_) {
                sendNext(); // ends a job that failed meanwhile; the next one may go on
                return;
            }
            if (!result.sent) {
                fail(result.error);
                return;
            }
            Job job = std::move(queue_.front());
            queue_.pop_front();
            qCDebug(keyTimes, "%lld keys, press to release: median %lld ms, longest %lld ms",
                    static_cast<long long>(result.keys),
                    static_cast<long long>(result.medianHold.count()),
                    static_cast<long long>(result.longestHold.count()));
            // The user is told before the job's own outcome, which leaves a warning standing.
            if (mayHaveRepeated(keyboard_.keyRepeat(), result.longestHold) && notice_) {
                notice_(warnKeysMayHaveRepeated());
            }
            if (job.done) {
                job.done(true);
            }
            sendNext();
        });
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
    if (state_ == State::started && queue_.empty()) {
        state_ = State::idle;
    } else if (state_ != State::idle) {
        fail({}); // ended while it was being set up, or while it typed
    }
}

void PortalKeyboard::fail(const QString& why) {
    // The next text asks again: a refusal may have been a slip.
    state_ = State::idle;
    ++generation_;
    parent_.release();
    if (!session_.isEmpty()) {
        // A session created but refused its keyboard is of no use; the portal ends it.
        bus_.send(QDBusMessage::createMethodCall(QLatin1String(portalService), session_,
                                                 QLatin1String(sessionInterface),
                                                 QStringLiteral("Close")));
        watchSession(false);
    }
    session_.clear();
    if (sendingCancel_) {
        *sendingCancel_ = true; // its key down is released, then it stops
    }
    if (notice_) {
        QString notice = typingText(QT_TRANSLATE_NOOP("Veilnote", "desktop refused typing"));
        if (!why.isEmpty()) {
            notice += QLatin1Char(' ') + why;
        }
        notice_(notice);
    }
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& ready : waiting) {
        ready(false);
    }
    auto jobs = std::move(queue_);
    queue_.clear();
    for (Job& job : jobs) {
        if (job.done) {
            job.done(false);
        }
    }
}

} // namespace veilnote::typing::wayland
