/*
 * Carries a cancellation from one thread to a derivation on another, through a flag and an eventfd
 * write, with a thread-local pointer naming the token that applies.
 */
#include "veilnote/derive/cancel_token.h"

#include <sys/eventfd.h>

namespace veilnote::derive {
namespace {

thread_local CancelToken* threadToken = nullptr;

} // namespace

void CancelToken::cancel() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    cancelled_.store(true, std::memory_order_release);
    if (wake_ >= 0) {
        (void)::eventfd_write(wake_, 1);
    }
}

bool CancelToken::wakeOnCancel(int eventFd) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the mutex cancel() takes, so a cancellation is either seen here or finds the
    // descriptor registered.
    if (cancelled()) {
        return false;
    }
    wake_ = eventFd;
    return true;
}

void CancelToken::stopWaking() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    wake_ = -1;
}

CancelScope::CancelScope(CancelToken& token) noexcept : previous_(threadToken) {
    threadToken = &token;
}

CancelScope::~CancelScope() {
    threadToken = previous_;
}

CancelToken* currentCancelToken() noexcept {
    return threadToken;
}

} // namespace veilnote::derive
