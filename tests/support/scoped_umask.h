// The process's umask set for a scope and put back when it ends, however the scope is left. The
// umask is the whole process's: while one is set, no other thread of the test may create files.
#pragma once

#include <sys/stat.h>

namespace veilnote::test {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

} // namespace veilnote::test
