// The desktop of an X11 session: EWMH for applications and activation, XTEST for key events,
// and spare keycodes bound for the characters the keyboard layout lacks.
#pragma once

#include "veilnote/typing/desktop.h"

#include <memory>

namespace veilnote::typing {

// The desktop of this session: X11 when there is an X display with XTEST, otherwise a desktop
// that types nothing and says why.
std::unique_ptr<Desktop> openSessionDesktop();

// Tells the X11 desktop which window is this application's, to learn its WM_CLASS.
void setOwnWindow(Desktop& desktop, std::uint64_t window);

} // namespace veilnote::typing
