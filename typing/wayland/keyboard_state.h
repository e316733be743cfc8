// What typing needs to know of the user's keyboard: the keymap with its layouts, which layout is
// active, and which modifiers are held or locked. The compositor tells Veilnote (SeatKeyboard);
// tests give a fixed one.
#pragma once

#include "veilnote/typing/key_repeat.h"

#include <xkbcommon/xkbcommon.h>

#include <optional>

namespace veilnote::typing::wayland {

class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    // Null while unknown.
    virtual xkb_keymap* keymap() const = 0;
    virtual xkb_layout_index_t activeLayout() const = 0;
    virtual bool modifiersHeld() const = 0;
    virtual bool capsLocked() const = 0;
    // How the desktop repeats a held key; nothing while unknown.
    virtual std::optional<KeyRepeat> keyRepeat() const { return std::nullopt; }
};

} // namespace veilnote::typing::wayland
