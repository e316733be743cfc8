// The keyboard as the compositor shows it to this application: the keymap (the user's layouts),
// the active layout, and the modifiers held or locked. From a keyboard object of our own on the
// toolkit's connection, so it learns what Veilnote's windows learn: the modifiers only while one
// of them has the keyboard, which is when an action starts.
#pragma once

#include "keyboard_state.h"
#include "wayland_connection.h"

#include <memory>

struct wl_keyboard;

namespace veilnote::typing::wayland {

class SeatKeyboard final : public KeyboardState {
public:
    explicit SeatKeyboard(WaylandConnection& connection);
    ~SeatKeyboard() override;
    SeatKeyboard(const SeatKeyboard&) = delete;
    SeatKeyboard& operator=(const SeatKeyboard&) = delete;

    // Null until the compositor has sent a keymap.
    xkb_keymap* keymap() const override;
    xkb_layout_index_t activeLayout() const override;
    // A modifier key is down while one of Veilnote's windows has the keyboard.
    bool modifiersHeld() const override;
    bool capsLocked() const override;
    std::optional<KeyRepeat> keyRepeat() const override { return repeat_; }

    // Called from the protocol's listeners.
    void capabilities(std::uint32_t capabilities);
    void takeKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void focused(bool focused);
    void modifiers(std::uint32_t depressed, std::uint32_t locked, std::uint32_t group);
    void repeatInfo(std::int32_t rate, std::int32_t delayMs);

private:
    struct Keymaps;
    WaylandConnection& connection_;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    std::unique_ptr<Keymaps> keymaps_;
    bool focused_ = false;
    std::uint32_t depressed_ = 0;
    std::uint32_t locked_ = 0;
    xkb_layout_index_t group_ = 0;
    std::optional<KeyRepeat> repeat_;
};

} // namespace veilnote::typing::wayland
