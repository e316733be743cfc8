// Which keysyms a desktop can type when it maps each keysym onto a key of the user's keyboard
// layout, as the RemoteDesktop portals do: a keysym on no key is dropped, and one looked up in
// another layout than the active one comes out as whatever the active layout has on that key.
#pragma once

#include "xkb_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <vector>

namespace veilnote::typing::wayland {

// How a desktop's portal finds the key for a keysym: in which layout it looks, and how many
// shift levels it reaches with modifiers of its own (plain, Shift, AltGr, Shift+AltGr).
struct PortalReach {
    bool firstLayoutOnly = false;
    xkb_level_index_t levels = 4;
};

// KDE's (Plasma 5.27) looks in the first layout whatever the active one, and presses no more
// than Shift or AltGr: a character on Shift+AltGr (Ł on a German keyboard) comes out as the
// key's plain one (l).
inline constexpr PortalReach kdeReach{true, 3};
// GNOME's looks in the active layout and reaches every level.
inline constexpr PortalReach gnomeReach{false, 4};

// The keysyms of `keysyms` (each once, in order) that the desktop cannot type: those on no key
// of the layout the portal looks in within the levels it reaches, and those for which some such
// key gives another keysym in the `active` layout, where the compositor reads it.
std::vector<Keysym> untypableOnLayout(xkb_keymap* keymap, xkb_layout_index_t active,
                                      PortalReach reach, const std::vector<Keysym>& keysyms);

} // namespace veilnote::typing::wayland
