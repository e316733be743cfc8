/*
 * Clears Caps Lock, the locked layout group and held modifier keys on construction and notes each
 * in a member, so that destruction puts back only what was changed. Both ends finish with a round
 * trip, so the server has handled the requests before anything later runs.
 */
#include "modifier_guard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <memory>

namespace veilnote::typing::x11 {

ModifierGuard::ModifierGuard(Display* display) : display_(display) {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    capsLocked_ = (state.locked_mods & LockMask) != 0;
    group_ = state.locked_group;
    if (capsLocked_) {
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    }
    if (group_ != 0) {
        XkbLockGroup(display_, XkbUseCoreKbd, 0);
    }
    // Release modifier keys the user is holding, so a held Shift or Ctrl changes nothing.
    char pressed[32] = {};
    XQueryKeymap(display_, pressed);
    const std::unique_ptr<XModifierKeymap, decltype(&XFreeModifiermap)> modifiers(
        XGetModifierMapping(display_), &XFreeModifiermap);
    XModifierKeymap* map = modifiers.get();
    for (int i = 0; map != nullptr && i < 8 * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        // The server reports one bit per keycode: keycode 50 is bit 2 of byte 6. Zero entries are
        // unused slots, and a keycode listed under two modifiers is released once.
        if (code != 0 && (pressed[code / 8] & (1 << (code % 8))) != 0 &&
            std::find(held_.begin(), held_.end(), code) == held_.end()) {
            held_.push_back(code);
            XTestFakeKeyEvent(display_, code, False, CurrentTime);
        }
    }
    XSync(display_, False);
}

ModifierGuard::~ModifierGuard() {
    for (const KeyCode code : held_) {
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    }
    if (group_ != 0) {
        XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned>(group_));
    }
    if (capsLocked_) {
        // The last argument gives the new lock state: LockMask sets it, 0 clears it.
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask);
    }
    XSync(display_, False);
}

} // namespace veilnote::typing::x11
