#include "key_typist.h"

#include "x11_display.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace veilnote::typing::x11 {
namespace {

using namespace std::chrono_literals;

// Clients re-read the keyboard map after a change; typing before they have drops keys.
constexpr auto mappingSettle = 80ms;
// A little room between events keeps slow clients from merging or losing them.
constexpr auto eventGap = 1ms;
// Clients look a key up when they process its event, which may be well after it was sent.
constexpr int restoreDelayMs = 700;

struct KeyboardMap {
    int minKeycode = 0;
    int maxKeycode = 0;
    int perKeycode = 0;
    XPointer<KeySym> symbols;

    explicit KeyboardMap(Display* display) {
        XDisplayKeycodes(display, &minKeycode, &maxKeycode);
        symbols.reset(XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode),
                                          maxKeycode - minKeycode + 1, &perKeycode));
    }
    KeySym at(int keycode, int level) const {
        return symbols.get()[(keycode - minKeycode) * perKeycode + level];
    }
    bool isEmpty(int keycode) const {
        for (int level = 0; level < perKeycode; ++level) {
            if (at(keycode, level) != NoSymbol) {
                return false;
            }
        }
        return true;
    }
};

// What was changed to type, and is put back afterwards.
class ModifierGuard {
public:
    explicit ModifierGuard(Display* display) : display_(display) {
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
            if (code != 0 && (pressed[code / 8] & (1 << (code % 8))) != 0 &&
                std::find(held_.begin(), held_.end(), code) == held_.end()) {
                held_.push_back(code);
                XTestFakeKeyEvent(display_, code, False, CurrentTime);
            }
        }
        XSync(display_, False);
    }

    ~ModifierGuard() {
        for (const KeyCode code : held_) {
            XTestFakeKeyEvent(display_, code, True, CurrentTime);
        }
        if (group_ != 0) {
            XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned>(group_));
        }
        if (capsLocked_) {
            XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask);
        }
        XSync(display_, False);
    }

    ModifierGuard(const ModifierGuard&) = delete;
    ModifierGuard& operator=(const ModifierGuard&) = delete;

private:
    Display* display_;
    bool capsLocked_ = false;
    int group_ = 0;
    std::vector<KeyCode> held_;
};

} // namespace

KeyTypist::KeyTypist(Display* display) : display_(display) {
    restoreTimer_.setSingleShot(true);
    restoreTimer_.setInterval(restoreDelayMs);
    connect(&restoreTimer_, &QTimer::timeout, this, &KeyTypist::restoreKeycodes);
}

KeyTypist::~KeyTypist() {
    restoreKeycodes();
}

std::vector<KeyTypist::Stroke> KeyTypist::prepare(const std::vector<KeySym>& keysyms,
                                                  std::size_t begin, std::size_t& end) {
    restoreTimer_.stop();
    const KeyboardMap map(display_);

    // Spare keycodes: ours from an earlier text, then those without any symbol.
    std::vector<KeyCode> spares = bound_;
    for (int code = map.minKeycode; code <= map.maxKeycode; ++code) {
        if (map.isEmpty(code) && std::find(spares.begin(), spares.end(), code) == spares.end()) {
            spares.push_back(static_cast<KeyCode>(code));
        }
    }
    std::sort(spares.begin(), spares.end());
    auto isOurs = [&](int code) {
        return std::find(bound_.begin(), bound_.end(), code) != bound_.end();
    };

    // Take keysyms from `begin` on while the ones the layout lacks fit into the spare keycodes.
    std::map<KeySym, Stroke> found;
    std::vector<KeySym> missing;
    end = begin;
    for (; end < keysyms.size(); ++end) {
        const KeySym keysym = keysyms[end];
        if (found.count(keysym) != 0 ||
            std::find(missing.begin(), missing.end(), keysym) != missing.end()) {
            continue;
        }
        bool mapped = false;
        for (int code = map.minKeycode; code <= map.maxKeycode && !mapped; ++code) {
            for (int level = 0; level < std::min(2, map.perKeycode) && !mapped && !isOurs(code);
                 ++level) {
                if (map.at(code, level) == keysym) {
                    found[keysym] = {static_cast<KeyCode>(code), level == 1};
                    mapped = true;
                }
            }
        }
        if (mapped) {
            continue;
        }
        if (missing.size() == spares.size()) {
            break; // the next segment binds the rest
        }
        missing.push_back(keysym);
    }
    if (end == begin) {
        end = begin + 1; // no spare keycode at all: this character cannot be typed here
        return {};
    }

    // One request per run of neighbouring keycodes; each carries its keysym on both levels, so
    // that Shift does not change it.
    const auto per = static_cast<std::size_t>(map.perKeycode);
    std::vector<KeySym> rows(per * missing.size(), NoSymbol);
    for (std::size_t i = 0; i < missing.size(); ++i) {
        rows[i * per] = missing[i];
        if (per > 1) {
            rows[i * per + 1] = missing[i];
        }
        found[missing[i]] = {spares[i], false};
        if (!isOurs(spares[i])) {
            bound_.push_back(spares[i]);
        }
    }
    for (std::size_t first = 0; first < missing.size();) {
        std::size_t last = first + 1;
        while (last < missing.size() && spares[last] == spares[last - 1] + 1) {
            ++last;
        }
        XChangeKeyboardMapping(display_, spares[first], map.perKeycode, rows.data() + first * per,
                               static_cast<int>(last - first));
        first = last;
    }
    if (!missing.empty()) {
        XSync(display_, False);
        std::this_thread::sleep_for(mappingSettle);
    }

    std::vector<Stroke> strokes;
    for (std::size_t i = begin; i < end; ++i) {
        strokes.push_back(found.at(keysyms[i]));
    }
    return strokes;
}

template <class Post> void KeyTypist::inSegments(const std::vector<KeySym>& keysyms, Post post) {
    for (std::size_t begin = 0; begin < keysyms.size();) {
        if (begin > 0) {
            // Clients must have read the keys of the last segment before its keycodes change.
            XSync(display_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(restoreDelayMs));
        }
        std::size_t end = begin;
        const std::vector<Stroke> strokes = prepare(keysyms, begin, end);
        post(strokes);
        begin = end;
    }
    restoreTimer_.start();
}

void KeyTypist::typeIntoFocus(const std::vector<KeySym>& keysyms) {
    const ModifierGuard modifiers(display_);
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    inSegments(keysyms, [&](const std::vector<Stroke>& strokes) {
        for (const Stroke& stroke : strokes) {
            if (stroke.shift) {
                XTestFakeKeyEvent(display_, shift, True, CurrentTime);
            }
            XTestFakeKeyEvent(display_, stroke.code, True, CurrentTime);
            XFlush(display_);
            std::this_thread::sleep_for(eventGap);
            XTestFakeKeyEvent(display_, stroke.code, False, CurrentTime);
            if (stroke.shift) {
                XTestFakeKeyEvent(display_, shift, False, CurrentTime);
            }
            XFlush(display_);
            std::this_thread::sleep_for(eventGap);
        }
    });
}

void KeyTypist::sendToWindow(Window window, const std::vector<KeySym>& keysyms) {
    ErrorTrap trap(display_);
    XKeyEvent event{};
    event.display = display_;
    event.window = window;
    event.root = DefaultRootWindow(display_);
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = event.y = event.x_root = event.y_root = 1;
    event.same_screen = True;
    inSegments(keysyms, [&](const std::vector<Stroke>& strokes) {
        for (const Stroke& stroke : strokes) {
            event.keycode = stroke.code;
            event.state = stroke.shift ? ShiftMask : 0;
            event.type = KeyPress;
            XSendEvent(display_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
            event.type = KeyRelease;
            XSendEvent(display_, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
            XFlush(display_);
            std::this_thread::sleep_for(eventGap);
        }
    });
    (void)trap.succeeded(); // a window that has gone away simply receives nothing
}

void KeyTypist::restoreKeycodes() {
    restoreTimer_.stop();
    if (bound_.empty()) {
        return;
    }
    const KeyboardMap map(display_);
    std::sort(bound_.begin(), bound_.end());
    const std::vector<KeySym> empty(static_cast<std::size_t>(map.perKeycode), NoSymbol);
    for (const KeyCode code : bound_) {
        XChangeKeyboardMapping(display_, code, map.perKeycode, const_cast<KeySym*>(empty.data()),
                               1);
    }
    bound_.clear();
    XSync(display_, False);
}

} // namespace veilnote::typing::x11
