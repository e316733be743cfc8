// The event loop's timers, with a tenth of their time passing on the deadlines: how long a
// window may take to come forward, and the user to let go of a shortcut's keys, is ten times
// as long as in use. A desktop on a busy machine may take its time; the tests wait for the
// events themselves, never for a fixed time.
#pragma once

#include "veilnote/typing/desktop.h"

#include <chrono>
#include <functional>

namespace veilnote::typing::test {

class PatientClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() override {
        return start_ + (std::chrono::steady_clock::now() - start_) / 10;
    }
    void schedule(std::chrono::milliseconds delay, std::function<void()> work) override {
        eventLoopClock().schedule(delay, std::move(work));
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace veilnote::typing::test
