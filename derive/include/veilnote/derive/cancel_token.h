// Whoever waits for a key says through a token when they no longer want it (a lock, Cancel, a
// window closed, the application quitting), and the derivation on the thread that carries the
// token stops at once: the helper program deriving it is ended (helper_deriver.h).
#pragma once

#include <atomic>
#include <mutex>

namespace veilnote::derive {

class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // Safe on any thread, any number of times.
    void cancel() noexcept;
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

    // For the one derivation waiting on the token: `eventFd` (an eventfd of the waiter's) is
    // written to once the token is cancelled, until stopWaking. False, and nothing kept, when
    // it is cancelled already.
    bool wakeOnCancel(int eventFd) noexcept;
    void stopWaking() noexcept;

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_; // guards wake_, so that it is never written after stopWaking
    int wake_ = -1;
};

// Makes `token` the calling thread's for as long as the scope lives (the one before it comes
// back after): the derivations that thread runs meanwhile stop when the token is cancelled.
class CancelScope {
public:
    explicit CancelScope(CancelToken& token) noexcept;
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    CancelToken* previous_;
};

// The calling thread's token; nothing outside a scope.
CancelToken* currentCancelToken() noexcept;

} // namespace veilnote::derive
