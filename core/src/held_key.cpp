#include "held_key.h"

#include "crypto_primitives.h"

#include <openssl/crypto.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

HeldKey::HeldKey(const veilnote::strong::Salt& keySalt, const veilnote::StrongFormat& keyCost,
                 std::string_view keyPassword)
    : salt(keySalt), cost(keyCost) {
    const long size = sysconf(_SC_PAGESIZE);
    const std::size_t page = size > 0 ? static_cast<std::size_t>(size) : 4096;
    // One page, unless the password is longer than most of one.
    const std::size_t wanted = sizeof(veilnote::strong::Key) + keyPassword.size() + 1;
    pageSize_ = (wanted + page - 1) / page * page;
    page_ = mmap(nullptr, pageSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page_ == MAP_FAILED) {
        throw std::bad_alloc();
    }
    // Both are protection beyond what the process already has (it is not dumpable and wipes
    // what it frees): without them K is still wiped, so a refusal is no reason not to save.
    locked_ = mlock(page_, pageSize_) == 0;
    (void)madvise(page_, pageSize_, MADV_DONTDUMP);
    key_ = std::construct_at(static_cast<veilnote::strong::Key*>(page_));
    password_ = static_cast<char*>(page_) + sizeof(veilnote::strong::Key);
    std::copy(keyPassword.begin(), keyPassword.end(), password_);
    password_[keyPassword.size()] = '\0';
}

HeldKey::~HeldKey() {
    std::destroy_at(key_); // wipes K
    OPENSSL_cleanse(page_, pageSize_);
    if (locked_) {
        munlock(page_, pageSize_);
    }
    munmap(page_, pageSize_);
}

namespace veilnote::strong {

std::unique_ptr<HeldKey> holdKey(std::string_view password, const Salt& salt,
                                 const StrongFormat& cost) {
    auto held = std::make_unique<HeldKey>(salt, cost, password);
    deriveKey(password, salt, cost, held->key());
    return held;
}

std::unique_ptr<HeldKey> holdNewKey(std::string_view password, const StrongFormat& cost) {
    if (!acceptable(cost)) {
        throw ContainerError(ContainerFault::keyDerivation);
    }
    Salt salt{};
    drawRandom(salt.data(), salt.size());
    return holdKey(password, salt, cost);
}

} // namespace veilnote::strong
