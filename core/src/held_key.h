// A version 6 key kept for one document while it is open, so that saving it again derives
// nothing: K, with the salt and the cost it was derived at. K lives in a page of its own that is
// locked in RAM (never written to swap), left out of core dumps, and wiped before it goes back.
//
// Declared outside any namespace: it is the buffer interface's opaque HeldKey.
#pragma once

#include "strong_primitives.h"

#include <cstddef>
#include <memory>
#include <string_view>

struct HeldKey {
    // Takes a locked page for K, which starts out zero. Throws std::bad_alloc when there is no
    // page to take; a page the system will not lock (a low RLIMIT_MEMLOCK) is used unlocked.
    HeldKey(const veilnote::strong::Salt& salt, const veilnote::StrongFormat& cost);
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

    veilnote::strong::Key& key() noexcept { return *key_; }
    const veilnote::strong::Key& key() const noexcept { return *key_; }

    const veilnote::strong::Salt salt;
    const veilnote::StrongFormat cost;

private:
    void* page_ = nullptr;
    std::size_t pageSize_ = 0;
    bool locked_ = false;
    veilnote::strong::Key* key_ = nullptr;
};

namespace veilnote::strong {

// Derives K for the password under this salt and cost (one Argon2id run).
std::unique_ptr<HeldKey> holdKey(std::string_view password, const Salt& salt,
                                 const StrongFormat& cost);

// The same under a new random salt: what setting a password does. A cost no reader accepts is
// refused as "error setting up cipher parameters" before anything is derived.
std::unique_ptr<HeldKey> holdNewKey(std::string_view password, const StrongFormat& cost);

} // namespace veilnote::strong
