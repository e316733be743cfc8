// Runs one browser typing action on this X display and reports what the browser's page shows.
// Used by scripts/try-browsers. Usage: typing_probe TEXT tab|return
#include "veilnote/typing/type_actions.h"
#include "veilnote/typing/x11_desktop.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

// Xlib's default handler ends the process on a protocol error; with this one, reading a window
// that has just closed merely fails. Xlib ignores the returned value.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The page puts what it received into its title.
QString windowTitle(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    XSetErrorHandler(&ignoreErrors); // the window may have gone meanwhile
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length counts 32-bit units, so up to 256 KiB is read. A window that has gone, or one
    // without the property, leaves the title empty.
    if (XGetWindowProperty(display, window, name, 0, 65536, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr) {
        title =
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        // Xlib allocated the buffer, and fromUtf8 has copied it by now.
        XFree(data);
    }
    XCloseDisplay(display);
    return title;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: typing_probe TEXT tab|return\n");
        return 2;
    }
    using namespace veilnote::typing;
    const auto desktop = openX11Desktop();
    // Must come before the first call of shared(), which dereferences this pointer to build the
    // tracker.
    FrontmostAppTracker::setSharedDesktop(desktop.get());
    EventLoopClock clock;
    TypeActions actions(*desktop, clock, FrontmostAppTracker::shared());
    const auto browser = actions.firstRunningBrowser();
    if (!browser) {
        std::printf("no browser running\n");
        return 1;
    }
    // A shell argument carries a backslash and a letter, so the four characters a\nb become three:
    // a, a line break, b.
    const QString text = QString::fromUtf8(argv[1])
                             .replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                             .replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    const bool tab = QByteArray(argv[2]) == "tab";
    actions.typeToBrowser(text, tab ? FollowKey::tab : FollowKey::returnKey);
    // The loop has to run for the actions' timers to fire, and the browser needs time to update
    // its title before it is read.
    QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    QCoreApplication::exec();
    QString title;
    // A browser process can own several windows; the first with a title that isn't empty counts.
    for (const RunningApplication& running : desktop->runningApplications()) {
        if (running.processIdentifier == browser->processIdentifier && title.isEmpty()) {
            title = windowTitle(running.window);
        }
    }
    // The title holds the percent-encoded text, a bar, then the focused field's name up to a
    // space: "a%0Ab|next - Browser" gives a, line break, b as received and "next" as focus.
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    const QString received = QUrl::fromPercentEncoding(title.left(bar).toUtf8());
    // Tab moves on to the next field; Return in a text area is one more line break.
    const QString expected = tab ? text : text + QLatin1Char('\n');
    // The received text is encoded again so that its tabs and line breaks stay visible on one
    // output line.
    std::printf("%s: received %s, focus on %s -> %s\n", qPrintable(browser->identifier),
                QUrl::toPercentEncoding(received).constData(),
                qPrintable(title.mid(bar + 1).section(QLatin1Char(' '), 0, 0)),
                received == expected ? "exact" : "DIFFERENT");
    return received == expected ? 0 : 1;
}
