#include "layout_coverage.h"

#include <algorithm>
#include <map>

namespace veilnote::typing::wayland {
namespace {

// The one keysym a key gives at a level of a layout, or NoSymbol.
Keysym symbolAt(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout,
                xkb_level_index_t level) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
    if (layouts == 0) {
        return XKB_KEY_NoSymbol;
    }
    // A key defined for fewer layouts (space, Return) serves the others too, as the
    // compositor's state wraps the layout onto the ones it has.
    layout %= layouts;
    if (level >= xkb_keymap_num_levels_for_key(keymap, key, layout)) {
        return XKB_KEY_NoSymbol;
    }
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms);
    return count == 1 ? syms[0] : XKB_KEY_NoSymbol;
}

} // namespace

std::vector<Keysym> untypableOnLayout(xkb_keymap* keymap, xkb_layout_index_t active,
                                      PortalReach reach, const std::vector<Keysym>& keysyms) {
    const xkb_layout_index_t lookup = reach.firstLayoutOnly ? 0 : active;
    // For each keysym wanted: whether some key gives it, and whether every such key gives it
    // in the active layout too (which key a portal picks is its own business).
    struct Finding {
        bool found = false;
        bool agrees = true;
    };
    std::map<Keysym, Finding> findings;
    for (const Keysym keysym : keysyms) {
        findings.emplace(keysym, Finding{});
    }
    if (keymap != nullptr) {
        const xkb_keycode_t min = xkb_keymap_min_keycode(keymap);
        const xkb_keycode_t max = xkb_keymap_max_keycode(keymap);
        for (xkb_keycode_t key = min; key <= max && key != 0; ++key) {
            for (xkb_level_index_t level = 0; level < reach.levels; ++level) {
                const auto finding = findings.find(symbolAt(keymap, key, lookup, level));
                if (finding == findings.end()) {
                    continue;
                }
                finding->second.found = true;
                if (lookup != active && symbolAt(keymap, key, active, level) != finding->first) {
                    finding->second.agrees = false;
                }
            }
        }
    }
    std::vector<Keysym> missing;
    for (const Keysym keysym : keysyms) {
        const Finding& finding = findings.at(keysym);
        if ((!finding.found || !finding.agrees) &&
            std::find(missing.begin(), missing.end(), keysym) == missing.end()) {
            missing.push_back(keysym);
        }
    }
    return missing;
}

} // namespace veilnote::typing::wayland
