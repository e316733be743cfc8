// A stand-in for the desktop's RemoteDesktop portal on a bus of the test's own, for what the real
// portals cannot be made to do: it records every call, answers each request through its Response
// signal as the real portal does (after the call has returned), and can refuse, hold back
// answers, end the session, speak a later interface version, and answer key calls late (so a
// client that sends the next key before the answer shows).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <vector>

namespace veilnote::typing::test {

struct KeyCall {
    QString session;
    int keysym;
    uint state;
};

// The portal's session objects: records Close.
class FakePortalSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    QStringList closed;

public slots:
    void Close(const QDBusMessage& message) { closed << message.path(); }
};

class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint version READ version)

public:
    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool registerOnBus() {
        return bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllProperties) &&
               bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // The interface version: 1 keeps no approval (Debian 12's portal), 2 hands out tokens.
    uint interfaceVersion = 2;
    uint version() const { return interfaceVersion; }
    // What the user answers in the portal's dialog: 0 allows, 1 cancels.
    uint startResponse = 0;
    // Key calls are answered this much later, each; the most left unanswered at once is noted.
    int keyAnswerDelayMs = 0;
    int keysUnanswered = 0;
    int mostKeysUnanswered = 0;
    // Hands out a new restore token with each start: "token-1", "token-2"...
    int tokensGiven = 0;
    // Answers wait for release() instead of going out at once.
    bool holdAnswers = false;

    QStringList calls; // method names, in order
    std::vector<QVariantMap> selectOptions;
    QStringList startParents; // Start's parent_window
    std::vector<QString> selectSessions;
    std::vector<KeyCall> keys;
    FakePortalSession sessions;  // Close calls in sessions.closed
    QString lastRequest;         // the path of the last request object handed out
    std::function<void()> onKey; // called as each key arrives

    QString currentSession() const { return session_; }

    void release() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& answer : held) {
            answer();
        }
    }

    // The desktop ends the session on its own.
    void closeSession() {
        bus_.send(QDBusMessage::createSignal(
            session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed")));
    }

    // Where a request of this caller with this token lives.
    static QString requestPath(const QString& caller, const QString& token) {
        QString sender = caller.mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        calls << QStringLiteral("CreateSession");
        session_ = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                       .arg(QString::number(++sessionCount_),
                            options.value(QStringLiteral("session_handle_token")).toString());
        bus_.registerObject(session_, &sessions, QDBusConnection::ExportAllSlots);
        return respond(message, options, 0, {{QStringLiteral("session_handle"), session_}});
    }

    QDBusObjectPath SelectDevices(const QDBusObjectPath& session, const QVariantMap& options,
                                  const QDBusMessage& message) {
        calls << QStringLiteral("SelectDevices");
        selectSessions.push_back(session.path());
        selectOptions.push_back(options);
        return respond(message, options, 0, {});
    }

    QDBusObjectPath Start(const QDBusObjectPath&, const QString& parent, const QVariantMap& options,
                          const QDBusMessage& message) {
        calls << QStringLiteral("Start");
        startParents << parent;
        QVariantMap results;
        if (startResponse == 0) {
            results.insert(QStringLiteral("devices"), uint{1});
            results.insert(QStringLiteral("restore_token"),
                           QStringLiteral("token-%1").arg(++tokensGiven));
        }
        return respond(message, options, startResponse, results);
    }

    void NotifyKeyboardKeysym(const QDBusObjectPath& session, const QVariantMap&, int keysym,
                              uint state, const QDBusMessage& message) {
        keys.push_back({session.path(), keysym, state});
        if (onKey) {
            onKey();
        }
        if (keyAnswerDelayMs > 0) {
            message.setDelayedReply(true);
            mostKeysUnanswered = std::max(mostKeysUnanswered, ++keysUnanswered);
            QTimer::singleShot(keyAnswerDelayMs, this, [this, reply = message.createReply()] {
                --keysUnanswered;
                bus_.send(reply);
            });
        }
    }

private:
    QDBusObjectPath respond(const QDBusMessage& message, const QVariantMap& options, uint response,
                            const QVariantMap& results) {
        const QString path = requestPath(message.service(),
                                         options.value(QStringLiteral("handle_token")).toString());
        lastRequest = path;
        auto answer = [this, path, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            bus_.send(signal);
        };
        if (holdAnswers) {
            held_.emplace_back(answer);
        } else {
            QTimer::singleShot(0, this, answer);
        }
        return QDBusObjectPath(path);
    }

    QDBusConnection bus_;
    QString session_;
    int sessionCount_ = 0;
    std::vector<std::function<void()>> held_;
};

} // namespace veilnote::typing::test
