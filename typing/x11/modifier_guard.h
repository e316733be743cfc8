// Sets aside what would change typed keys (Caps Lock, a locked layout group, modifier keys the
// user is holding) for as long as it lives, and puts it back when it goes.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace veilnote::typing::x11 {

class ModifierGuard {
public:
    explicit ModifierGuard(Display* display);
    ~ModifierGuard();

    ModifierGuard(const ModifierGuard&) = delete;
    ModifierGuard& operator=(const ModifierGuard&) = delete;

private:
    Display* display_;
    bool capsLocked_ = false;
    int group_ = 0;
    std::vector<KeyCode> held_;
};

} // namespace veilnote::typing::x11
