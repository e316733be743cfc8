#include "common/secret_clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace veilnote {
namespace {

// libxcb's request buffer (XCB_QUEUE_BUFFER_SIZE). A request is copied into it only while it
// fits with room to spare; the buffer is filled from its start after each flush.
constexpr std::size_t requestBufferSize = 16384;
constexpr std::size_t requestHeaderSize = 24; // ChangeProperty

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t scrubAtom(xcb_connection_t* connection) {
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        static const char name[] = "_VEILNOTE_SCRUB";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (reply != nullptr) {
            atom = reply->atom;
            std::free(reply);
        }
    }
    return atom;
}

// A window of ours to put the zeros on, so that nobody else sees them come and go.
xcb_window_t ownWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() != nullptr) {
            return static_cast<xcb_window_t>(window->winId());
        }
    }
    return XCB_WINDOW_NONE;
}

class TransferWatch final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto kind = static_cast<std::uint8_t>(event->response_type & ~0x80);
        bool transfer = kind == XCB_SELECTION_REQUEST;
        if (kind == XCB_PROPERTY_NOTIFY) {
            // A step of a long transfer in pieces; not our own scrubbing.
            const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
            xcb_connection_t* connection = x11Connection();
            transfer = notify->state == XCB_PROPERTY_DELETE && connection != nullptr &&
                       notify->atom != scrubAtom(connection);
        }
        if (transfer && !pending_) {
            // After Qt has answered the request, on the next turn.
            pending_ = true;
            QTimer::singleShot(0, [this] {
                pending_ = false;
                scrubClipboardTransfers();
            });
        }
        return false;
    }

private:
    bool pending_ = false;
};

} // namespace

void clearOwnClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    if (clipboard->ownsClipboard()) {
        clipboard->clear(QClipboard::Clipboard);
    }
    if (clipboard->supportsSelection() && clipboard->ownsSelection()) {
        clipboard->clear(QClipboard::Selection);
    }
    scrubClipboardTransfers();
}

void scrubClipboardTransfers() {
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t window = ownWindow();
    if (connection == nullptr || window == XCB_WINDOW_NONE) {
        return;
    }
    const xcb_atom_t atom = scrubAtom(connection);
    if (atom == XCB_ATOM_NONE) {
        return;
    }
    // From the buffer's start: three requests of 4096 bytes and one of 4092 fill it to 16380,
    // the most that fits (a request must leave room), in steps of four as requests go.
    xcb_flush(connection);
    static const std::vector<std::uint8_t> zeros(4096 - requestHeaderSize, 0);
    std::size_t filled = 0;
    while (filled + requestHeaderSize < requestBufferSize - 4) {
        const std::size_t room = requestBufferSize - 4 - filled;
        const std::size_t data = std::min(zeros.size(), room - requestHeaderSize) & ~std::size_t{3};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(data), zeros.data());
        filled += requestHeaderSize + data;
    }
    xcb_flush(connection);
    xcb_delete_property(connection, window, atom);
    xcb_flush(connection);
}

void watchClipboardTransfers() {
    static bool watching = false;
    if (watching || x11Connection() == nullptr) {
        return;
    }
    watching = true;
    static TransferWatch watch;
    QCoreApplication::instance()->installNativeEventFilter(&watch);
}

} // namespace veilnote
