// A version 6 key kept for one document while it is open, so that saving it again derives
// nothing: K, with the salt and the cost it was derived at, and the password it was derived from
// (which checking a file written under another salt needs). K and the password live in a page of
// their own that is locked in RAM (never written to swap), left out of core dumps, and wiped
// before it goes back: the document keeps no other copy of the password.
//
// Declared outside any namespace: it is the buffer interface's opaque HeldKey.
#pragma once

#include "strong_primitives.h"

#include <cstddef>
#include <memory>
#include <string_view>

struct HeldKey {
    // Takes locked pages for K, which starts out zero, and a copy of the password. Throws
    // std::bad_alloc when there are no pages to take; pages the system will not lock (a low
    // RLIMIT_MEMLOCK) are used unlocked.
    HeldKey(const veilnote::strong::Salt& salt, const veilnote::StrongFormat& cost,
            std::string_view password);
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

    veilnote::strong::Key& key() noexcept { return *key_; }
    const veilnote::strong::Key& key() const noexcept { return *key_; }
    // Zero-terminated, in the locked pages.
    const char* password() const noexcept { return password_; }

    const veilnote::strong::Salt salt;
    const veilnote::StrongFormat cost;

private:
    void* page_ = nullptr;
    std::size_t pageSize_ = 0;
    bool locked_ = false;
    veilnote::strong::Key* key_ = nullptr;
    char* password_ = nullptr;
};

namespace veilnote::strong {

// Derives K for the password under this salt and cost (one Argon2id run).
std::unique_ptr<HeldKey> holdKey(std::string_view password, const Salt& salt,
                                 const StrongFormat& cost);

// The same under a new random salt: what setting a password does. A cost no reader accepts is
// refused as "error setting up cipher parameters" before anything is derived.
std::unique_ptr<HeldKey> holdNewKey(std::string_view password, const StrongFormat& cost);

} // namespace veilnote::strong
