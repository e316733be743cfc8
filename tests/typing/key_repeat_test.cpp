#include "veilnote/typing/key_repeat.h"

#include <gtest/gtest.h>

#include <optional>

namespace veilnote::typing {
namespace {

using std::chrono::milliseconds;

struct RepeatCase {
    const char* name;
    std::optional<KeyRepeat> repeat;
    milliseconds longestHold;
    bool warned;
};

// The bound we measure only ever overstates how long the desktop held a key: a hold that
// reaches the delay is warned about, even if it may not have repeated.
const RepeatCase repeatCases[] = {
    {"quick keys", KeyRepeat{true, milliseconds(500)}, milliseconds(12), false},
    {"just short of the delay", KeyRepeat{true, milliseconds(500)}, milliseconds(499), false},
    {"exactly the delay", KeyRepeat{true, milliseconds(500)}, milliseconds(500), true},
    {"GNOME under load", KeyRepeat{true, milliseconds(500)}, milliseconds(550), true},
    {"a short delay", KeyRepeat{true, milliseconds(150)}, milliseconds(200), true},
    {"repeating turned off", KeyRepeat{false, milliseconds(500)}, milliseconds(5000), false},
    {"unknown: below the assumed delay", std::nullopt, milliseconds(249), false},
    {"unknown: at the assumed delay", std::nullopt, milliseconds(250), true},
    {"a delay of 0 counts as unknown", KeyRepeat{true, milliseconds(0)}, milliseconds(100), false},
};

TEST(KeyRepeat, WarnsWhenAKeyWasHeldUpToTheDelay) {
    for (const RepeatCase& c : repeatCases) {
        EXPECT_EQ(mayHaveRepeated(c.repeat, c.longestHold), c.warned) << c.name;
    }
}

TEST(KeyRepeat, TheWarningGoesToStandardErrorToo) {
    testing::internal::CaptureStderr();
    const QString warning = warnKeysMayHaveRepeated();
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_EQ(written, warning.toStdString() + "\n");
}

} // namespace
} // namespace veilnote::typing
