// The desktop of an X11 session: EWMH for applications and activation, XTEST for key events,
// and spare keycodes bound for the characters the keyboard layout lacks.
#pragma once

#include "veilnote/typing/desktop.h"

#include <memory>

namespace veilnote::typing {

// The X display of this session with XTEST, or a desktop that types nothing and says why.
std::unique_ptr<Desktop> openX11Desktop();

} // namespace veilnote::typing
