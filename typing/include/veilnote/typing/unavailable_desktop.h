// A session where nothing can be typed into other applications, with the reason for the user.
#pragma once

#include "veilnote/typing/desktop.h"

#include <memory>

namespace veilnote::typing {

std::unique_ptr<Desktop> unavailableDesktop(QString reason);

} // namespace veilnote::typing
