// Xlib resources with owners, and errors caught instead of ending the process.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace veilnote::typing::x11 {

struct DisplayClose {
    void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayClose>;

struct XFreeDeleter {
    void operator()(void* data) const noexcept {
        if (data != nullptr) {
            XFree(data);
        }
    }
};
template <class T> using XPointer = std::unique_ptr<T, XFreeDeleter>;

// Collects X errors raised by the requests made while it lives (Xlib's default handler would end
// the program, for example on focusing a minimized window).
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    ~ErrorTrap();

    // Waits for the server to answer everything sent so far; true when none of it failed.
    bool succeeded();

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

} // namespace veilnote::typing::x11
