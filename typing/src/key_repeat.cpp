/*
 * Judges from a measured hold time whether a typed key may have been repeated, and produces the
 * warning for it.
 */
#include "veilnote/typing/key_repeat.h"

#include "veilnote/typing/typing_text.h"

#include <cstdio>

namespace veilnote::typing {

bool mayHaveRepeated(const std::optional<KeyRepeat>& repeat,
                     std::chrono::milliseconds longestHold) {
    if (repeat && !repeat->enabled) {
        return false;
    }
    // A missing or zero delay falls back to 250 ms, so a hold of exactly 250 ms already counts as
    // a possible repeat.
    const auto delay = repeat && repeat->delay.count() > 0 ? repeat->delay : assumedRepeatDelay;
    return longestHold >= delay;
}

QString warnKeysMayHaveRepeated() {
    QString warning = typingText(QT_TRANSLATE_NOOP("Veilnote", "keys may have repeated"));
    std::fprintf(stderr, "%s\n", warning.toLocal8Bit().constData());
    return warning;
}

} // namespace veilnote::typing
