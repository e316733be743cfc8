// The core's key deriver for as long as it lives: each Argon2id derivation is counted, then
// answered as `answer` says (derived in process, or a failure of the kind given).
#pragma once

#include "veilnote/core/key_deriver.h"

#include <atomic>

namespace veilnote::test {

class CountingDeriver {
public:
    explicit CountingDeriver(KeyDerivationResult answer = keyDerived)
        : previous_(setKeyDeriver(&derive)) {
        count_ = 0;
        answer_ = answer;
    }
    ~CountingDeriver() { setKeyDeriver(previous_); }
    CountingDeriver(const CountingDeriver&) = delete;
    CountingDeriver& operator=(const CountingDeriver&) = delete;

    int derivations() const { return count_.load(); }

private:
    static KeyDerivationResult derive(const Argon2idJob* job) {
        ++count_;
        return answer_ == keyDerived ? deriveKeyInProcess(job) : answer_.load();
    }

    static inline std::atomic<int> count_{0};
    static inline std::atomic<KeyDerivationResult> answer_{keyDerived};
    KeyDeriver previous_;
};

} // namespace veilnote::test
