/*
 * Hands X11 input focus to a visible window that already has a native handle, and does nothing on
 * other platforms.
 */
#include "common/keyboard_focus.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace veilnote {

void giveKeyboardTo(QWidget* window) {
    if (window == nullptr || !window->isVisible() || window->windowHandle() == nullptr) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
    // Requests wait in a client-side buffer: unflushed, this one could reach the server after the
    // dialog has gone.
    xcb_flush(connection);
}

} // namespace veilnote
