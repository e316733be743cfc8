#include "key_typist.h"

#include "modifier_guard.h"
#include "x11_display.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <memory>

namespace veilnote::typing::x11 {
namespace {

// Clients re-read the keyboard map after a change; typing before they have drops keys.
constexpr int mappingSettleMs = 80;
// A little room between key strokes keeps slow clients from merging or losing them.
constexpr int strokeGapMs = 1;
// X11 clients take a release followed by a press of the same key with the same timestamp for
// the server's key repeat (Qt marks it so, and programs that ignore repeats drop it). Strokes
// stamped by the server in the same millisecond would look like that, so a key typed again
// waits until the server's millisecond clock has moved on.
constexpr int sameKeyGapMs = 2;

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

} // namespace

KeyTypist::KeyTypist(Display* display) : display_(display), ping_(display) {}

KeyTypist::~KeyTypist() {
    modifiers_.reset();
    restoreKeycodes();
}

void KeyTypist::typeIntoFocus(const std::vector<KeySym>& keysyms) {
    enqueue({Mode::focus, None, keysyms});
}

void KeyTypist::sendToWindow(Window window, const std::vector<KeySym>& keysyms) {
    enqueue({Mode::send, window, keysyms});
}

void KeyTypist::lendFocusAndType(Window window, const std::vector<KeySym>& keysyms) {
    enqueue({Mode::lend, window, keysyms});
}

void KeyTypist::enqueue(Job job) {
    queue_.push_back(std::move(job));
    if (!current_) {
        startNextJob();
    }
}

void KeyTypist::startNextJob() {
    if (queue_.empty()) {
        if (!bound_.empty()) {
            ping_.whenCaughtUp([this] { restoreKeycodes(); });
        }
        return;
    }
    ping_.cancel(); // a restore waited for now would come in the middle of the job
    current_ = std::make_unique<Job>(std::move(queue_.front()));
    queue_.pop_front();
    next_ = 0;
    if (current_->mode == Mode::lend) {
        XGetInputFocus(display_, &lentFrom_, &lentRevert_);
        ErrorTrap trap(display_);
        XSetInputFocus(display_, current_->window, RevertToParent, CurrentTime);
        if (!trap.succeeded()) {
            // Not viewable (minimized, say): events addressed to it are the only way.
            current_->mode = Mode::send;
        }
    }
    if (current_->mode != Mode::send) {
        modifiers_ = std::make_unique<ModifierGuard>(display_);
    }
    nextSegment();
}

void KeyTypist::nextSegment() {
    if (next_ >= current_->keysyms.size()) {
        finishJob();
        return;
    }
    auto segment = std::make_shared<Plan>(plan(current_->keysyms, next_));
    next_ = segment->end;
    strokes_ = segment->strokes;
    strokeAt_ = 0;
    const auto bind = [this, segment] {
        apply(*segment);
        // Clients read the new mapping before its keys come.
        QTimer::singleShot(mappingSettleMs, this, &KeyTypist::postStrokes);
    };
    if (segment->bindings.empty()) {
        postStrokes();
    } else if (segment->rebindsOurs) {
        // Clients must have read the keys typed with a keycode before it changes meaning.
        ping_.whenCaughtUp(bind);
    } else {
        bind();
    }
}

bool KeyTypist::sameKeyAgain(const Stroke& before, const Stroke& after) {
    return before.shift ? after.shift : !after.shift && before.code == after.code;
}

void KeyTypist::postStrokes() {
    if (strokeAt_ == 0 && !strokes_.empty()) {
        if (current_->mode == Mode::focus) {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            ping_.noteTypedInto(focus);
        } else {
            ping_.noteTypedInto(current_->window);
        }
    }
    if (strokeAt_ < strokes_.size()) {
        const Stroke stroke = strokes_[strokeAt_];
        if (lastPosted_ && sameKeyAgain(*lastPosted_, stroke)) {
            // Once the server has stamped the last stroke, two of its milliseconds later it
            // stamps this one with a later time; after the wait nothing is left to space from.
            XSync(display_, False);
            lastPosted_.reset();
            QTimer::singleShot(sameKeyGapMs, Qt::PreciseTimer, this, &KeyTypist::postStrokes);
            return;
        }
        post(stroke);
        ++strokeAt_;
        lastPosted_ = stroke;
    }
    if (strokeAt_ < strokes_.size()) {
        QTimer::singleShot(strokeGapMs, Qt::PreciseTimer, this, &KeyTypist::postStrokes);
    } else {
        nextSegment();
    }
}

void KeyTypist::post(const Stroke& stroke) {
    if (current_->mode == Mode::send) {
        ErrorTrap trap(display_);
        XKeyEvent event{};
        event.display = display_;
        event.window = current_->window;
        event.root = DefaultRootWindow(display_);
        event.subwindow = None;
        event.time = CurrentTime;
        event.x = event.y = event.x_root = event.y_root = 1;
        event.same_screen = True;
        event.keycode = stroke.code;
        event.state = stroke.shift ? ShiftMask : 0;
        event.type = KeyPress;
        XSendEvent(display_, current_->window, True, KeyPressMask,
                   reinterpret_cast<XEvent*>(&event));
        event.type = KeyRelease;
        XSendEvent(display_, current_->window, True, KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
        XFlush(display_);
        (void)trap.succeeded(); // a window that has gone away simply receives nothing
        return;
    }
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (stroke.shift) {
        XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(display_, stroke.code, True, CurrentTime);
    XTestFakeKeyEvent(display_, stroke.code, False, CurrentTime);
    if (stroke.shift) {
        XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    }
    XFlush(display_);
}

void KeyTypist::finishJob() {
    modifiers_.reset();
    if (current_->mode == Mode::lend && lentFrom_ != None && lentFrom_ != PointerRoot) {
        ErrorTrap trap(display_);
        XSetInputFocus(display_, lentFrom_, lentRevert_, CurrentTime);
        (void)trap.succeeded();
    }
    lentFrom_ = None;
    current_.reset();
    startNextJob();
}

KeyTypist::Plan KeyTypist::plan(const std::vector<KeySym>& keysyms, std::size_t begin) const {
    const KeyboardMap map(display_);
    auto isOurs = [&](int code) {
        return std::find(bound_.begin(), bound_.end(), code) != bound_.end();
    };
    // Keycodes without any symbol, and ours: what they carry now.
    std::vector<KeyCode> empty;
    for (int code = map.minKeycode; code <= map.maxKeycode; ++code) {
        if (map.isEmpty(code) && !isOurs(code)) {
            empty.push_back(static_cast<KeyCode>(code));
        }
    }
    std::map<KeySym, KeyCode> ours;
    for (const KeyCode code : bound_) {
        ours[map.at(code, 0)] = code;
    }

    // Take keysyms from `begin` on while those nowhere yet fit into the keycodes that are free:
    // the empty ones, and ours whose keysym this segment does not need.
    Plan plan;
    std::map<KeySym, Stroke> found;
    std::vector<KeySym> missing;
    std::vector<KeyCode> kept; // ours, carrying a keysym this segment needs
    const auto freeCount = [&] {
        return empty.size() + bound_.size() - kept.size();
    };
    plan.end = begin;
    for (; plan.end < keysyms.size(); ++plan.end) {
        const KeySym keysym = keysyms[plan.end];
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
        if (const auto held = ours.find(keysym); held != ours.end()) {
            if (missing.size() + 1 > freeCount()) {
                break; // keeping it would leave a keysym taken in already without a keycode
            }
            found[keysym] = {held->second, false};
            kept.push_back(held->second);
            continue;
        }
        if (missing.size() == freeCount()) {
            break; // the next segment binds the rest
        }
        missing.push_back(keysym);
    }
    if (plan.end == begin) {
        plan.end = begin + 1; // no spare keycode at all: this character cannot be typed here
        return plan;
    }

    // Fresh keycodes first: only rebinding one of ours makes clients' late lookups go wrong.
    std::vector<KeyCode> freeCodes = empty;
    for (const KeyCode code : bound_) {
        if (std::find(kept.begin(), kept.end(), code) == kept.end()) {
            freeCodes.push_back(code);
        }
    }
    for (std::size_t i = 0; i < missing.size(); ++i) {
        plan.bindings.emplace_back(freeCodes[i], missing[i]);
        found[missing[i]] = {freeCodes[i], false};
        plan.rebindsOurs = plan.rebindsOurs || isOurs(freeCodes[i]);
    }
    std::sort(plan.bindings.begin(), plan.bindings.end());
    for (std::size_t i = begin; i < plan.end; ++i) {
        plan.strokes.push_back(found.at(keysyms[i]));
    }
    return plan;
}

void KeyTypist::apply(const Plan& plan) {
    writeKeycodes(plan.bindings);
    for (const auto& [code, keysym] : plan.bindings) {
        if (std::find(bound_.begin(), bound_.end(), code) == bound_.end()) {
            bound_.push_back(code);
        }
    }
}

void KeyTypist::writeKeycodes(const std::vector<std::pair<KeyCode, KeySym>>& rows) {
    const KeyboardMap map(display_);
    // One request per run of neighbouring keycodes: every request makes each client reload its
    // whole keyboard map. Each keycode carries its keysym on both levels, so that Shift does not
    // change it.
    const auto per = static_cast<std::size_t>(map.perKeycode);
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first + 1;
        while (last < rows.size() && rows[last].first == rows[last - 1].first + 1) {
            ++last;
        }
        std::vector<KeySym> symbols(per * (last - first), NoSymbol);
        for (std::size_t i = first; i < last; ++i) {
            symbols[(i - first) * per] = rows[i].second;
            if (per > 1) {
                symbols[(i - first) * per + 1] = rows[i].second;
            }
        }
        XChangeKeyboardMapping(display_, rows[first].first, map.perKeycode, symbols.data(),
                               static_cast<int>(last - first));
        first = last;
    }
    XSync(display_, False);
}

void KeyTypist::restoreKeycodes() {
    ping_.cancel();
    if (bound_.empty()) {
        return;
    }
    std::sort(bound_.begin(), bound_.end());
    std::vector<std::pair<KeyCode, KeySym>> cleared;
    cleared.reserve(bound_.size());
    for (const KeyCode code : bound_) {
        cleared.emplace_back(code, NoSymbol);
    }
    writeKeycodes(cleared);
    bound_.clear();
}

} // namespace veilnote::typing::x11
