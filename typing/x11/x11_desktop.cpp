/*
 * Works with other applications' windows over one X11 connection: it reads the active window and
 * the window list from root window properties, asks the window manager to activate a window, and
 * turns text into keysyms for the typist. The typist queues each text as a job on the same
 * connection, so typing calls return before the keys are out. Changes of the active window arrive
 * through a socket notifier, whose reader calls the activation handler. Property reads can pull
 * such events into Xlib's own queue, so a read that finds some there schedules another pass of
 * that reader.
 */
#include "veilnote/typing/x11_desktop.h"
#include "veilnote/typing/typing_text.h"

// Qt first: Xlib defines macros (Bool, Status) that Qt's headers must not see.
#include <QSocketNotifier>

#include "key_typist.h"
#include "veilnote/typing/unavailable_desktop.h"
#include "x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace veilnote::typing {
namespace {

using x11::DisplayHandle;
using x11::ErrorTrap;
using x11::XPointer;

// Matches the start of the window class in any case, so "Firefox-esr" counts too. The answer picks
// both the keysyms for line breaks and tabs and the way keys are delivered, and the two must
// agree.
bool isFirefox(const RunningApplication& app) {
    return app.identifier.startsWith(QLatin1String("firefox"), Qt::CaseInsensitive);
}

class X11Desktop final : public Desktop {
public:
    explicit X11Desktop(DisplayHandle display)
        : display_(std::move(display)), root_(DefaultRootWindow(display_.get())),
          activeWindowAtom_(XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False)),
          clientListAtom_(XInternAtom(display_.get(), "_NET_CLIENT_LIST", False)),
          pidAtom_(XInternAtom(display_.get(), "_NET_WM_PID", False)), typist_(display_.get()),
          notifier_(ConnectionNumber(display_.get()), QSocketNotifier::Read) {
        // The server reports property changes on the root only once they are selected, and without
        // the flush the request could stay in Xlib's buffer.
        XSelectInput(display_.get(), root_, PropertyChangeMask);
        XFlush(display_.get());
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readEvents(); });
    }

    bool isTrusted() override { return true; }
    QString whyUntrusted() override { return {}; }
    QString ownIdentifier() override { return ownIdentifier_; }
    void setOwnWindow(std::uint64_t window) override {
        ownIdentifier_ = classOf(static_cast<Window>(window));
    }

    std::optional<RunningApplication> frontmostApplication() override {
        const std::vector<unsigned long> active =
            windowProperty(root_, activeWindowAtom_, XA_WINDOW);
        // The property holds 0 when no window is active; an empty result means it could not be
        // read or is not set.
        if (active.empty() || active[0] == 0) {
            return std::nullopt;
        }
        return applicationOf(active[0]);
    }

    bool holdsInputFocus(const RunningApplication& app) override {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_.get(), &focus, &revert);
        // A window may vanish during the walk up its parents. The trap keeps that error from
        // Xlib's default handler, which would end the process; XQueryTree then returns 0 and the
        // answer is false.
        ErrorTrap trap(display_.get());
        // The focus may sit on a child of the application's window, never above it.
        for (Window w = focus; w != None && w != PointerRoot && w != root_;) {
            if (w == app.window) {
                return true;
            }
            Window rootReturn = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display_.get(), w, &rootReturn, &parent, &children, &count) == 0) {
                return false;
            }
            XFree(children);
            w = parent;
        }
        return false;
    }

    QList<RunningApplication> runningApplications() override {
        QList<RunningApplication> apps;
        // The list holds windows, not processes, so a program with two windows appears twice.
        for (const unsigned long window : windowProperty(root_, clientListAtom_, XA_WINDOW)) {
            apps.append(applicationOf(window));
        }
        return apps;
    }

    void activate(const RunningApplication& app) override {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = app.window;
        event.xclient.message_type = activeWindowAtom_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // from a pager-like tool acting for the user
        event.xclient.data.l[1] = CurrentTime;
        // With these masks the event reaches the window manager, which watches the root for them.
        // It is only a request: the window may become active later or not at all.
        XSendEvent(display_.get(), root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_.get());
    }

    void setActivationHandler(std::function<void(const RunningApplication&)> handler) override {
        handler_ = std::move(handler);
    }

    void typeText(const std::u32string& scalars,
                  const std::optional<RunningApplication>& target) override {
        std::vector<KeySym> keysyms;
        keysyms.reserve(scalars.size());
        for (const char32_t scalar : scalars) {
            keysyms.push_back(keysymFor(scalar, target));
        }
        deliver(keysyms, target);
    }

    void pressKey(FollowKey key, const RunningApplication& target) override {
        // Goes around keysymFor, so that Tab and Return arrive as real keys even in Firefox, where
        // typed text would carry them as characters.
        deliver({key == FollowKey::tab ? KeySym{XK_Tab} : KeySym{XK_Return}}, target);
    }

private:
    // A line break must arrive as one, and a tab as a tab. Firefox takes both as characters
    // (Unicode keysyms), which never act as key presses; Chromium drops those but takes the
    // Linefeed key as a line break. Any other window gets Return and Tab: Qt and GTK text areas
    // ignore Linefeed and Unicode control characters, and xterm turns Return into a line end.
    static KeySym keysymFor(char32_t scalar, const std::optional<RunningApplication>& target) {
        const bool firefox = target && isFirefox(*target);
        if (scalar == U'\n') {
            // Return is used only when no target is given; a target other than Firefox gets
            // Linefeed.
            return firefox ? 0x0100000A : target ? XK_Linefeed : XK_Return;
        }
        if (scalar == U'\t') {
            return firefox ? 0x01000009 : XK_Tab;
        }
        if ((scalar >= 0x20 && scalar <= 0x7E) || (scalar >= 0xA0 && scalar <= 0xFF)) {
            return scalar; // Latin-1 keysyms are the code points
        }
        // Unicode keysyms are the code point plus 0x01000000: the euro sign, 0x20AC, becomes
        // 0x010020AC, while é stays 0xE9 through the branch above.
        return 0x01000000 | scalar;
    }

    void deliver(const std::vector<KeySym>& keysyms,
                 const std::optional<RunningApplication>& target) {
        if (!target) {
            typist_.typeIntoFocus(keysyms);
            return;
        }
        if (isFirefox(*target)) {
            typist_.sendToWindow(static_cast<Window>(target->window), keysyms);
            return;
        }
        // Others ignore sent events: lend them the focus briefly, type, and give it back.
        typist_.lendFocusAndType(static_cast<Window>(target->window), keysyms);
    }

    void readEvents() {
        // Drains the queue completely, because the notifier wakes only for data on the socket and
        // not for events Xlib has already read.
        while (XPending(display_.get()) > 0) {
            XEvent event{};
            XNextEvent(display_.get(), &event);
            if (event.type == PropertyNotify && event.xproperty.atom == activeWindowAtom_ &&
                handler_) {
                // Asks for the window active now, not at the time of the event, so quick changes
                // in a row may report the same window twice.
                if (const auto app = frontmostApplication(); app && app->window != 0) {
                    handler_(*app);
                }
            }
        }
    }

    // Returns a copy of the values; a missing property, another type and a vanished window all
    // give an empty vector. The length counts 32-bit units, so at most 4096 values come back.
    std::vector<unsigned long> windowProperty(Window window, Atom property, Atom type) {
        ErrorTrap trap(display_.get());
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(display_.get(), window, property, 0, 4096, False, type, &actualType,
                               &format, &count, &remaining, &data);
        XPointer<unsigned char> owned(data);
        if (!trap.succeeded() || status != Success || format != 32 || data == nullptr) {
            return {};
        }
        // Xlib hands out format 32 data as an array of C longs, 8 bytes each on 64-bit Linux, so
        // reading it as 32-bit integers would go wrong.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        std::vector<unsigned long> result(values, values + count);
        handleQueuedEvents();
        return result;
    }

    // A reply read by Xlib may bring events along, which then wait in Xlib's queue where the
    // socket notifier cannot see them.
    void handleQueuedEvents() {
        // QueuedAlready looks at Xlib's queue without touching the socket. The queued call runs
        // from the event loop, so the handler is not entered in the middle of a property read.
        if (XEventsQueued(display_.get(), QueuedAlready) > 0) {
            QMetaObject::invokeMethod(
                &notifier_, [this] { readEvents(); }, Qt::QueuedConnection);
        }
    }

    QString classOf(Window window) {
        ErrorTrap trap(display_.get());
        XClassHint hint{};
        if (XGetClassHint(display_.get(), window, &hint) == 0) {
            return {};
        }
        // Xlib allocates both strings, so both are taken over for freeing although only the class
        // is used.
        XPointer<char> name(hint.res_name);
        XPointer<char> className(hint.res_class);
        return trap.succeeded() && className ? QString::fromLocal8Bit(className.get()) : QString();
    }

    RunningApplication applicationOf(unsigned long window) {
        RunningApplication app;
        app.window = window;
        const std::vector<unsigned long> pid = windowProperty(window, pidAtom_, XA_CARDINAL);
        // Process id 0 stands for a window that states none; the identifier may likewise be empty,
        // but the window is still returned.
        app.processIdentifier = pid.empty() ? 0 : static_cast<std::int64_t>(pid[0]);
        app.identifier = classOf(window);
        return app;
    }

    // Declared first, so it is set before the members initialized from it and outlives typist_,
    // whose destructor still sends requests to restore keycodes.
    DisplayHandle display_;
    Window root_;
    Atom activeWindowAtom_;
    Atom clientListAtom_;
    Atom pidAtom_;
    x11::KeyTypist typist_;
    QSocketNotifier notifier_;
    QString ownIdentifier_;
    std::function<void(const RunningApplication&)> handler_;
};

} // namespace

std::unique_ptr<Desktop> openX11Desktop() {
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) {
        return unavailableDesktop(
            typingText(QT_TRANSLATE_NOOP("Veilnote", "typing needs an X11 display")));
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // The call needs all four outputs, but only its result matters here: typing into the focused
    // window depends on XTEST.
    if (XTestQueryExtension(display.get(), &event, &error, &major, &minor) == 0) {
        return unavailableDesktop(
            typingText(QT_TRANSLATE_NOOP("Veilnote", "typing needs the XTEST extension")));
    }
    return std::make_unique<X11Desktop>(std::move(display));
}

} // namespace veilnote::typing
