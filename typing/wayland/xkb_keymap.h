// Keymaps of our own for a virtual keyboard: every keysym of a text on a key of its own, so the
// text types exactly, whatever the user's layout, with no modifier involved.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace veilnote::typing::wayland {

using Keysym = std::uint32_t;

// The keysym a character is typed with: a line break as Return and a tab as Tab (what text
// fields take as such), everything else the character's own keysym.
Keysym keysymFor(char32_t scalar);

// How many distinct keysyms one keymap carries; a text with more is typed in segments.
inline constexpr std::size_t keysymsPerKeymap = 200;

struct Keymap {
    std::string text;                     // in the XKB text format, for the compositor
    std::map<Keysym, std::uint32_t> keys; // each keysym's key, as the evdev code sent
};

// A keymap for at most keysymsPerKeymap distinct keysyms.
Keymap keymapFor(const std::vector<Keysym>& keysyms);

} // namespace veilnote::typing::wayland
