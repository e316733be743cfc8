// Which keysyms a desktop can type when it maps each keysym onto a key of the user's keyboard
// layout, as the RemoteDesktop portals do: a keysym on no key is dropped, and one looked up in
// another layout than the active one comes out as whatever the active layout has on that key.
#pragma once

#include "xkb_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <vector>

namespace veilnote::typing::wayland {

// The shift levels a portal reaches with modifiers of its own: none, Shift, AltGr, both.
inline constexpr xkb_level_index_t reachableLevels = 4;

// The keysyms of `keysyms` (each once, in order) that the desktop cannot type: those on no key
// of the `lookup` layout within the reachable levels, and those for which some such key gives
// another keysym in the `active` layout, where the compositor reads it.
std::vector<Keysym> untypableOnLayout(xkb_keymap* keymap, xkb_layout_index_t active,
                                      xkb_layout_index_t lookup,
                                      const std::vector<Keysym>& keysyms);

} // namespace veilnote::typing::wayland
