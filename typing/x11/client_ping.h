// Waits until X11 clients have handled every key sent to them so far, before a keycode they
// were typed with changes meaning. Each client typed into is sent a _NET_WM_PING after the
// keys; Qt and GTK answer it only once their event loop has reached it, so every earlier key
// has been looked up by then. A client that takes no pings (it does not list _NET_WM_PING in
// WM_PROTOCOLS, as xterm) gets a fixed wait instead.
#pragma once

// Qt first: Xlib defines macros (Bool, Status) that Qt's headers must not see.
#include <QSocketNotifier>
#include <QTimer>

#include "x11_display.h"

#include <functional>
#include <memory>
#include <vector>

namespace veilnote::typing::x11 {

class ClientPing {
public:
    // Pings go out on `display`, in order after what was sent there before; answers come on a
    // connection of this class's own, where nothing else reads them away.
    explicit ClientPing(Display* display);
    ~ClientPing();
    ClientPing(const ClientPing&) = delete;
    ClientPing& operator=(const ClientPing&) = delete;

    // Keys went to `window`: its client is waited for at the next wait.
    void noteTypedInto(Window window);

    // Runs `then` once every client noted since the last wait has handled what it was sent:
    // all those that take pings have answered, and `blindWaitMs` has passed where one does
    // not; after `longestWaitMs` in any case (a client may have hung). The notes go then. A
    // later wait or cancel() gives up this one; its notes stay for the next.
    void whenCaughtUp(std::function<void()> then);
    void cancel();

    static constexpr int blindWaitMs = 700;
    static constexpr int longestWaitMs = 30000;

private:
    // `window` itself or the nearest ancestor whose client takes pings; None when there is
    // none (or no answer could be received at all).
    Window pingableOwner(Window window) const;
    void sendPings();
    void readAnswers();
    void finishIfCaughtUp();
    void finish();

    Display* display_;
    Atom protocols_;
    Atom ping_;
    DisplayHandle answers_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Window> typedInto_; // clients that take pings
    bool typedIntoBlind_ = false;   // and one that does not
    long round_ = 0;                // an answer of an earlier wait is dropped
    std::vector<Window> waitingFor_;
    std::function<void()> then_;
    QTimer blindWait_;
    QTimer giveUp_;
};

} // namespace veilnote::typing::x11
