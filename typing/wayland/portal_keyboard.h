// Key strokes through the desktop's RemoteDesktop portal (org.freedesktop.portal.RemoteDesktop,
// served by KDE's and GNOME's xdg-desktop-portal): a session with the keyboard, which the user
// approves over Veilnote's window before Veilnote steps aside, kept for the life of the
// application. Portals of interface version 2 and later also hand out a restore token, kept in
// the settings, so later starts reuse the approval; version 1 (Debian 12) asks after each start.
//
// What the real portals do, and what this class does about it:
//   - they handle method calls concurrently, so keys sent without waiting arrive reordered:
//     each key goes out only once the portal has answered the one before, from a thread of its
//     own (PortalKeySender), so that a release never waits for the GUI thread;
//   - they map each keysym onto a key of the user's layout and drop what is on none (KDE's
//     looks in the first layout whatever the active one): a text with such a character is not
//     typed at all;
//   - a locked Caps Lock turns the case of letters: it is unlocked around the text;
//   - an answer means the portal took the key, not that the window has it: the keyboard stays
//     with the target afterwards (confirmsDelivery is false);
//   - on a loaded machine a release can reach the desktop after its repeat delay, and the
//     desktop then repeats the key: the time from each press to its release's answer is
//     measured, and a text where it reached the delay ends with a warning.
#pragma once

#include "key_sink.h"
#include "keyboard_state.h"
#include "layout_coverage.h"
#include "parent_window.h"
#include "portal_key_sender.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <deque>
#include <memory>

namespace veilnote::typing::wayland {

inline constexpr const char* restoreTokenSetting = "typing/remoteDesktopRestoreToken";

class PortalKeyboard final : public QObject, public KeySink {
    Q_OBJECT

public:
    // `toolkit`: the toolkit's Wayland connection, for naming the dialog's parent (may be null).
    PortalKeyboard(QDBusConnection bus, const KeyboardState& keyboard, PortalReach reach,
                   WaylandConnection* toolkit);
    ~PortalKeyboard() override;

    // Whether the bus has (or can start) the portal.
    static bool isOffered(const QDBusConnection& bus);

    void prepare(std::function<void(bool)> ready) override;
    std::vector<Keysym> untypable(const std::vector<Keysym>& keysyms) const override;
    void type(std::vector<Keysym> keysyms, std::function<void(bool)> done) override;
    bool confirmsDelivery() const override { return false; }
    void setNoticeHandler(std::function<void(const QString&)> handler) override {
        notice_ = std::move(handler);
    }

private slots:
    void responded(uint response, const QVariantMap& results);
    // The desktop ended the session (the user revoked it, say): the next text starts another.
    void sessionClosed();

private:
    enum class State { idle, probing, creating, selecting, naming, starting, started };
    struct Job {
        std::vector<Keysym> keysyms;
        std::function<void(bool)> done;
    };

    // Asks the portal's interface version, then sets the session up.
    void begin();
    void createSession();
    // Calls a portal method that answers through a request object, whose Response comes to
    // `responded`. The request's path is known (and watched) before the call.
    void request(const QString& method, QVariantList arguments, QVariantMap options);
    void started();
    void fail(const QString& why);
    // Sends the job at the front, once the one before has been typed.
    void sendNext();
    std::vector<PortalKeySender::Stroke> strokesFor(const std::vector<Keysym>& keysyms) const;
    void watchSession(bool watch);

    QDBusConnection bus_;
    const KeyboardState& keyboard_;
    PortalReach reach_;
    ParentWindow parent_;
    State state_ = State::idle;
    uint version_ = 1;
    QString session_;
    QString requestPath_;
    std::vector<std::function<void(bool)>> waiting_; // prepare() callers
    std::deque<Job> queue_;
    // Set while the front job's strokes are going out: the next job waits for them.
    PortalKeySender::Cancel sendingCancel_;
    int generation_ = 0; // counts failures: an answer from before one is stale
    std::function<void(const QString&)> notice_;
    // Stopped first when the keyboard goes: a key that is down is released before the session
    // closes, and no result comes after.
    std::unique_ptr<PortalKeySender> sender_;
};

} // namespace veilnote::typing::wayland
