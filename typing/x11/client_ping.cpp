/*
 * Tells when the clients typed into have worked through their keys, by sending each a _NET_WM_PING
 * behind the keys and waiting for the echo. noteTypedInto collects the windows; whenCaughtUp
 * starts a round and runs its callback when the echoes are in and any blind wait is over, or when
 * the longest wait ends. round_ travels with each ping, so echoes from a cancelled round are
 * ignored.
 */
#include "client_ping.h"

#include <X11/Xutil.h>

#include <algorithm>

namespace veilnote::typing::x11 {

// Answers are read on a second connection. Event masks belong to a client, so selecting on the
// root there leaves the mask of `display` alone and keeps the echoes out of its queue.
ClientPing::ClientPing(Display* display)
    : display_(display), protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
      ping_(XInternAtom(display, "_NET_WM_PING", False)),
      answers_(XOpenDisplay(DisplayString(display))) {
    blindWait_.setSingleShot(true);
    blindWait_.setInterval(blindWaitMs);
    QObject::connect(&blindWait_, &QTimer::timeout, [this] { finishIfCaughtUp(); });
    giveUp_.setSingleShot(true);
    giveUp_.setInterval(longestWaitMs);
    QObject::connect(&giveUp_, &QTimer::timeout, [this] { finish(); });
    if (!answers_) {
        return; // every client counts as one that cannot be asked
    }
    // Clients answer to the root window, for its structure (Qt) or substructure (GTK) listeners.
    XSelectInput(answers_.get(), DefaultRootWindow(answers_.get()),
                 StructureNotifyMask | SubstructureNotifyMask);
    // The server does not order requests across two connections, so the selection has to be in
    // place before a ping goes out on the other one.
    XSync(answers_.get(), False);
    notifier_ =
        std::make_unique<QSocketNotifier>(ConnectionNumber(answers_.get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAnswers(); });
}

ClientPing::~ClientPing() = default;

// Climbs from the window towards the root and returns the first one that lists the ping protocol,
// since the focus can lie on a child that does not. None, PointerRoot and a window whose tree
// cannot be queried give None.
Window ClientPing::pingableOwner(Window window) const {
    if (!answers_) {
        return None;
    }
    const Window root = DefaultRootWindow(display_);
    ErrorTrap trap(display_);
    for (Window w = window; w != None && w != PointerRoot && w != root;) {
        Atom* atoms = nullptr;
        int count = 0;
        if (XGetWMProtocols(display_, w, &atoms, &count) != 0) {
            const XPointer<Atom> owned(atoms);
            if (std::find(atoms, atoms + count, ping_) != atoms + count) {
                return w;
            }
        }
        Window rootReturn = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned childCount = 0;
        if (XQueryTree(display_, w, &rootReturn, &parent, &children, &childCount) == 0) {
            return None;
        }
        XFree(children);
        w = parent;
    }
    return None;
}

void ClientPing::noteTypedInto(Window window) {
    const Window owner = pingableOwner(window);
    // A client that cannot be asked is covered by a fixed wait instead.
    if (owner == None) {
        typedIntoBlind_ = true;
    } else if (std::find(typedInto_.begin(), typedInto_.end(), owner) == typedInto_.end()) {
        typedInto_.push_back(owner);
    }
}

void ClientPing::whenCaughtUp(std::function<void()> then) {
    cancel();
    then_ = std::move(then);
    // Started before the check below, which reads an inactive timer as no wait needed. If nothing
    // was typed into, `then` runs before this returns.
    if (typedIntoBlind_) {
        blindWait_.start();
    }
    giveUp_.start();
    sendPings();
    finishIfCaughtUp();
}

void ClientPing::cancel() {
    ++round_;
    waitingFor_.clear();
    then_ = nullptr;
    blindWait_.stop();
    giveUp_.stop();
}

void ClientPing::sendPings() {
    waitingFor_ = typedInto_;
    // Sent after every key so far, and so answered after them.
    ErrorTrap trap(display_);
    for (const Window window : typedInto_) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping_);
        event.xclient.data.l[1] = CurrentTime;
        // The echo arrives with its window field set to the root, so readAnswers knows the client
        // by this copy.
        event.xclient.data.l[2] = static_cast<long>(window);
        event.xclient.data.l[3] = round_; // clients send the message back whole
        XSendEvent(display_, window, False, NoEventMask, &event);
    }
    // A window gone meanwhile never answers: the wait is given up in the end.
    (void)trap.succeeded();
}

void ClientPing::finishIfCaughtUp() {
    if (then_ && waitingFor_.empty() && !blindWait_.isActive()) {
        finish();
    }
}

void ClientPing::finish() {
    // Taken out before cancel clears it and run last, with the state reset, so the callback may
    // start a new round itself.
    auto then = std::move(then_);
    cancel();
    typedInto_.clear();
    typedIntoBlind_ = false;
    if (then) {
        then();
    }
}

void ClientPing::readAnswers() {
    while (XPending(answers_.get()) > 0) {
        XEvent event{};
        XNextEvent(answers_.get(), &event);
        // The root also reports structure changes here; those, other messages and echoes of
        // earlier rounds are skipped.
        if (event.type != ClientMessage || event.xclient.message_type != protocols_ ||
            static_cast<Atom>(event.xclient.data.l[0]) != ping_ ||
            event.xclient.data.l[3] != round_) {
            continue;
        }
        const auto window = static_cast<Window>(event.xclient.data.l[2]);
        waitingFor_.erase(std::remove(waitingFor_.begin(), waitingFor_.end(), window),
                          waitingFor_.end());
        finishIfCaughtUp();
    }
}

} // namespace veilnote::typing::x11
