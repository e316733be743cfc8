// The test's own key presses, as from the user's keyboard: the compositor's input for tests,
// on KWin its fake input (granted by the desktop entry of with_kde.sh), on Mutter its remote
// desktop interface on the session bus. Keys are evdev codes.
#pragma once

#include <QDBusConnection>

#include <cstdint>
#include <memory>

namespace veilnote::typing::test {

inline constexpr std::uint32_t keyLeftCtrl = 29;
inline constexpr std::uint32_t keyLeftShift = 42;
inline constexpr std::uint32_t keyCapsLock = 58;
inline constexpr std::uint32_t key1 = 2;
inline constexpr std::uint32_t key2 = 3;

class KeyPresser {
public:
    virtual ~KeyPresser() = default;
    // Returns once the compositor has handled the key.
    virtual bool key(std::uint32_t code, bool pressed) = 0;
};

std::unique_ptr<KeyPresser> kwinKeyPresser();
std::unique_ptr<KeyPresser> mutterKeyPresser(const QDBusConnection& bus);

} // namespace veilnote::typing::test
