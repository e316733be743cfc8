// Asks X11 clients whether they have handled every event sent to them so far: a _NET_WM_PING
// sent after the events is answered, by Qt and GTK alike, only once the client's event loop has
// reached it, so every earlier key has been looked up by then. A client that does not take
// pings (it does not list _NET_WM_PING in WM_PROTOCOLS, as xterm) cannot be asked.
#pragma once

// Qt first: Xlib defines macros (Bool, Status) that Qt's headers must not see.
#include <QObject>
#include <QSocketNotifier>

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

    // The window to ping for events sent to `window`: itself or the nearest ancestor whose
    // client takes pings; None when there is none (or no answer could be received at all).
    Window pingableOwner(Window window) const;

    // Pings each window; `answered` runs once all have answered. A later ask() or cancel()
    // drops an earlier ask's answers.
    void ask(const std::vector<Window>& windows, std::function<void()> answered);
    void cancel();

private:
    void readAnswers();

    Display* display_;
    Atom protocols_;
    Atom ping_;
    DisplayHandle answers_;
    std::unique_ptr<QSocketNotifier> notifier_;
    long round_ = 0;
    std::vector<Window> waitingFor_;
    std::function<void()> answered_;
};

} // namespace veilnote::typing::x11
