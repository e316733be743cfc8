// Key strokes through the X server (XTEST), as a keyboard gives them: they reach whichever
// window the server gives the keyboard to at that moment, as a user's do. A connection of its
// own, so that another thread may type while the test's thread runs the windows.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace veilnote::test {

class XKeyboard {
public:
    XKeyboard() : display_(XOpenDisplay(nullptr)) {}
    ~XKeyboard() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    bool isOpen() const { return display_ != nullptr; }

    // Presses and releases the key of `keysym` (one without Shift on the layout).
    void press(KeySym keysym) {
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_;
};

} // namespace veilnote::test
