/*
 * Turns characters into keysyms, and a list of keysyms into an XKB keymap text with one key for
 * each distinct keysym. The text and the key codes returned with it belong together: a code means
 * its keysym only under that keymap.
 */
#include "xkb_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>

namespace veilnote::typing::wayland {
namespace {

// XKB keycodes are evdev codes plus 8; ours start after the lowest XKB allows.
constexpr std::uint32_t firstKeycode = 9;
constexpr std::uint32_t evdevOffset = 8;

std::string keysymName(Keysym keysym) {
    char name[64] = {};
    // A keysym without a name is written as a hexadecimal number, which the keymap format accepts
    // as well.
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) {
        std::snprintf(name, sizeof name, "0x%08x", keysym);
    }
    return name;
}

} // namespace

Keysym keysymFor(char32_t scalar) {
    if (scalar == U'\n') {
        return XKB_KEY_Return;
    }
    if (scalar == U'\t') {
        return XKB_KEY_Tab;
    }
    const Keysym keysym = xkb_utf32_to_keysym(static_cast<std::uint32_t>(scalar));
    // Where xkbcommon finds no keysym, the Unicode rule is applied directly: code point 0x1F600
    // would become 0x0101F600.
    return keysym != XKB_KEY_NoSymbol ? keysym : 0x01000000u | static_cast<std::uint32_t>(scalar);
}

Keymap keymapFor(const std::vector<Keysym>& keysyms) {
    Keymap keymap;
    std::string keycodes;
    std::string symbols;
    std::uint32_t keycode = firstKeycode;
    for (const Keysym keysym : keysyms) {
        // A repeated keysym shares its first key and uses up no keycode.
        if (keymap.keys.count(keysym) != 0) {
            continue;
        }
        const std::string key = "<K" + std::to_string(keycode) + ">";
        keycodes += "    " + key + " = " + std::to_string(keycode) + ";\n";
        symbols += "    key " + key + " { [ " + keysymName(keysym) + " ] };\n";
        // The first key is <K9>, stored as 9 - 8 = 1. With 200 distinct keysyms the last keycode
        // is 208, within the declared maximum of 255.
        keymap.keys[keysym] = keycode - evdevOffset;
        ++keycode;
    }
    keymap.text = "xkb_keymap {\n"
                  "  xkb_keycodes \"veilnote\" {\n"
                  "    minimum = 8;\n"
                  "    maximum = 255;\n" +
                  keycodes +
                  "  };\n"
                  "  xkb_types \"veilnote\" { include \"complete\" };\n"
                  "  xkb_compatibility \"veilnote\" { include \"complete\" };\n"
                  "  xkb_symbols \"veilnote\" {\n" +
                  symbols +
                  "  };\n"
                  "};\n";
    return keymap;
}

} // namespace veilnote::typing::wayland
