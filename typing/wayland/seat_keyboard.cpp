/*
 * Tracks the keyboard of one Wayland seat and answers questions about keymap, layout and modifiers
 * from the values last received. The constructor binds the seat, whose capabilities event leads to
 * a keyboard object; that object's events store the keymap, focus, modifier masks and repeat
 * settings. The queries here dispatch the connection first, so the fields can change inside a
 * const call and are read only afterwards.
 */
#include "seat_keyboard.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

namespace veilnote::typing::wayland {
namespace {

constexpr std::uint32_t keymapFormatXkbV1 = 1; // wl_keyboard.keymap_format.xkb_v1
constexpr std::uint32_t seatVersion = 5;       // with the keyboard's release

SeatKeyboard& of(void* data) {
    return *static_cast<SeatKeyboard*>(data);
}

template <class... Args> void ignore(void*, wl_keyboard*, Args...) {}

// Entries are matched to the protocol's events by position: keymap, enter, leave, key, modifiers,
// repeat info. The modifiers entry drops the latched mask, so a modifier that is only latched
// counts neither as held nor as locked.
const wl_keyboard_listener keyboardListener = {
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        of(data).takeKeymap(format, fd, size);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { of(data).focused(true); },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { of(data).focused(false); },
    // Keys themselves are none of our business: what is typed into Veilnote stays with the
    // toolkit.
    &ignore<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>,
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t,
       std::uint32_t locked, std::uint32_t group) { of(data).modifiers(depressed, locked, group); },
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        of(data).repeatInfo(rate, delay);
    },
};

const wl_seat_listener seatListener = {
    [](void* data, wl_seat*, std::uint32_t capabilities) { of(data).capabilities(capabilities); },
    [](void*, wl_seat*, const char*) {}, // name
};

} // namespace

struct SeatKeyboard::Keymaps {
    struct ContextFree {
        void operator()(xkb_context* c) const { xkb_context_unref(c); }
    };
    struct KeymapFree {
        void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
    };
    std::unique_ptr<xkb_context, ContextFree> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    std::unique_ptr<xkb_keymap, KeymapFree> keymap;
};

SeatKeyboard::SeatKeyboard(WaylandConnection& connection)
    : connection_(connection), keymaps_(std::make_unique<Keymaps>()) {
    seat_ = static_cast<wl_seat*>(connection_.bind(&wl_seat_interface, seatVersion));
    // Without a seat no events come, and the queries keep to their defaults: no keymap, layout 0,
    // nothing held or locked.
    if (seat_ != nullptr) {
        wl_seat_add_listener(seat_, &seatListener, this);
        // The seat says it has a keyboard, the keyboard brings its keymap: known from the start.
        connection_.roundTrip();
        // The first trip delivers the capabilities, and only their handler asks for the keyboard;
        // the keymap can therefore arrive no earlier than the second.
        connection_.roundTrip();
    }
}

SeatKeyboard::~SeatKeyboard() {
    if (keyboard_ != nullptr) {
        // The keyboard has the version of its seat. A version without the release request only
        // allows dropping the object on this side.
        if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(keyboard_);
        } else {
            wl_keyboard_destroy(keyboard_);
        }
    }
    if (seat_ != nullptr) {
        if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) {
            wl_seat_release(seat_);
        } else {
            wl_seat_destroy(seat_);
        }
    }
    connection_.flush();
}

// The event can come more than once; the null check keeps a later one from creating a second
// keyboard with its own listener.
void SeatKeyboard::capabilities(std::uint32_t capabilities) {
    // Asking a seat that never had a keyboard for one is a protocol error, which would end the
    // toolkit's connection: only once the compositor says there is one.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
        connection_.flush();
    }
}

// Owns fd and closes it on every path. Another format or a failed mapping leaves the previous
// keymap in place, but a text that does not compile gives null, which replaces it.
void SeatKeyboard::takeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    if (format == keymapFormatXkbV1 && size > 0) {
        void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The size counts a terminating zero that is not part of the text: for three
            // characters and the zero it is 4, and strnlen passes on 3. Without a zero it stops at
            // size.
            keymaps_->keymap.reset(
                xkb_keymap_new_from_buffer(keymaps_->context.get(), static_cast<const char*>(text),
                                           ::strnlen(static_cast<const char*>(text), size),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
            ::munmap(text, size);
        }
    }
    ::close(fd);
}

void SeatKeyboard::focused(bool focused) {
    focused_ = focused;
    if (!focused) {
        depressed_ = 0; // unknown from now on; the next focus brings the modifiers again
    }
}

void SeatKeyboard::modifiers(std::uint32_t depressed, std::uint32_t locked, std::uint32_t group) {
    depressed_ = depressed;
    locked_ = locked;
    group_ = group;
}

// A rate of 0 means that keys do not repeat, whatever the delay. Until this event comes, repeat_
// stays empty.
void SeatKeyboard::repeatInfo(std::int32_t rate, std::int32_t delayMs) {
    repeat_ = KeyRepeat{rate > 0, std::chrono::milliseconds(delayMs)};
}

xkb_keymap* SeatKeyboard::keymap() const {
    connection_.dispatch();
    if (keymaps_->keymap == nullptr && keyboard_ != nullptr) {
        // A keyboard that came to the seat only now: its keymap is on its way.
        connection_.roundTrip();
    }
    return keymaps_->keymap.get();
}

xkb_layout_index_t SeatKeyboard::activeLayout() const {
    connection_.dispatch();
    const xkb_keymap* keymap = keymaps_->keymap.get();
    const xkb_layout_index_t layouts =
        keymap != nullptr ? xkb_keymap_num_layouts(const_cast<xkb_keymap*>(keymap)) : 1;
    // The group may exceed the keymap's layouts and wraps around: group 2 of two layouts is layout
    // 0.
    return layouts == 0 ? 0 : group_ % layouts;
}

bool SeatKeyboard::modifiersHeld() const {
    connection_.dispatch();
    return focused_ && depressed_ != 0;
}

bool SeatKeyboard::capsLocked() const {
    connection_.dispatch();
    xkb_keymap* keymap = keymaps_->keymap.get();
    if (keymap == nullptr) {
        return false;
    }
    const xkb_mod_index_t caps = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CAPS);
    // The index is a bit position in the mask: with Caps Lock at index 1, a locked mask of 2
    // matches and 16 does not.
    return caps != XKB_MOD_INVALID && (locked_ & (1U << caps)) != 0;
}

} // namespace veilnote::typing::wayland
