// Whether the desktop may have repeated a typed key on its own. A desktop repeats a key held
// longer than its repeat delay; a key typed through a desktop service (a portal) is a press and
// a release sent one after the other, and on a loaded machine the release can reach the desktop
// after that delay. What we can measure is an upper bound of the time the desktop held the key:
// from sending the press to the acknowledgement of the release.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace veilnote::typing {

struct KeyRepeat {
    bool enabled = true; // a rate of 0 turns repeating off
    std::chrono::milliseconds delay{0};
};

// Where the desktop does not say, the shortest delay desktops set by default.
inline constexpr std::chrono::milliseconds assumedRepeatDelay{250};

// `longestHold`: the longest time, over the keys of a text, from sending a key's press to the
// acknowledgement of its release.
bool mayHaveRepeated(const std::optional<KeyRepeat>& repeat, std::chrono::milliseconds longestHold);

// The warning a text gets when a key may have been repeated, in the user's words; also written
// to standard error, where scripts and tests see it.
QString warnKeysMayHaveRepeated();

} // namespace veilnote::typing
